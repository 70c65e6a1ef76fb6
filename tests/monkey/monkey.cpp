// The monkey test: reproducible streams of random keys through the whole
// program, headless, with the program state checked at every key request.
//
// Each seed gives one stream of keys drawn from what the program
// understands (menu hot keys, Return, Esc, arrows, page keys, digits,
// letters, editing keys, names of spectrum files present and missing,
// typed numbers, waits that move the clock on). A seed starts the program
// on a fresh copy of the demo folder as drive C:, from one of three states:
// just started, both spectra read, both spectra read and every result
// computed. When the keys make the program end through the exit question,
// it is started again, on a fresh drive. After every key the state must
// hold (counts within their bounds, flags consistent with the graph shown,
// finite limits whenever a graph is drawn); drive C: may only hold new or
// changed files whose names were on the screen when Return was pressed (or
// a new KELVnnnn.PNG after F12), and nothing disappears from it; and the
// program must ask for the next key within a bound of time.
//
// A broken rule stops the run with the seed and the key number, and writes
// the keys of that run as a key script for kelvano --keys.
//
// With --screens each seed also prints a digest of every screen the program
// showed at a key request: two builds that print the same digests for the
// same seeds showed the same screens, pixel for pixel (a check for a change
// meant to keep every screen as it is).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/app.h"
#include "core/graph_kinds.h"
#include "core/state.h"
#include "platform/platform.h"
#include "toolkit/ui.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --- the keys ------------------------------------------------------------------

struct Action {
    std::string key;     // "" for a wait
    double seconds = 0;  // a wait moves the clock on this much
};

Action ordinary(int code) {
    return {std::string(1, static_cast<char>(code))};
}
Action extended(int code) {
    return {platform::extendedKey(code)};
}

// Names typed in file dialogs: the demo spectra, the broken ones copied
// beside them, files that are not there, drive letters and folders.
const char* const kNames[] = {
    "MO_ZR.DAT",   "MO_SIN.DAT",    "mo_zr.dat",    "MO_ZR",        "NOPE.DAT", "A:MO_ZR.DAT",
    "C:MO_ZR.DAT", "..\\MO_ZR.DAT", "\\MO_SIN.DAT", "DATOS\\X.DAT", "DATOS\\",  "B01.DAT",
    "B02.DAT",     "B03.DAT",       "B04.DAT",      "B05.DAT",      "B06.DAT",  "B07.DAT",
    "REAL1.DAT",   "REAL2.DAT",     "KELVANO.CNF",  "RES.TXT",      "R1.DAT",   "ABCDEFGHIJKLMNOP",
    " ",           "*.DAT",         "CON",          "NUL.DAT",      "X1.XRY",   "X2.XRY",
    "X9.XRY",      "X44.XRY",       "BIG.DAT",      "WIDE.DAT",
};
// Numbers typed in parameter fields: in and out of range, malformed.
const char* const kNumbers[] = {
    "0",    "-3.5",  "1E+40", "0.001", "1001",  "2.5d2", " 1,5",   "1e-50", "-0",   "10",
    "-10",  "1.001", "1.002", "0.005", "abc",   "999",   "-2",     "2.01",  ".5",   "5.",
    "1e39", "-1e39", "1E-45", "7E-1",  "-.5E1", "+2",    "3.4E38", "0.0",   "1000", "12345678901",
};

const char kHotKeys[] = "FPGCLanANEDbVIgBS";

class KeyStream {
  public:
    explicit KeyStream(std::uint64_t seed) : rng_(seed) {}

