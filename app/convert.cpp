// The batch converter of measurement files.
#include "app/convert.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "core/numtext.h"
#include "core/state.h"
#include "files/xry_reader.h"
#include "platform/file_save.h"
#include "platform/float_chars.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace app {

using core::maxSpectrumPoints;
using core::parseNumber;
using core::roundToSingle;

namespace {

namespace fs = std::filesystem;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Control characters of a file name would break the heading line.
std::string printable(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
    return s;
}

bool capitals(const std::string& ext) {
    bool letter = false;
    for (char c : ext) {
        if (c >= 'a' && c <= 'z') return false;
        if (c >= 'A' && c <= 'Z') letter = true;
    }
    return letter;
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "Espectro de NACL.XRY, serie 2 de 3: 30 kV, 1 mA, 10 s por punto; 2d = 564 pm" (UTF-8),
// in the language of `texts`.
std::string heading(const std::string& source, const files::XryFile& x, std::size_t k,
                    const core::ReferenceParams& reference, const toolkit::Texts* texts) {
    const auto say = [texts](const char* utf8) { return toolkit::translate(texts, utf8); };
    const files::XrySeries& s = x.series[k];
    std::string h = say("Espectro de ") + source + say(", serie ") + std::to_string(k + 1) +
                    say(" de ") + std::to_string(x.series.size());
    if (!s.voltage.empty())
        h +=
            ": " + s.voltage + " kV, " + s.current + " mA, " + s.countingTime + say(" s por punto");
    h += "; 2d = " + number(files::usedTwoD(x, reference.crystalTwoD)) + " pm";
    if (x.twoD == 0) h += " (" + reference.crystal + say(", el fichero no da 2d") + ")";
    return h;
}

}  // namespace

std::string valueText(float v) {
    char buf[64];
    auto r = platform::singleChars(buf, buf + sizeof buf, v);
    std::string text(buf, r.ptr);
    // The reader takes the text through double precision; the shortest text
    // nearly always comes back as the same single, and nine digits always do.
    float back = 0;
    if (!roundToSingle(parseNumber(text), back) || back != v) {
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
        text = buf;
    }
    return text;
}

int convertMeasurementFile(const std::string& input, const std::string& dir, std::ostream& out,
                           std::ostream& err, const core::ReferenceParams& reference,
                           const toolkit::Texts* texts, int only) {
    auto bad = [&](const std::string& message) {
        err << "kelvano: " << message << "\n";
        return 1;
    };
    std::error_code ec;
    // A folder that is not there yet is made once the file has been read
    // and every series checked.
    const bool makeDir = !fs::exists(dir, ec);
    if (!makeDir && !fs::is_directory(dir, ec)) return bad("'" + dir + "' is not a folder");
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0)
        return bad("cannot open '" + input + "': " + std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return bad("'" + input + "' is not a file");
    std::unique_ptr<std::FILE, FileCloser> in(std::fopen(input.c_str(), "rb"));
    if (!in) return bad("cannot open '" + input + "': " + std::strerror(errno));

    files::ByteReader bytes([&in] { return std::fgetc(in.get()); });
    files::XryFile x;
    files::XryProblem problem;
    const bool parsed = files::parseXry(bytes, x, problem, static_cast<std::size_t>(-1));
    if (std::ferror(in.get())) return bad("cannot read '" + input + "'");
    if (!parsed) {
        if (problem.line == 1) {
            return bad(input + (problem.code == 62 ? ": the file is empty"
                                                   : ": not a measurement file (its first line "
                                                     "is not XR01)"));
        }
        return bad(input + ": line " + std::to_string(problem.line) + ": " + problem.reason);
    }

    // The names come from the file name alone, so they stay in `dir`.
    const fs::path source = fs::path(input).filename();
    const std::string stem = source.stem().string();
    const std::string ext = capitals(source.extension().string()) ? ".DAT" : ".dat";
    const std::string sourceText = printable(source.string());
    const std::size_t n = x.series.size();
    if (n == 0) out << input << ": no series\n";
    if (only > 0 && static_cast<std::size_t>(only) > n)
        return bad(input + ": no series " + std::to_string(only) + " (the file has " +
                   std::to_string(n) + ")");
    const auto wanted = [only](std::size_t k) {
        return only <= 0 || k + 1 == static_cast<std::size_t>(only);
    };
    // Series left out are named in runs of the same reason.
    std::size_t runFrom = 0, runTo = 0;
    const char* runWhy = nullptr;
    auto endRun = [&] {
        if (!runWhy) return;
        out << "left out series " << runFrom;
        if (runTo > runFrom) out << " to " << runTo;
        out << " of " << n << ": " << runWhy << "\n";
        runWhy = nullptr;
    };
    // Every series is worked out before any file is written, so that a
    // series out of range leaves nothing behind.
    std::vector<files::XryPoints> points(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!wanted(k)) continue;
        int code = 0;
        if (!files::seriesPoints(x, static_cast<int>(k), static_cast<int>(x.series[k].valueCount),
                                 points[k], code, reference.crystalTwoD)) {
            return bad(input + ": series " + std::to_string(k + 1) + " of " + std::to_string(n) +
                       ": an angle or a wavelength out of range");
        }
    }
    if (makeDir && !fs::create_directories(dir, ec))
        return bad("cannot make the folder '" + dir + "': " + ec.message());
    int written = 0;
    platform::SweptFolders swept;  // stale temporary files looked for once, not at every file
    for (std::size_t k = 0; k < n; ++k) {
        if (!wanted(k)) continue;
        const files::XryPoints& pts = points[k];
        const std::string which = "series " + std::to_string(k + 1) + " of " + std::to_string(n);
        if (pts.angle.size() < 2) {
            const char* why = pts.angle.empty() ? "no values" : "one value only";
            if (runWhy != why) {
                endRun();
                runWhy = why;
                runFrom = k + 1;
            }
            runTo = k + 1;
            continue;
        }
        endRun();
        const fs::path target = fs::path(dir) / (stem + "-" + std::to_string(k + 1) + ext);
        std::string text = vga::cp(heading(sourceText, x, k, reference, texts)) + "\r\n";
        for (std::size_t i = 0; i < pts.angle.size(); ++i) {
            text += valueText(pts.angle[i]) + " " + valueText(pts.rate[i]) + " " +
                    valueText(pts.lambda[i]) + "\r\n";
        }
        // Written whole or not at all: an earlier file of the name stays
        // as it was when the write fails.
        if (platform::writeWholeFile(target, text, platform::WholeFileWrite::Mode::Replace,
                                     platform::HostFileCalls::real(), &swept) != 0) {
            return bad("cannot write '" + target.string() + "'" +
                       (written > 0 ? " (the files named above are kept)" : ""));
        }
        ++written;
        out << "wrote " << target.string() << ": " << which << ", " << pts.angle.size()
            << " points";
        if (pts.angle.size() > static_cast<std::size_t>(maxSpectrumPoints))
            out << " (Leer takes the first " << maxSpectrumPoints << ")";
        out << "\n";
    }
    endRun();
    return 0;
}

}  // namespace app
