// The Leer path of measurement files.
#include "files/xry_dialog.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/numtext.h"
#include "toolkit/choice_list.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace files {

namespace {

constexpr int kMaxRowsShown = 18;  // the box stays clear of the help line

std::string pointsText(std::int64_t n, const toolkit::Texts* texts) {
    if (n == 0) return toolkit::translate(texts, "sin valores");
    return std::to_string(n) + toolkit::translate(texts, n == 1 ? " punto" : " puntos");
}

// The counting time of a series in seconds; noValue when the file does
// not give one.
float countingTime(const XrySeries& s) {
    float t = core::noValue;
    const std::optional<double> v = core::tryParseNumber(s.countingTime);
    if (!v || !core::roundToSingle(*v, t)) return core::noValue;
    return t;
}

// "Serie 2: 30 kV, 1 mA, 10 s por punto, 101 puntos." (UTF-8)
std::string seriesHelp(const XrySeries& s, std::size_t number, const toolkit::Texts* texts) {
    std::string text = toolkit::translate(texts, "Serie ") + std::to_string(number) + ": ";
    // The parser leaves the settings empty when a series' parameter line is a lone 0, so only the
    // count is told here.
    if (s.voltage.empty()) return text + pointsText(s.valueCount, texts) + ".";
    return text + s.voltage + " kV, " + s.current + " mA, " + s.countingTime +
           toolkit::translate(texts, " s por punto, ") + pointsText(s.valueCount, texts) + ".";
}

// Text already as wide as `width` comes back unchanged; the comparison comes first because the
// unsigned subtraction would wrap.
std::string padLeft(const std::string& text, std::size_t width) {
    return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The highest rate of a series, to tell apart series of the same settings
// (one through a foil, one without): whole numbers from 100 up, one
// decimal below.
std::string peakText(const XrySeries& s) {
    // Starting from 0, a series without values gives "0.0". The format is chosen before rounding:
    // 1732.4 gives "1732", 99.5 gives "99.5".
    float peak = 0;
    for (const XryValue& v : s.values) peak = std::max(peak, v.rate);
    char buf[32];
    std::snprintf(buf, sizeof buf, peak >= 100 ? "%.0f" : "%.1f", static_cast<double>(peak));
    return buf;
}

// The entries of the series box, their columns lined up:
// " 2  30 kV  1 mA  10 s  101 p  1732 1/s" (the last the highest rate), or
// " 44  sin valores" (UTF-8).
std::vector<std::string> seriesEntries(const XryFile& file, const toolkit::Texts* texts) {
    const std::size_t n = file.series.size();
    std::size_t wv = 0, wc = 0, wt = 0, wp = 0, wm = 0;
    bool settings = false;
    // A first pass finds the widest text of each column, since no entry can be padded before all
    // the series have been seen.
    for (const XrySeries& s : file.series) {
        wv = std::max(wv, s.voltage.size());
        wc = std::max(wc, s.current.size());
        wt = std::max(wt, s.countingTime.size());
        wp = std::max(wp, std::to_string(s.valueCount).size());
        // The test is on the values kept, not on valueCount, because a peak can only come from
        // values that were stored.
        if (!s.values.empty()) wm = std::max(wm, peakText(s).size());
        settings = settings || !s.voltage.empty();
    }
    const std::size_t wn = std::to_string(n).size();
    std::vector<std::string> entries;
    for (std::size_t k = 0; k < n; ++k) {
        const XrySeries& s = file.series[k];
        std::string e = " " + padLeft(std::to_string(k + 1), wn) + "  ";
        if (!s.voltage.empty()) {
            e += padLeft(s.voltage, wv) + " kV  " + padLeft(s.current, wc) + " mA  " +
                 padLeft(s.countingTime, wt) + " s  ";
        } else if (settings && s.valueCount > 0) {
            // Stands in for the settings this series lacks, so that its count stays under the
            // others. The 14 is the fixed text of the branch above: " kV  " and " mA  " are 5 each
            // and " s  " is 4.
            e += std::string(wv + wc + wt + 14, ' ');
        }
        e += s.valueCount == 0 ? toolkit::translate(texts, "sin valores")
                               : padLeft(std::to_string(s.valueCount), wp) + " p";
        if (!s.values.empty()) e += "  " + padLeft(peakText(s), wm) + " 1/s";
        entries.push_back(e);
    }
    return entries;
}

// Both the name and the 2d must match exactly: NaCl with another 2d counts as a different crystal
// and gets the note.
bool defaultCrystal(const core::ReferenceParams& r) {
    return r.crystal == "NaCl" && r.crystalTwoD == kNaClTwoD;
}

// Six significant digits without trailing zeros: 627.13 stays as it is and 564 shows no decimals.
std::string twoDText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::string twoDNote(const XryFile& file, const core::ReferenceParams& reference,
                     const toolkit::Texts* texts) {
    if (defaultCrystal(reference)) return "";
    // The source in brackets is chosen by the same test as in usedTwoD, a stored 2d of 0, so it
    // belongs to the value printed. The text starts with "; " because seriesMenu puts it before
    // the closing full stop of the help line.
    return "; 2d = " + twoDText(usedTwoD(file, reference.crystalTwoD)) + " pm (" +
           (file.twoD == 0 ? reference.crystal : toolkit::translate(texts, "del fichero")) + ")";
}

toolkit::Menu seriesMenu(const XryFile& file, const core::ReferenceParams& reference,
                         const toolkit::Texts* texts) {
    const int n = static_cast<int>(file.series.size());
    const std::vector<std::string> entries = seriesEntries(file, texts);
    std::size_t widest = 6;  // " Serie"
    for (const std::string& e : entries) widest = std::max(widest, e.size());
    // One column more than the widest entry, 72 at most. The right edge is fixed at 77, so an
    // entry of 40 gives width 41 and left edge 36, and the left edge never goes below 5.
    const int width = static_cast<int>(std::min<std::size_t>(widest + 1, 72));
    const int digits = static_cast<int>(std::to_string(n).size());
    toolkit::Menu m;
    toolkit::MenuHeader& h = m.header;
    h.title = toolkit::fit(toolkit::say(texts, " Serie"), 20);
    // Only the rows shown are limited; `items` below still gets every series.
    h.count = std::min(n, kMaxRowsShown);
    h.row = 6;
    h.right = 77;
    h.left = h.right - width;
    // Entry 0 stays empty: the series are numbered from 1 here, and chooseSeries takes the 1 off
    // again.
    m.items.assign(static_cast<std::size_t>(n) + 1, toolkit::MenuItem{});
    for (int k = 1; k <= n; ++k) {
        toolkit::MenuItem& it = m.items[static_cast<std::size_t>(k)];
        it.title = toolkit::fit(vga::cp(entries[static_cast<std::size_t>(k - 1)]), width);
        if (k <= 9) {  // one key for each of the first nine
            it.hotKey = std::to_string(k);
            // The position of the number's last digit in the title, counted from 1. With 12 series
            // the third entry starts with two spaces and then "3", so the key is at 1 + 2 = 3.
            it.hotKeyPos = 1 + digits;
        }
        std::string help = seriesHelp(file.series[static_cast<std::size_t>(k - 1)],
                                      static_cast<std::size_t>(k), texts);
        // seriesHelp ends in a full stop on both its paths; it is cut off, the note goes in and
        // the stop is put back.
        if (const std::string note = twoDNote(file, reference, texts); !note.empty())
            help = help.substr(0, help.size() - 1) + note + ".";
        it.help = toolkit::fit(vga::cp(help), 80);
    }
    return m;
}

// The screen under the box is saved before the list runs and put back whatever the answer, so Esc
// leaves no trace of the box.
int chooseSeries(toolkit::Ui& ui, const XryFile& file, const core::ReferenceParams& reference) {
    const toolkit::Menu m = seriesMenu(file, reference, ui.texts);
    vga::SavedRect under = toolkit::saveUnderPullDown(ui.screen, m.header);
    const int chosen = toolkit::runChoiceList(ui, m.header, m.items, 1);
    toolkit::restoreAndRelease(ui.screen, under);
    return chosen < 1 ? -1 : chosen - 1;
}

// "scan.xry:3" gives "scan.xry"; a name without ":" comes back whole.
std::string offeredName(const std::string& stored) {
    // A typed name never holds ":" (the drive letter is refused), so the
    // first one starts the series number.
    return stored.substr(0, stored.find(':'));
}

const char* const kNoSuchSeries = "  El fichero no tiene esa serie. ";

// The slot is first written at storeSpectrum, after the last check that can fail. Keep new checks
// above that call, or a failed read would no longer leave the old spectrum as it was.
ReadOutcome readMeasurement(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in,
                            platform::DosFile& file, core::Spectrum& slot, const std::string& typed,
                            int wanted) {
    XryFile x;
    XryProblem problem;
    bool parsed = false;
    {
        // The box lives only in this block, so it is gone before any error message or the series
        // box is shown.
        ReadingBox box(ui.screen, ui.texts);
        parsed = parseXry(in, x, problem);
    }
    // The end of the data may come from a failing disk.
    if (file.lastReadError() != 0) {
        // Comes before the test of `parsed`: a failed read looks to the parser like the end of the
        // file, and its code would hide the disk's.
        core::raiseError(st, ui, file.lastReadError());
        return ReadOutcome::Failed;
    }
    if (!parsed) {
        core::raiseError(st, ui, problem.code);
        return ReadOutcome::Failed;
    }

    // Stays 0 for a file with a single series, and also for one with none, which the check for two
    // points turns away further down.
    int series = 0;
    if (wanted >= 0) {
        if (static_cast<std::size_t>(wanted) >= x.series.size()) {
            toolkit::showMessage(ui, vga::cp(kNoSuchSeries));
            return ReadOutcome::Failed;
        }
        series = wanted;
    } else if (x.series.size() > 1) {
        series = chooseSeries(ui, x, st.reference);
        if (series < 0) return ReadOutcome::Cancelled;
    }

    XryPoints points;
    int code = 0;
    if (!seriesPoints(x, series, core::maxSpectrumPoints, points, code, st.reference.crystalTwoD)) {
        core::raiseError(st, ui, code);
        return ReadOutcome::Failed;
    }
    const int n = points.size();
    // A cut series is still stored; the message only tells how many points were kept.
    if (points.cut) {
        toolkit::showMessage(
            ui, toolkit::say(ui.texts, " No hay más espacio de memoria. Fichero truncado a") +
                    core::intToText(n) + toolkit::say(ui.texts, " puntos."));
    }
    // Also guards the indexing of x.series below: in a file without series, seriesPoints succeeds
    // with no points, and n is 0.
    if (n < 2) {
        toolkit::showMessage(ui, vga::cp(kFewPointsMessage));
        return ReadOutcome::Failed;
    }

    storeSpectrum(slot, true, points,
                  x.series.size() > 1 ? typed + ":" + std::to_string(series + 1) : typed,
                  countingTime(x.series[static_cast<std::size_t>(series)]));
    const XrySeries& chosen = x.series[static_cast<std::size_t>(series)];
    // The voltage is kept as the file's text, so it may be empty or unreadable; the slot's tube
    // voltage is set here only from a positive number.
    if (const std::optional<double> u = core::tryParseNumber(chosen.voltage)) {
        float kV = 0;
        if (core::roundToSingle(*u, kV) && kV > 0) slot.tubeVoltage = kV;
    }
    // The same choice as seriesPoints made for the wavelengths, so the stored 2d is the one they
    // were computed with.
    slot.twoD = usedTwoD(x, st.reference.crystalTwoD);
    slot.twoDStored = x.twoD != 0;
    return ReadOutcome::Read;
}

}  // namespace files