    Action next() {
        if (!pending_.empty()) {
            Action a = std::move(pending_.front());
            pending_.pop_front();
            return a;
        }
        const int r = below(100);
        if (r < 18) return ordinary(platform::key::kReturn);
        if (r < 26) return ordinary(platform::key::kEsc);
        if (r < 45) {
            // The hot keys of every menu; S (Salir, and yes to the exit
            // question) less often, so that runs get deep into the program.
            const char c = kHotKeys[below(sizeof kHotKeys - 1)];
            if (c == 'S' && below(3) != 0) return ordinary('N');
            return ordinary(c);
        }
        if (r < 55) {
            static constexpr int arrows[] = {platform::key::kUp, platform::key::kDown,
                                             platform::key::kLeft, platform::key::kRight};
            return extended(arrows[below(4)]);
        }
        if (r < 59) {
            static constexpr int keys[] = {platform::key::kCtrlLeft, platform::key::kCtrlRight,
                                           platform::key::kPgUp,     platform::key::kPgDn,
                                           platform::key::kHome,     platform::key::kEnd};
            return extended(keys[below(6)]);
        }
        if (r < 63) {
            switch (below(3)) {
                case 0:
                    return extended(platform::key::kInsert);
                case 1:
                    return extended(platform::key::kDelete);
                default:
                    return ordinary(platform::key::kBackspace);
            }
        }
        if (r < 70) {
            static constexpr char chars[] = "0123456789.-+EeDd, ";
            return ordinary(chars[below(sizeof chars - 1)]);
        }
        if (r < 74) return ordinary(below(2) ? 'a' + below(26) : 'A' + below(26));
        if (r < 75) return ordinary(1 + below(255));
        if (r < 76) {
            switch (below(4)) {
                case 0:
                    return extended(below(256));
                case 1:
                    return extended(platform::key::kF1 + below(10));
                case 2:
                    return extended(platform::key::kF11);
                default:
                    return extended(platform::key::kF12);  // a picture of the screen
            }
        }
        if (r < 84) {
            // A name, sometimes over a cleared field; mostly with Return.
            if (below(2)) {
                for (int i = 0; i < 12; ++i) pending_.push_back(extended(platform::key::kDelete));
            }
            typeText(kNames[below(std::size(kNames))]);
            if (below(5) != 0) pending_.push_back(ordinary(platform::key::kReturn));
            return next();
        }
        if (r < 92) {
            if (below(2)) {
                for (int i = 0; i < 12; ++i) pending_.push_back(extended(platform::key::kDelete));
            }
            typeText(kNumbers[below(std::size(kNumbers))]);
            if (below(5) != 0) pending_.push_back(ordinary(platform::key::kReturn));
            return next();
        }
        if (r < 94) {
            static constexpr double waits[] = {0.2, 1, 5, 11, 60, 121};
            return {"", waits[below(std::size(waits))]};
        }
        return ordinary(platform::key::kReturn);
    }

  private:
    int below(std::size_t n) { return static_cast<int>(rng_() % n); }
    void typeText(const char* s) {
        for (; *s; ++s) pending_.push_back(ordinary(static_cast<unsigned char>(*s)));
    }

    std::mt19937_64 rng_;
    std::deque<Action> pending_;
};

// F1..F10, F11, F12.
bool isFunctionKey(const std::string& key) {
    if (key.size() != 2 || key[0] != '\0') return false;
    const int code = static_cast<unsigned char>(key[1]);
    return (code >= platform::key::kF1 && code < platform::key::kF1 + 10) || code == 133 ||
           code == 134;
}

// The keys that bring a fresh program to a starting state.
std::vector<Action> script(const std::string& keys) {
    std::vector<Action> out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == '\x1f') {  // marks an extended key: the next byte is its code
            out.push_back(extended(static_cast<unsigned char>(keys[++i])));
        } else {
            out.push_back(ordinary(static_cast<unsigned char>(keys[i])));
        }
    }
    return out;
}

enum class Start { Fresh, BothRead, AllComputed };
const char* startName(Start s) {
    switch (s) {
        case Start::Fresh:
            return "fresh";
        case Start::BothRead:
            return "both spectra read";
        case Start::AllComputed:
            return "every result computed";
    }
    return "?";
}

std::vector<Action> startKeys(Start s) {
    // Fichero, Leer, attenuated: MO_ZR.DAT; unattenuated: MO_SIN.DAT. Both
    // read close the Fichero menu and show the raw spectra.
    const std::string read = "F\r\rMO_ZR.DAT\rnMO_SIN.DAT\r";
    switch (s) {
        case Start::Fresh:
            return {};
        case Start::BothRead:
            return script(read);
        case Start::AllComputed:
            // Calcular: transmission, attenuation coefficient, the
            // lambda-cube law (any key past the prompt, the whole stretch,
            // any key after the result), the derivative of spectrum 1.
            return script(read + "CC" + "Ca" + "CL \r " + "CD1");
    }
    return {};
}

