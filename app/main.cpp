// kelvano's main(): the command line (app/command_line.h) handed to the mode
// it asks for; for a run of the program the platform (a window, or a key
// script for a headless run), the run itself and the snapshots written at
// its end.
// Kept apart from the rest of the program so that only the program itself
// links the window platform.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <ext/stdio_sync_filebuf.h>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/convert.h"
#include "app/experiments.h"
#include "app/home_folder.h"
#include "app/language.h"
#include "app/moseley_table.h"
#include "app/report_mode.h"
#include "app/summary.h"
#include "app/table_modes.h"
#include "app/title_font.h"
#include "platform/headless.h"
#include "platform/window_module.h"
#include "toolkit/texts.h"

namespace app {

using core::ProgramState;

namespace {

// Standard output and standard error as C++ streams that write straight
// through the C library's files, as std::cout and std::cerr do, but made
// only when first written to: <iostream> builds its eight streams and the
// stream library's locale at every start, and a run of the program prints
// nothing unless something goes wrong.
std::ostream& standardOutput() {
    static __gnu_cxx::stdio_sync_filebuf<char> buffer(stdout);
    static std::ostream stream(&buffer);
    return stream;
}
std::ostream& standardError() {
    static __gnu_cxx::stdio_sync_filebuf<char> buffer(stderr);
    static std::ostream stream(&buffer);
    stream.setf(std::ios::unitbuf);
    return stream;
}

// Continues the "no display available" message on the same line, so it has no line end of its own.
constexpr const char* kHeadlessHint =
    "run headless with --keys FILE [--screenshot F.png] [--text F] [--state F]";

// One line of text: line ends inside a message become blanks.
std::string oneLine(std::string s) {
    // Each character is replaced on its own, so a "\r\n" inside the text becomes two blanks.
    // Blanks at the end are trimmed afterwards: "bad file\n" comes out as "bad file".
    for (char& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

int usageError(const std::string& message) {
    standardError() << "kelvano: " << message << "\n"
                    << "Try 'kelvano --help' for the options.\n";
    return 2;
}

// The whole of what the descriptor reads; false when reading failed.
bool readFd(int fd, std::string& out) {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
}

bool readAll(const std::string& path, std::string& out, std::string& error) {
    if (path == "-") {
        if (!readFd(STDIN_FILENO, out)) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    // A folder opens for reading, and says what it is at the first read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && readFd(fd, out);
    const int e = errno;
    if (fd >= 0) ::close(fd);
    if (read) return true;
    error = e == EISDIR ? "'" + path + "' is a folder"
            : fd < 0    ? "cannot open '" + path + "': " + std::strerror(e)
                        : "cannot read '" + path + "'";
    return false;
}

// Everything one run needs; large parts live on the heap.
struct Session {
    std::unique_ptr<ProgramState> st = std::make_unique<ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    std::unique_ptr<platform::Platform> platform;
    std::unique_ptr<toolkit::Ui> ui;
    bool snapshotFailed = false;

    void snapshot(platform::ScriptEvent::Kind kind, const std::string& path) {
        std::string error;
        if (!writeSnapshot(kind, path, *st, *ui, error)) {
            standardError() << "kelvano: " << oneLine(error) << "\n";
            snapshotFailed = true;
        }
    }
};

// A run of the program: drive C:, the key script or the window, the
// language, the run itself and the snapshots at its end.
int run(const RunOptions& o) {
    // Drive C: must be an existing folder.
    std::string drive = ".";
    if (o.driveC) {
        drive = *o.driveC;
    } else if (o.home) {
        drive = homeDriveFolder(std::getenv).string();
        std::string error;
        if (drive.empty()) return usageError("--home needs HOME to be set");
        if (!prepareHomeFolder(drive, shippedDemoDir(), error)) {
            standardError() << "kelvano: working folder: " << oneLine(error) << "\n";
            return 2;
        }
    } else if (const char* env = std::getenv("KELVANO_DRIVE_C"); env && *env) {
        drive = env;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(drive, ec)) {
        standardError() << "kelvano: drive C: folder '" << drive << "' "
                        << (std::filesystem::exists(drive, ec) ? "is not a folder"
                                                               : "does not exist")
                        << "\n";
        return 2;
    }

    // A key script is checked completely before anything starts.
    std::vector<platform::ScriptEvent> events;
    if (o.keys) {
        std::string text, error;
        if (!readAll(*o.keys, text, error)) {
            standardError() << "kelvano: key script: " << oneLine(error) << "\n";
            return 2;
        }
        platform::ScriptError err;
        if (!platform::parseKeyScript(text, events, err)) {
            const std::string name = *o.keys == "-" ? "(standard input)" : *o.keys;
            standardError() << "kelvano: key script " << name << ", line " << err.line << ": "
                            << oneLine(err.message) << "\n";
            return 2;
        }
    }

    Session session;
    session.st->drive = platform::DriveC(drive);
    // The end of the run: the snapshots asked for, then the status.
    auto finish = [&session, &o](int status) {
        using Kind = platform::ScriptEvent::Kind;
        if (!o.screenshot.empty()) session.snapshot(Kind::Shot, o.screenshot);
        if (!o.text.empty()) session.snapshot(Kind::Text, o.text);
        if (!o.state.empty()) session.snapshot(Kind::State, o.state);
        return session.snapshotFailed && status == 0 ? 1 : status;
    };
    if (o.keys) {
        // A script used up ends the run where the program asks for the next
        // key: nothing is open between keys (files are written whole and
        // closed, the journal line by line), so the process exits from
        // there, its two streams flushed, rather than unwind the whole run
        // and run every destructor only to exit.
        session.platform = std::make_unique<platform::HeadlessPlatform>(
            std::move(events),
            [&session](platform::ScriptEvent::Kind kind, const std::string& path) {
                session.snapshot(kind, path);
            },
            [&finish] {
                const int status = finish(0);
                std::fflush(nullptr);
                ::_exit(status);
            });
    } else {
        platform::WindowOptions wo;
        wo.scale = o.scale;
        std::string error;
        platform::WindowFailure failure = platform::WindowFailure::None;
        std::unique_ptr<platform::Platform> window =
            platform::openWindow(wo, KELVANO_WINDOW_MODULE_DIR, error, failure);
        if (!window) {
            // A program copied without its module has a display all the
            // same: say what it lacks.
            if (failure == platform::WindowFailure::NoModule)
                standardError() << "kelvano: cannot open a window: the window module is missing ("
                                << oneLine(error) << "); keep " << platform::kWindowModuleName
                                << " beside the program, or install the package; " << kHeadlessHint
                                << "\n";
            else
                standardError() << "kelvano: no display available (" << oneLine(error) << "); "
                                << kHeadlessHint << "\n";
            return 1;
        }
        session.platform = std::move(window);
    }
    session.ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*session.screen, *session.platform});
    // The language: a catalogue asked for by --lang must be there; one
    // the environment asks for is only wished for.
    if (const std::string lang = chooseLanguage(o.lang, o.keys.has_value(), std::getenv);
        lang != "es") {
        std::string error;
        if (loadLanguage(lang, programDataDir(), session.st->texts, error)) {
            session.ui->texts = &session.st->texts;
        } else if (!o.lang.empty()) {
            standardError() << "kelvano: --lang " << lang << ": " << oneLine(error) << "\n";
            return 2;
        }
    }

    StartupOptions options;
    options.findDataDir = programDataDir;
    options.builtinFont = builtinTitleFont();
    options.spectra = o.spectra;

    int status = 0;
    try {
        runProgram(*session.st, *session.ui, options);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    }

    return finish(status);
}

// Each form of the command line to what carries it out.
struct Dispatch {
    int operator()(const UsageError& e) const { return usageError(e.message); }
    int operator()(const HelpRequest&) const {
        standardOutput() << usageText();
        return 0;
    }
    int operator()(const VersionRequest&) const {
        standardOutput() << "kelvano " << programVersion() << "\n";
        return 0;
    }
    int operator()(const ConvertOptions& c) const {
        // The headings: Spanish, or the language asked for, whose catalogue
        // must be there.
        toolkit::Texts texts;
        if (!c.lang.empty() && c.lang != "es") {
            std::string error;
            if (!loadLanguage(c.lang, programDataDir(), texts, error)) {
                standardError() << "kelvano: --lang " << c.lang << ": " << oneLine(error) << "\n";
                return 2;
            }
        }
        return convertMeasurementFile(c.file, c.dir, standardOutput(), standardError(), c.reference,
                                      &texts, c.series);
    }
    int operator()(const DuaneHuntOptions& d) const {
        return printDuaneHunt(d.files, d.reference, standardOutput(), standardError());
    }
    int operator()(const LinesOptions& l) const {
        return printLines(l.file, l.series, l.fitTwoD, l.reference, standardOutput(),
                          standardError(), l.doublet);
    }
    int operator()(const DeadTimeOptions& d) const {
        return printDeadTime(d.file, standardOutput(), standardError());
    }
    int operator()(const VoltageScanOptions& v) const {
        return printVoltageScan(v.file, v.angle, v.reference, standardOutput(), standardError());
    }
    int operator()(const BeerLambertOptions& b) const {
        return printBeerLambert(b.file, b.perDegree, b.absorber, b.zeroRate, standardOutput(),
                                standardError());
    }
    int operator()(const RunOptions& o) const { return run(o); }
    int operator()(const MoseleyOptions& m) const {
        return printMoseley(m.files, m.emission, m.reference, standardOutput(), standardError());
    }
    int operator()(const SummaryOptions& s) const {
        toolkit::Texts texts;
        if (!tableTexts(s.lang, texts)) return 2;
        return writeSummary(s.out, s.folders, s.reference, texts.empty() ? nullptr : &texts,
                            standardOutput(), standardError());
    }
    int operator()(const ReportOptions& r) const {
        toolkit::Texts texts;
        if (!tableTexts(r.lang, texts)) return 2;
        return writeReport(r.out, r.files, r.reference, texts.empty() ? nullptr : &texts,
                           standardOutput(), standardError());
    }
    // The texts of a mode's --lang (none for Spanish); false, with the
    // usage line said, when the language cannot be loaded.
    static bool tableTexts(const std::string& lang, toolkit::Texts& texts) {
        if (lang.empty() || lang == "es") return true;
        std::string error;
        if (loadLanguage(lang, programDataDir(), texts, error)) return true;
        standardError() << "kelvano: --lang " << lang << ": " << oneLine(error) << "\n";
        return false;
    }
};

}  // namespace

int kelvanoMain(int argc, char** argv) {
    try {
        return std::visit(Dispatch{},
                          parseCommandLine(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const std::exception& e) {
        standardError() << "kelvano: " << oneLine(e.what()) << "\n";
        return 1;
    } catch (...) {
        standardError() << "kelvano: unexpected failure\n";
        return 1;
    }
}
}  // namespace app

// The language wants main as a global function, so it only passes on to the one in app.
int main(int argc, char** argv) {
    return app::kelvanoMain(argc, argv);
}
