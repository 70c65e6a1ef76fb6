#include "core/journal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/config.h"
#include "core/errors.h"
#include "platform/drive_c.h"
#include "platform/file_save.h"
#include "platform/float_chars.h"
#include "toolkit/message_box.h"
#include "vga/cp437.h"

namespace core {

namespace {

namespace fs = std::filesystem;

// The one place numbers become text for the journal and the CSV export.
// A single through platform::singleChars (std::to_chars, or its portable
// form where the library has none); a double as the fewest significant
// digits of %g that read back as the same double (17 always do), which
// needs no floating-point to_chars.
std::string shortest(float v) {
    if (!std::isfinite(v)) return "";
    char buffer[64];
    const auto [end, ec] = platform::singleChars(buffer, buffer + sizeof buffer, v);
    if (ec != std::errc{}) return "";
    return std::string(buffer, end);
}

std::string shortest(double v) {
    if (!std::isfinite(v)) return "";
    // At least the digits before the point, so that 10 stays "10" (not
    // "1e+01"); numbers of 1e17 and above go in powers of ten.
    const double magnitude = std::fabs(v);
    int digits = 1;
    if (magnitude >= 1 && magnitude < 1e17) digits = static_cast<int>(std::log10(magnitude)) + 1;
    char buffer[64];
    for (digits = std::clamp(digits, 1, 17); digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, v);
        if (std::strtod(buffer, nullptr) == v) break;
    }
    return buffer;
}

std::string fileNameOf(const Spectrum& s, std::int16_t bit, std::int16_t spectra) {
    if ((spectra & bit) == 0 || s.loaded != 1) return "";
    return vga::toUtf8(s.fileName);
}

// The counting time of the spectra a result came from: their common value,
// or none when it is unknown for one or they differ.
double countingTimeColumn(const ProgramState& st, std::int16_t spectra) {
    double t = std::numeric_limits<double>::quiet_NaN();
    bool first = true;
    for (const auto& [bit, s] : {std::pair{FROM_ATTENUATED, &st.attenuated},
                                 std::pair{FROM_UNATTENUATED, &st.unattenuated}}) {
        if ((spectra & bit) == 0 || s->loaded != 1) continue;
        const double own = countingTimeOf(st, *s);
        if (first) {
            t = own;
            first = false;
        } else if (!(own == t)) {
            return std::numeric_limits<double>::quiet_NaN();
        }
    }
    return t;
}

}  // namespace

double countingTimeOf(const ProgramState& st, const Spectrum& s) {
    if (hasValue(s.countingTime) && s.countingTime > 0) return s.countingTime;
    if (st.params.countingTime > 0) return st.params.countingTime;
    return std::numeric_limits<double>::quiet_NaN();
}

std::string csvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string roundTripText(double v) {
    return shortest(v);
}
std::string roundTripText(float v) {
    return shortest(v);
}

std::string isoLocalTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = local.tm_gmtoff;  // seconds east of UTC
    const int minutes = static_cast<int>((offset < 0 ? -offset : offset) / 60 % (24 * 60));
    char zone[48];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', minutes / 60,
                  minutes % 60);
    return std::string(text) + zone;
}

std::string journalLine(const ProgramState& st, const JournalStretch& stretch,
                        const JournalEntry& entry, std::string_view time) {
    const AnalysisParams& p = st.params;
    const std::string value =
        entry.single ? roundTripText(static_cast<float>(entry.value)) : roundTripText(entry.value);
    const std::string fields[] = {
        std::string(time),
        entry.quantity,
        value,
        roundTripText(entry.sigma),
        entry.unit,
        fileNameOf(st.attenuated, FROM_ATTENUATED, stretch.spectra),
        fileNameOf(st.unattenuated, FROM_UNATTENUATED, stretch.spectra),
        stretch.abscissa,
        roundTripText(static_cast<float>(stretch.from)),
        roundTripText(static_cast<float>(stretch.to)),
        roundTripText(p.zeroError),
        roundTripText(p.relativeShift),
        roundTripText(p.backgroundAtt),
        roundTripText(p.backgroundUnatt),
        roundTripText(p.constantF),
        roundTripText(p.absorberThickness),
        roundTripText(countingTimeColumn(st, stretch.spectra)),
        entry.note,
    };
    std::string line;
    for (std::size_t k = 0; k < std::size(fields); ++k) {
        if (k > 0) line += ',';
        // One result, one line: a line break in a note becomes a blank.
        std::string field = fields[k];
        for (char& c : field)
            if (c == '\r' || c == '\n') c = ' ';
        line += csvField(field);
    }
    return line + "\r\n";
}

int appendToJournal(const ProgramState& st, const JournalStretch& stretch,
                    std::span<const JournalEntry> entries, std::time_t now) {
    if (entries.empty()) return 0;
    fs::path file;
    // Through links only as the drive follows them for a save; a link put
    // in its place meanwhile is refused, not followed.
    if (int rc = st.drive.resolveForSave(joinPrefix(st.config.resultsDir, kJournalName), file))
        return rc;
    const platform::HostFileCalls& calls = st.drive.fileCalls();
    // The header goes first when the file is empty, as the append finds it
    // under its lock: two runs starting the journal at once write it once.
    const std::string header = std::string(kJournalHeader) + "\r\n";
    const std::string time = isoLocalTime(now);
    for (const JournalEntry& e : entries) {
        if (int err = platform::appendWholeLine(file, journalLine(st, stretch, e, time), calls,
                                                {.header = header, .noFollow = true}))
            return platform::errnoToDosError(err, true);
    }
    return 0;
}

void journalResults(ProgramState& st, toolkit::Ui& ui, const JournalStretch& stretch,
                    std::span<const JournalEntry> entries) {
    if (int rc = appendToJournal(st, stretch, entries, std::time(nullptr))) {
        st.ioError = static_cast<std::int16_t>(rc);
        toolkit::showMessage(ui, errorText(rc));
    }
}

}  // namespace core