// A key script that types `actions` (for kelvano --keys).
std::string keyScript(const std::vector<Action>& actions) {
    std::string out;
    int onLine = 0;
    for (const Action& a : actions) {
        if (a.key.empty()) {
            out += "{wait " + std::to_string(a.seconds) + "}";
        } else if (a.key.size() == 2) {
            out += "{ext " + std::to_string(static_cast<unsigned char>(a.key[1])) + "}";
        } else {
            const unsigned char c = static_cast<unsigned char>(a.key[0]);
            if (c == '{' || c == '}') {
                out += std::string(2, static_cast<char>(c));
            } else if (c == platform::key::kReturn) {
                out += "{enter}";
            } else if (c == platform::key::kEsc) {
                out += "{esc}";
            } else if (c > 32 && c < 127 && !(c == '#' && onLine == 0)) {
                out += static_cast<char>(c);
            } else {
                out += "{key " + std::to_string(c) + "}";
            }
        }
        if (++onLine == 40) {
            out += "\n";
            onLine = 0;
        }
    }
    return out + "\n";
}

// --- drive C: --------------------------------------------------------------------

struct Entry {
    std::uintmax_t size = 0;
    fs::file_time_type time;
    bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;  // path relative to the drive

Listing listDrive(const fs::path& root) {
    Listing l;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        l[e.path().lexically_relative(root).string()] = {e.file_size(), e.last_write_time()};
    }
    return l;
}

