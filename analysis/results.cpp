/*
 * Collects a command's rows, warnings and journal entries, shows them, and formats the numbers
 * they contain. A command fills Results through row, record and warn, then hands it to one of the
 * show functions, which draw the box, write the journal, add the report section and wait for a
 * key. Rows are kept in CP437 for the screen, while notes and formatted values are UTF-8. The
 * formatting functions share no state and can be called in any order while the rows are built.
 */
#include "analysis/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

// Takes UTF-8 and stores CP437; a row already in CP437 must not pass through here.
void Results::row(const std::string& utf8) {
    rows.push_back(vga::cp(utf8));
}

// The row is kept twice, in the box and for the report. The copy has to come first, because the
// move leaves rowCp437 without its text.
void Results::warn(std::string rowCp437, std::string note) {
    warningRows.push_back(rowCp437);
    rows.push_back(std::move(rowCp437));
    warnings.push_back(std::move(note));
}

// Works on a copy, so entries stays unchanged and the journal and the report can both call it
// without doubling the notes. A note "a" with warnings "b" and "c" becomes "a; b; c".
std::vector<core::JournalEntry> Results::journalEntries() const {
    std::vector<core::JournalEntry> out = entries;
    for (core::JournalEntry& e : out)
        for (const std::string& w : warnings) e.note += (e.note.empty() ? "" : "; ") + w;
    return out;
}

// The abscissa is "angle" only if the caller works in the graph's abscissa and that is the angle;
// otherwise from and to are taken as wavelengths. They are stored as given, without ordering them.
core::JournalStretch stretchOf(const core::ProgramState& st, std::int16_t spectra, double from,
                               double to, bool abscissaInForce) {
    core::JournalStretch s;
    s.spectra = spectra;
    s.abscissa = abscissaInForce && st.abscissaMode == core::ABSCISSA_ANGLE ? "angle" : "lambda";
    s.from = from;
    s.to = to;
    return s;
}

// The journal and the report are written before the wait, so the result is already recorded while
// the user reads it.
void recordAndWait(core::ProgramState& st, toolkit::Ui& ui, const Results& results) {
    core::journalResults(st, ui, results.stretch, results.journalEntries());
    recordSection(st, results);
    waitAfterResult(ui);
}

// A result without rows draws no box but is still recorded and waited for.
void showResults(core::ProgramState& st, toolkit::Ui& ui, const Results& results) {
    if (!results.rows.empty()) drawResultBox(ui, results.rows, 7, results.column);
    recordAndWait(st, ui, results);
}

// Recording comes before the question, so the result is kept whatever the answer. The key that
// answers also ends the wait, hence no waitAfterResult here.
bool showResultsAndAsk(core::ProgramState& st, toolkit::Ui& ui, const Results& results,
                       const std::string& question, const std::string& help) {
    drawResultBox(ui, results.rows, 7, results.column);
    core::journalResults(st, ui, results.stretch, results.journalEntries());
    recordSection(st, results);
    // Two rows below the box's frame, or at the foot of the work area.
    const int row = std::min(7 + static_cast<int>(results.rows.size()) + 3, 27);
    toolkit::drawLabelBox(ui.screen, question, row, 23, 4, 12, 1, 14, 7);
    toolkit::drawHelpLine(ui.screen, help);
    return toolkit::isYes(question, waitKeyFor(ui, 120));
}

namespace {

// v with `decimals` decimals (at least 0).
std::string fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals < 0 ? 0 : decimals, v);
    return text;
}

}  // namespace

// b is always passed; a format with a single conversion ignores it. Text beyond 95 characters is
// cut off.
std::string formatted(const char* format, double a, double b) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Finds the decimal place of the last digit to show, then rounds value and sigma to that same
// place. The sigma sets the place when it is finite and positive, otherwise the value and `digits`
// do.
std::string valueWithSigma(double value, double sigma, int digits) {
    if (!std::isfinite(value)) return "";
    const bool withSigma = std::isfinite(sigma) && sigma > 0;
    // The decimal place of the last digit shown.
    const double lead = withSigma ? sigma : std::fabs(value);
    // The place is a power of ten: a sigma of 0.0123 gives -2 - 1 = -3, so 5.4321 is shown as
    // 5.432 ± 0.012. Without a sigma, 12.346 to 4 digits gives 1 - 3 = -2 and 12.35. Zero has no
    // logarithm and uses place 0.
    const int place =
        lead > 0 ? static_cast<int>(std::floor(std::log10(lead))) - (withSigma ? 1 : digits - 1)
                 : 0;
    // Very small or very large numbers go in powers of ten.
    const double scaleOf = std::fabs(value) > lead ? std::fabs(value) : lead;
    // Taken from the larger of value and sigma, so a sigma far above its value still gets a
    // fitting power.
    const int magnitude = scaleOf > 0 ? static_cast<int>(std::floor(std::log10(scaleOf))) : 0;
    // Both numbers share one power: 6.626E-34 with a sigma of 0.012E-34 has place -37 and
    // magnitude -34, hence 3 decimals and "(6.626 ± 0.012)E-34".
    if (magnitude < -3 || magnitude > 5) {
        const double scale = std::pow(10.0, magnitude);
        std::string text = "(" + fixed(value / scale, magnitude - place);
        if (withSigma) text += " ± " + fixed(sigma / scale, magnitude - place);
        return text + ")E" + std::to_string(magnitude);
    }
    // Digits left of the point are rounded off too (6977.6 +- 123.4: 6980 +- 120).
    auto shown = [place](double v) {
        if (place <= 0) return fixed(v, -place);
        const double unit = std::pow(10.0, place);
        return fixed(std::round(v / unit) * unit, 0);
    };
    std::string text = shown(value);
    if (withSigma)
        text += " ± " + shown(sigma);
    else if (std::isfinite(sigma) && sigma == 0)
        text += " ± 0";
    return text;
}

}  // namespace analysis

namespace analysis {

namespace {

// The scale with one decimal, or two where one would show 1.0.
std::string scaleText(double scale) {
    // A scale of 1.02 would read as 1.0 with one decimal, as if nothing had been scaled; from 1.05
    // on one decimal is enough.
    return formatted(scale < 1.05 ? "%.2f" : "%.1f", scale);
}

}  // namespace

// The negated test also turns NaN away. scatterNote applies the same test, so the box and the
// journal mention the scaling together or not at all.
std::string scatterRow(const toolkit::Texts* texts, double scale) {
    if (!(scale > 1) || !std::isfinite(scale)) return "";
    return " σ x " + scaleText(scale) + toolkit::translate(texts, " por la dispersión");
}

std::string scatterNote(double scale) {
    if (!(scale > 1) || !std::isfinite(scale)) return "";
    return "sigma x " + scaleText(scale) + " from the scatter";
}

std::string weightingRow(const toolkit::Texts* texts, bool weighted) {
    return toolkit::translate(texts, weighted ? " Ponderado por el tiempo de medida"
                                              : " Sin ponderar: tiempo de medida desconocido");
}

std::string weightingNote(bool weighted) {
    return weighted ? "weighted by the counting time" : "unweighted: counting time not known";
}

}  // namespace analysis