// KELV0001.PNG .. KELV9999.PNG
bool isPictureName(const std::string& upperName) {
    if (upperName.size() != 12 || upperName.compare(0, 4, "KELV") != 0 ||
        upperName.compare(8, 4, ".PNG") != 0)
        return false;
    return std::all_of(upperName.begin() + 4, upperName.begin() + 8,
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// A fresh copy of the demo folder, the broken spectra of the reader's cases
// as B01.DAT.., measured spectra and measurement files, spectra with values
// at the ends of the single range, and a folder.
void makeDrive(const fs::path& drive, const fs::path& demo, const fs::path& corpus,
               const fs::path& xryCorpus) {
    fs::remove_all(drive);
    fs::create_directories(drive / "DATOS");
    fs::copy(demo, drive, fs::copy_options::recursive);
    const char* const broken[] = {"two-columns",   "decimal-comma", "incomplete-point",
                                  "truncated-610", "one-point",     "word-among-values",
                                  "empty"};
    int n = 0;
    for (const char* b : broken) {
        char name[16];
        std::snprintf(name, sizeof name, "B%02d.DAT", ++n);
        fs::copy_file(corpus / b, drive / name);
    }
    fs::copy_file(corpus / "real-mo-nacl-35kv.dat", drive / "REAL1.DAT");
    fs::copy_file(corpus / "real-cu-lif-35kv-zr-absorber.dat", drive / "REAL2.DAT");
    fs::copy_file(demo / "MO_ZR.DAT", drive / "DATOS" / "MO_ZR.DAT");
    fs::copy_file(xryCorpus / "real-mo-nacl-30kv-1series-2d564.xry", drive / "X1.XRY");
    fs::copy_file(xryCorpus / "real-mo-absorbers-21kv-2series-7pt.xry", drive / "X2.XRY");
    fs::copy_file(xryCorpus / "real-mo-nacl-22to35kv-9series-duanehunt.xry", drive / "X9.XRY");
    fs::copy_file(xryCorpus / "real-mo-nacl-30kv-44series-fixed-angle.xry", drive / "X44.XRY");
    std::ofstream(drive / "BIG.DAT") << "10 3.2E+38 50\r\n11 1 51\r\n12 3.3E+38 52\r\n";
    std::ofstream(drive / "WIDE.DAT") << "-3E+38 1 -3E+38\r\n3E+38 2 3E+38\r\n";
}

// --- the run ---------------------------------------------------------------------

struct Options {
    std::uint64_t firstSeed = 1, lastSeed = 8;
    long keys = 20000;       // per seed
    double gapSeconds = 20;  // most time allowed between two key requests
    fs::path demo = fs::path(KV_BINARY_DIR) / "shipped-demo";
    fs::path corpus = fs::path(KV_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    fs::path work = fs::temp_directory_path() / "kelvano-monkey";
    bool quiet = false;
    bool screens = false;  // print each seed's digest of the screens
};

struct Totals {
    long keys = 0, sessions = 0, bells = 0;
    std::map<int, long> graphStates;  // key requests seen in each graph state
    double longestGap = 0;
};

// What one seed does; the platform hands out its keys and checks the state.
class Monkey : public platform::Platform {
  public:
    Monkey(const Options& o, std::uint64_t seed, Totals& totals)
        : o_(o),
          seed_(seed),
          stream_(seed),
          totals_(totals),
          start_(static_cast<Start>(seed % 3)) {}

    void run() {
        drive_ = o_.work / ("seed-" + std::to_string(seed_));

        std::thread watchdog([this] { watch(); });
        try {
            while (sent_ < o_.keys) session();
        } catch (...) {
            stopWatch(watchdog);
            throw;
        }
        stopWatch(watchdog);
        if (o_.screens)
            std::printf("seed %llu: screens %016llx\n", static_cast<unsigned long long>(seed_),
                        static_cast<unsigned long long>(screenDigest_));
        fs::remove_all(drive_);
    }

    // --- platform::Platform ---
    std::string pollKey() override {
        const Clock::time_point now = Clock::now();
        const double gap = std::chrono::duration<double>(now - lastPoll()).count();
        totals_.longestGap = std::max(totals_.longestGap, gap);

        checkState();
        if (o_.screens) digestScreen();
        if (filesDue_) checkFiles();

        if (prefix_.empty() && startPending_) {
            startPending_ = false;
            checkStart();
        }
        if (sent_ >= o_.keys && prefix_.empty()) throw platform::ProgramEnd{0};

        Action a;
        if (!prefix_.empty()) {
            a = std::move(prefix_.front());
            prefix_.pop_front();
        } else {
            a = stream_.next();
        }
        ++sent_;
        ++totals_.keys;
        if (a.key == std::string(1, static_cast<char>(platform::key::kReturn))) {
            // What the screen shows when Return is pressed: a name in it may
            // become a file.
            rememberScreen();
            filesDue_ = true;
        } else if (isFunctionKey(a.key)) {
            filesDue_ = true;
            if (a.key == platform::extendedKey(platform::key::kF12)) picturesDue_ = true;
        }
        if (a.key.empty()) clock_ += a.seconds;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sessionKeys_.push_back(a);
            lastPoll_ = Clock::now();
        }
        return a.key;
    }
    void bell() override { ++totals_.bells; }
    double clockSeconds() override { return clock_; }
    void present(const vga::Screen&) override {}
    void idle() override {}

  private:
    // FNV-1a over the pixels of the screen, carried on from key to key.
    void digestScreen() {
        const std::uint8_t* p = screen_->packed();
        for (int i = 0; i < vga::kWidth * vga::kHeight; ++i) {
            screenDigest_ ^= static_cast<std::uint64_t>(vga::packedPixel(p, i));
            screenDigest_ *= 1099511628211ull;
        }
    }

    // One run of the program, on a fresh drive C: (so that the keys of the
    // run reproduce it on a copy of the same drive).
    void session() {
        makeDrive(drive_, o_.demo, o_.corpus / "spectrum", o_.corpus / "xry");
        listing_ = listDrive(drive_);
        st_ = std::make_unique<core::ProgramState>();
        screen_ = std::make_unique<vga::Screen>();
        toolkit::Ui ui{*screen_, *this};
        st_->drive = platform::DriveC(drive_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sessionKeys_.clear();
        }
        const std::vector<Action> keys = startKeys(start_);
        prefix_.assign(keys.begin(), keys.end());
        startPending_ = !prefix_.empty();
        screens_.clear();
        ++sessions_;
        ++totals_.sessions;

        app::StartupOptions options;
        options.dataDir = o_.demo;
        options.icaPath = o_.work / ("ica-" + std::to_string(seed_));
        try {
            app::runProgram(*st_, ui, options);
            if (!st_->exitRequested) fail("the program ended without the exit question");
        } catch (const platform::ProgramEnd&) {
        } catch (const std::exception& e) {
            fail(std::string("an exception left the program: ") + e.what());
        }
        checkState();
        checkFiles();
    }

    // --- the rules ---
    void checkState() {
        const core::ProgramState& s = *st_;
        totals_.graphStates[s.graphState]++;
        const auto in = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
        const auto flag = [&](int v) { return in(v, 0, 1); };
        if (!in(s.attenuated.count, 0, core::maxSpectrumPoints) ||
            !in(s.unattenuated.count, 0, core::maxSpectrumPoints))
            fail("spectrum count out of 0..609");
        if (!in(s.curves.transmission.count, 0, core::pointCapacity) ||
            !in(s.curves.derivative.count, 0, core::pointCapacity) ||
            !in(s.workCount, 0, core::pointCapacity))
            fail("curve, derivative or work count out of 0..610");
        // The graph kinds say which done flags there are and which graph
        // states are legal.
        const auto kinds = core::kindsInUse(s);
        bool flags = flag(s.attenuated.loaded) && flag(s.unattenuated.loaded);
        for (const core::GraphKind& k : kinds)
            if (k.done != nullptr) flags = flags && flag(s.*(k.done));
        if (!flags) fail("a flag other than 0 or 1");
        if (s.attenuated.loaded && (s.attenuated.count < 2 || s.attenuated.fileName.empty()))
            fail("attenuated spectrum read with fewer than two points or no name");
        if (s.unattenuated.loaded && (s.unattenuated.count < 2 || s.unattenuated.fileName.empty()))
            fail("unattenuated spectrum read with fewer than two points or no name");
        // The name as typed (12 characters at most) or as picked from the
        // file list, with the folders it was picked in: each part a name of
        // the monkey's drive (none longer than 12); for one series of a
        // measurement file ":" and its number.
        const auto tooLong = [](const std::string& name) {
            const std::string path = name.substr(0, name.find(':'));
            std::size_t from = 0;
            for (std::size_t end; (end = path.find('\\', from)) != std::string::npos;
                 from = end + 1)
                if (end - from > 12) return true;
            return path.size() - from > 12;
        };
        if (tooLong(s.attenuated.fileName) || tooLong(s.unattenuated.fileName))
            fail("a spectrum name longer than the entry field");
        const core::GraphKind* shown = core::findKind(s, s.graphState);
        if (s.graphState != core::GRAPH_NONE && shown == nullptr)
            fail("graph state " + std::to_string(s.graphState) + " is not one of the " +
                 std::to_string(kinds.size()) + " graph kinds");
        if (!in(s.abscissaMode, 0, 1)) fail("abscissa mode out of 0..1");

        // The graph shown is one whose result exists.
        if (shown != nullptr && shown->done != nullptr && s.*(shown->done) != 1)
            fail("the graph shown is of a result not computed");
        if (shown != nullptr) {
            const core::WindowLimits& l = s.limits;
            if (!std::isfinite(l.xMin) || !std::isfinite(l.xMax) || !std::isfinite(l.yMin) ||
                !std::isfinite(l.yMax))
                fail("a graph is drawn with limits that are not finite");
        }

        // The parameters only ever take accepted values.
        const core::AnalysisParams& p = s.params;
        const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
        if (!within(p.backgroundUnatt, 0, 1000) || !within(p.backgroundAtt, 0, 1000) ||
            !within(p.zeroError, -10, 10) || !within(p.constantF, 0, 1.001f) ||
            !within(p.relativeShift, -2, 2) || !within(p.absorberThickness, 0, 10))
            fail("a parameter outside its accepted range");

        // The points of a spectrum read are finite (checked now and then:
        // only the reader writes them).
        if (++checks_ % 64 == 0) {
            const core::Spectrum &a = s.attenuated, &u = s.unattenuated;
            for (int k = 1; a.loaded && k <= a.count; ++k)
                if (!std::isfinite(a.angle[k]) || !std::isfinite(a.rate[k]) ||
                    !std::isfinite(a.lambda[k]))
                    fail("a point of the attenuated spectrum is not finite");
            for (int k = 1; u.loaded && k <= u.count; ++k)
                if (!std::isfinite(u.angle[k]) || !std::isfinite(u.rate[k]) ||
                    !std::isfinite(u.lambda[k]))
                    fail("a point of the unattenuated spectrum is not finite");
        }
    }

    void checkStart() {
        const core::ProgramState& s = *st_;
        const bool both =
            s.attenuated.loaded == 1 && s.unattenuated.loaded == 1 && s.graphState != 0;
        if (!both) fail("the start keys did not read both spectra");
        const bool all = s.transmissionDone && s.attenCoefDone && s.lambdaLawDone &&
                         s.derivativeDone && s.graphState == core::GRAPH_DERIVATIVE;
        if (start_ == Start::AllComputed && !all)
            fail("the start keys did not compute every result");
    }

    // Copies of the screen (read as text only when a file needs its name).
    void rememberScreen() {
        if (!screens_.empty() && screens_.back()->generation() == screen_->generation()) return;
        std::unique_ptr<vga::Screen> copy;
        if (screens_.size() == 8) {
            copy = std::move(screens_.front());
            screens_.pop_front();
            *copy = *screen_;
        } else {
            copy = std::make_unique<vga::Screen>(*screen_);
        }
        screens_.push_back(std::move(copy));
    }

    // A file is new or changed only when its name was on the screen at one
    // of the last Returns (a name typed in a dialog), or it is the results
    // journal, which grows; nothing disappears.
    void checkFiles() {
        filesDue_ = false;
        const bool pictures = picturesDue_;
        picturesDue_ = false;
        const Listing now = listDrive(drive_);
        for (const auto& [path, entry] : listing_) {
            if (!now.count(path)) fail("the file " + path + " disappeared from drive C:");
        }
        for (const auto& [path, entry] : now) {
            auto was = listing_.find(path);
            if (was != listing_.end() && was->second == entry) continue;
            const std::string name = upper(fs::path(path).filename().string());
            // F12 saves the screen under the next free KELVnnnn.PNG.
            if (was == listing_.end() && pictures && isPictureName(name)) continue;
            // The results journal only grows: each result shown adds lines.
            if (name == "KELVANO.CSV") {
                if (was != listing_.end() && entry.size < was->second.size)
                    fail("the results journal " + path + " lost lines");
                continue;
            }
            const bool named = std::any_of(screens_.begin(), screens_.end(), [&](const auto& t) {
                return upper(vga::screenText(*t)).find(name) != std::string::npos;
            });
            if (!named) fail("the file " + path + " was created or changed without being named");
        }
        listing_ = now;
    }

    [[noreturn]] void fail(const std::string& what) {
        std::lock_guard<std::mutex> lock(mutex_);
        report(what);
        std::_Exit(1);
    }

    // Prints the fault, writes the keys of this session as a key script and
    // the drive C: it started on beside it. Called with the mutex held.
    void report(const std::string& what) {
        const std::string stem = "seed-" + std::to_string(seed_);
        const fs::path keys = o_.work / (stem + ".keys");
        const fs::path start = o_.work / (stem + "-drive");
        std::ofstream(keys) << "# kelvano monkey, seed " << seed_ << ", session " << sessions_
                            << " (" << startName(start_) << "): " << what << "\n"
                            << keyScript({sessionKeys_.begin(), sessionKeys_.end()});
        std::error_code ec;
        fs::remove_all(start, ec);
        makeDrive(start, o_.demo, o_.corpus / "spectrum", o_.corpus / "xry");
        std::fprintf(stderr,
                     "monkey: seed %llu, key %ld (session %ld, start: %s): %s\n"
                     "monkey: again: kelvano --keys %s --drive-c COPY-OF-%s\n"
                     "monkey:    or: kelvano_monkey --seed %llu --keys %ld\n",
                     static_cast<unsigned long long>(seed_), sent_, sessions_, startName(start_),
                     what.c_str(), keys.c_str(), start.c_str(),
                     static_cast<unsigned long long>(seed_), sent_);
        std::fflush(stderr);
    }

    // --- the bound on the work between two key requests ---
    Clock::time_point lastPoll() {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastPoll_;
    }
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        lastPoll_ = Clock::now();
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(250));
            const double gap = std::chrono::duration<double>(Clock::now() - lastPoll_).count();
            if (!stop_ && gap > o_.gapSeconds) {
                report("no key request for " + std::to_string(gap) + " s (a hang?)");
                std::_Exit(1);
            }
        }
    }
    void stopWatch(std::thread& t) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        t.join();
    }

    const Options& o_;
    const std::uint64_t seed_;
    KeyStream stream_;
    Totals& totals_;
    const Start start_;

    fs::path drive_;
    Listing listing_;
    std::unique_ptr<core::ProgramState> st_;
    std::unique_ptr<vga::Screen> screen_;
    std::deque<Action> prefix_;
    bool startPending_ = false;
    std::deque<std::unique_ptr<vga::Screen>> screens_;
    bool filesDue_ = false, picturesDue_ = false;
    double clock_ = 0;
    long sent_ = 0, sessions_ = 0, checks_ = 0;
    std::uint64_t screenDigest_ = 14695981039346656037ull;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    Clock::time_point lastPoll_ = Clock::now();
    std::vector<Action> sessionKeys_;
};

constexpr const char* kUsage =
    "usage: kelvano_monkey [--seeds FIRST..LAST | --seed N] [--keys N] [--gap SECONDS]\n"
    "                      [--demo DIR] [--work DIR] [--quiet] [--screens]\n"
    "  --keys N      keys sent for each seed (default 20000)\n"
    "  --gap S       most seconds allowed between two key requests (default 20)\n"
    "  --demo DIR    the demo folder copied as drive C: (default: the build's shipped-demo)\n"
    "  --work DIR    where the drives and the key scripts of faults go\n"
    "  --screens     print a digest of each seed's screens (compare two builds)\n";

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--screens") {
            o.screens = true;
        } else if (a == "--seeds" && hasValue) {
            const std::string v = argv[++i];
            const std::size_t dots = v.find("..");
            if (dots == std::string::npos) return false;
            o.firstSeed = std::stoull(v.substr(0, dots));
            o.lastSeed = std::stoull(v.substr(dots + 2));
        } else if (a == "--seed" && hasValue) {
            o.firstSeed = o.lastSeed = std::stoull(argv[++i]);
        } else if (a == "--keys" && hasValue) {
            o.keys = std::stol(argv[++i]);
        } else if (a == "--gap" && hasValue) {
            o.gapSeconds = std::stod(argv[++i]);
        } else if (a == "--demo" && hasValue) {
            o.demo = argv[++i];
        } else if (a == "--work" && hasValue) {
            o.work = argv[++i];
        } else {
            return false;
        }
    }
    return o.firstSeed <= o.lastSeed && o.keys > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    try {
        if (!parse(argc, argv, o)) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    } catch (const std::exception&) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    fs::create_directories(o.work);

    Totals totals;
    const Clock::time_point begin = Clock::now();
    for (std::uint64_t seed = o.firstSeed; seed <= o.lastSeed; ++seed) {
        const long keysBefore = totals.keys, sessionsBefore = totals.sessions;
        const Clock::time_point t0 = Clock::now();
        Monkey(o, seed, totals).run();
        if (!o.quiet) {
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            std::printf("seed %llu (%s): %ld keys, %ld runs of the program, %.1f s\n",
                        static_cast<unsigned long long>(seed),
                        startName(static_cast<Start>(seed % 3)), totals.keys - keysBefore,
                        totals.sessions - sessionsBefore, s);
            std::fflush(stdout);
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    std::printf(
        "monkey: seeds %llu..%llu, %ld keys in %.1f s (%.0f keys/s), %ld runs of the program, "
        "%ld bells, longest wait for a key request %.3f s\n",
        static_cast<unsigned long long>(o.firstSeed), static_cast<unsigned long long>(o.lastSeed),
        totals.keys, seconds, static_cast<double>(totals.keys) / std::max(seconds, 1e-9),
        totals.sessions, totals.bells, totals.longestGap);
    std::printf("monkey: key requests by graph shown:");
    for (const auto& [g, n] : totals.graphStates) std::printf(" %d: %ld", g, n);
    std::printf("; all rules held\n");
    return 0;
}
