// Calibrar: the goniometer's angle offset from the anode's K lines in the
// unattenuated spectrum, the zero error it makes at K alpha, and the offer
// to take that zero error as Parámetros E.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "analysis/line_rows.h"
#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "graphs/graph_window.h"
#include "science/calibration.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"
#include "toolkit/menu.h"
#include "toolkit/menu_screen.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// The range Parámetros E accepts.
constexpr float kZeroErrorLow = -10, kZeroErrorHigh = 10;

// The 2d of the spectrum's wavelength column: the median of lambda /
// sin(angle) over its points (a text file gives both columns).
double wavelengthScale(const core::Spectrum& s) {
    std::vector<double> r;
    // The points of a spectrum are numbered from 1, so the loop includes s.count.
    for (int i = 1; i <= s.count; ++i) {
        const double a = s.angle[static_cast<std::size_t>(i)];
        const double l = s.lambda[static_cast<std::size_t>(i)];
        const double sn = std::sin(a * kDeg);
        // A sine of 0.01 is an angle of about 0.57 degrees. Below that, a small error in the angle
        // would swing the quotient widely, and at 0 there would be none.
        if (std::isfinite(l) && sn > 0.01) r.push_back(l / sn);
    }
    if (r.empty()) return std::numeric_limits<double>::quiet_NaN();
    // Only the middle element has to be in its place, so a full sort is not needed. With an even
    // number of values this takes the upper of the two middle ones: of four, the third smallest.
    std::nth_element(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(r.size() / 2), r.end());
    return r[r.size() / 2];
}

// The name of a line in the box, as the tables' line names give it.
const char* screenName(science::LineName l) {
    switch (l) {
        case science::LineName::KAlpha:
            return "K alfa";
        case science::LineName::KAlpha1:
            return "K alfa1";
        case science::LineName::KAlpha2:
            return "K alfa2";
        case science::LineName::KBeta:
            return "K beta";
    }
    return "";
}

}  // namespace

// The result is filled in stages, and an early return leaves the later ones at their defaults. A
// caller must therefore look at anodeKnown first, then at lines.ok, and only then at the offset
// and the zero error. The program state is only read.
CalibrationResult calibrate(const core::ProgramState& st) {
    CalibrationResult c;
    const core::Spectrum& s = st.unattenuated;
    c.setup = lineSetupOf(st, science::LineFitMode::Offset);
    const int Z = science::elementNumber(c.setup.anode);
    const std::optional<science::AnodeLines> lines = science::anodeLines(Z);
    if (!lines) return c;
    c.anodeKnown = true;
    c.kAlpha = lines->kAlpha;
    // The 2d that belongs to the assigned lines is preferred; that of the setup serves when no
    // lines were found.
    c.twoD = c.setup.lines.ok ? c.setup.lines.twoD : c.setup.twoD;
    // A measurement file's wavelengths were worked out with its 2d; a text
    // file's with the 2d its columns give.
    c.scale = s.twoD > 0 ? s.twoD : wavelengthScale(s);
    // The last resort, for a spectrum with neither its own 2d nor usable wavelengths, is to take
    // its wavelengths as being on the scale of c.twoD.
    if (!std::isfinite(c.scale)) c.scale = c.twoD;

    c.lines = c.setup.lines;
    if (!c.lines.ok) return c;
    // In the box's order: by order, K alpha before K beta.
    std::stable_sort(c.lines.lines.begin(), c.lines.lines.end(),
                     [](const science::AssignedLine& a, const science::AssignedLine& b) {
                         // Both lines of the K alpha doublet compare as equal, so the stable sort
                         // keeps them in the order they were found. Order 1 K beta still goes
                         // before order 2 K alpha, because the order is compared first. Only the
                         // copy in c.lines is sorted.
                         const bool betaA = a.line == science::LineName::KBeta;
                         const bool betaB = b.line == science::LineName::KBeta;
                         return a.order != b.order ? a.order < b.order : !betaA && betaB;
                     });
    const science::FitReport& fit = c.lines.fit;
    c.offset.delta = c.lines.offset;
    c.offset.sigma = c.lines.sigmaOffset;
    c.offset.used = static_cast<int>(c.lines.lines.size());
    c.offset.weighted = fit.weighted;
    c.offset.chi2 = fit.chi2;
    c.offset.ndf = fit.ndf;
    c.offset.chi2PerNdf = fit.chi2PerNdf();
    c.offset.report = fit;
    // A zero error and the wavelengths make sense only with a finite offset. lineLambda is filled
    // from the sorted lines, so entry k belongs to c.lines.lines[k]. With 2d = 400 pm, a peak at
    // 30 degrees in order 2 gives 400 * 0.5 / 2 = 100 pm; the offset is not taken off the angle.
    if (std::isfinite(c.offset.delta)) {
        c.zeroError =
            science::zeroErrorAt(c.offset.delta, c.offset.sigma, c.twoD, lines->kAlpha, c.scale);
        for (const science::AssignedLine& l : c.lines.lines)
            c.lineLambda.push_back(c.twoD * std::sin(l.peak.centre * kDeg) / l.order);
    }
    return c;
}

// Runs the calibration, shows and records it, and only then asks whether to take the zero error.
// The two messages for a failed calibration leave the menu open with nothing recorded. Past them
// the menu is taken off the screen, so the command ends with the graph drawn again and Close.
toolkit::MenuOutcome calibrateZeroError(core::ProgramState& st, toolkit::Ui& ui) {
    const auto say = [&ui](const char* utf8) { return toolkit::say(ui.texts, utf8); };
    const CalibrationResult c = calibrate(st);
    if (!c.anodeKnown) {
        toolkit::showMessage(ui, vga::cp("  Las tablas no dan las líneas K del ánodo. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    if (!c.lines.ok || !std::isfinite(c.zeroError.value)) {
        toolkit::showMessage(ui, say("  No se han encontrado las líneas K del ánodo (") +
                                     vga::cp(c.setup.anode) +
                                     say(") en el espectro no atenuado. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    // Noted before anything below can change it, for the comparison at the end that decides
    // whether the graph's limits are set up again.
    const std::int16_t shownBefore = st.graphState;
    toolkit::takeMenuOff(ui);
    Results results;
    // The stretch is the whole unattenuated spectrum, from point 1 to point `count`.
    results.stretch = {core::FROM_UNATTENUATED, "angle", st.unattenuated.angle[1],
                       st.unattenuated.angle[static_cast<std::size_t>(st.unattenuated.count)]};
    // These rows are pushed directly, so each text has to be in the screen's code page already,
    // through say or vga::cp.
    std::vector<std::string>& rows = results.rows;
    rows.push_back(say(" Anodo ") +
                   vga::cp(c.setup.anode + ", 2d = " + formatted("%.2f", c.twoD) + " pm"));
    rows.push_back(say(" n  línea  lambda(pm)  tablas(pm)"));
    // The limit applies to the box alone and leaves room for the rows that follow. The journal
    // entries, the marks in the figure and the comparisons take in all the lines found.
    constexpr std::size_t kMostRows = 12;
    const std::vector<science::AssignedLine>& found = c.lines.lines;
    for (std::size_t k = 0; k < found.size() && k < kMostRows; ++k) {
        const science::AssignedLine& l = found[k];
        // A line of the resolved doublet has a longer name: its wavelength
        // takes one place less, so that the columns stay.
        const bool doublet =
            l.line == science::LineName::KAlpha1 || l.line == science::LineName::KAlpha2;
        const std::string name = toolkit::translate(ui.texts, screenName(l.line));
        rows.push_back(vga::cp(
            " " + std::to_string(l.order) + "  " + name + " " +
            formatted(doublet ? "%8.2f   %9.2f" : "%9.2f   %9.2f", c.lineLambda[k], l.tabulated)));
    }
    // The sigma is left out of the row when there is none, so that no NaN appears in the box.
    rows.push_back(
        say(" Desplazamiento: ") +
        vga::cp(formatted("%+.3f", c.offset.delta) +
                (std::isfinite(c.offset.sigma) ? formatted(" ± %.3f", c.offset.sigma) : "") +
                " º"));
    rows.push_back(
        say(" Error de cero: ") +
        vga::cp(formatted("%+.2f", c.zeroError.value) +
                (std::isfinite(c.zeroError.sigma) ? formatted(" ± %.2f", c.zeroError.sigma) : "") +
                " pm"));
    // Lines that disagree beyond their sigmas: the offset's sigma alone says
    // too little.
    if (c.offset.weighted && std::isfinite(c.offset.chi2PerNdf))
        rows.push_back(vga::cp(" chi²/ndf: " + formatted("%.2f", c.offset.chi2PerNdf)));
    // The box holds 22 rows below row 7.
    constexpr std::size_t kBoxRows = 22;
    {
        Results extra;
        // The sizes are unsigned, so subtracting more rows than the box holds would wrap round to
        // a huge number; hence the comparison first. With 15 rows used, 7 are left for the setup.
        // They are gathered in a separate Results, of which only the rows are taken over.
        addSetupRows(ui.texts, c.setup, false, kBoxRows > rows.size() ? kBoxRows - rows.size() : 0,
                     extra);
        rows.insert(rows.end(), extra.rows.begin(), extra.rows.end());
    }
    std::string how = c.offset.weighted
                          ? "weighted, chi2/ndf " + core::roundTripText(c.offset.chi2PerNdf)
                          : "unweighted, sigma from the scatter";
    if (const std::string scatter = scatterNote(c.lines.errorScale); !scatter.empty())
        how += ", " + scatter;
    const std::string on = "anode " + c.setup.anode + ", 2d " + core::roundTripText(c.twoD) +
                           " pm, " + std::to_string(found.size()) + " lines; " + how + "; " +
                           setupNote(c.setup);
    // The offset and the zero error must remain the first two entries, directly followed by one
    // for each line. The comparisons below find the sigma of line k at entries[2 + k], so a record
    // added before or between these would give them the wrong sigma.
    results.record({"angle_offset", c.offset.delta, c.offset.sigma, "deg", on});
    results.record({"zero_error_fit", c.zeroError.value, c.zeroError.sigma, "pm",
                    "at K alpha in first order, wavelengths of 2d " + core::roundTripText(c.scale) +
                        " pm; " + on});
    for (std::size_t k = 0; k < found.size(); ++k) {
        const science::AssignedLine& l = found[k];
        // The sigma of the wavelength is the derivative of 2d sin(angle) / n times the sigma of
        // the angle in radians. With 2d = 400 pm, 60 degrees, order 1 and a sigma of 0.1 degrees,
        // that is 400 * 0.5 * 0.001745, about 0.35 pm.
        results.record(
            {"line_lambda", c.lineLambda[k],
             c.twoD * std::cos(l.peak.centre * kDeg) * l.peak.sigmaCentre * kDeg / l.order, "pm",
             "order " + std::to_string(l.order) + " " + science::lineNameText(l.line) +
                 ", as measured (2d sin(angle) / n); table " + core::roundTripText(l.tabulated) +
                 " pm"});
    }
    results.experiment = "Calibrar: error de cero";
    results.graphFigure = false;
    {
        std::vector<MarkedLine> marks;
        for (std::size_t k = 0; k < found.size(); ++k)
            marks.push_back(
                {c.lineLambda[k], found[k].order, science::lineNameText(found[k].line)});
        results.figures.push_back(lineSpectrumFigure(st, marks));
        // The fit goes into the report only if it went through; the figure and the comparisons do
        // not depend on it.
        if (c.offset.report.ok())
            results.fits.push_back(reportFit(c.offset.report, "Desplazamiento del goniómetro",
                                             "n λtablas = 2d sin(θ - δ)", {{"δ", "°"}},
                                             c.lines.errorScale));
        for (std::size_t k = 0; k < found.size(); ++k)
            results.comparisons.push_back({std::string("λ ") +
                                               science::lineNameText(found[k].line) +
                                               " n=" + std::to_string(found[k].order),
                                           "pm", c.lineLambda[k], results.entries[2 + k].sigma,
                                           found[k].tabulated, tableSource()});
    }
    showResults(st, ui, results);

    // The offer to take it as Parámetros E, in E's own range.
    float value = 0;
    // The value is rounded to single precision first, as the parameter stores it, and the range is
    // tested on that rounded value. A failed rounding ends the test before `value` is looked at.
    const bool fits = core::roundToSingle(c.zeroError.value, value) && value >= kZeroErrorLow &&
                      value <= kZeroErrorHigh;
    if (fits) {
        vga::Screen& s = ui.screen;
        const std::string question = toolkit::say(ui.texts, " ¿Tomar E = ") +
                                     formatted("%+.2f", value) +
                                     toolkit::say(ui.texts, " pm como error de cero? (S/N) ");
        // The question is in the screen's code page, one byte to a character, so its size in bytes
        // is its width in columns. The saved area follows the length of the translated text.
        const toolkit::SaveRect r =
            toolkit::frameSaveRect(15, 22, static_cast<int>(question.size()) + 2, 1, 7);
        vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);
        toolkit::drawLabelBox(s, question, 15, 23, 4, 12, 1, 14, 7);
        toolkit::drawHelpLine(s, toolkit::say(ui.texts,
                                              "S: tomar este valor como error de cero; otra tecla: "
                                              "dejar E como está."));
        const std::string key = ui.waitKey();
        toolkit::restoreAndRelease(s, under);
        // Confirming the value that is already set changes nothing, so the graphs are then not
        // invalidated.
        if (toolkit::isYes(question, key) && value != st.params.zeroError) {
            st.params.zeroError = value;
            core::invalidateGraphs(st, &core::AnalysisParams::zeroError);
        }
    } else {
        // The results have been shown and recorded by now; only the offer is dropped.
        toolkit::showMessage(ui, vga::cp("  El error de cero queda fuera de -10 a 10 pm. "));
    }
    ui.screen.fillRect(1, 51, 638, 463, 0);
    // The limits are set up anew only if the graph state is no longer the one noted at the start;
    // otherwise the present limits are kept. This has to come before the graph is drawn.
    if (st.graphState != shownBefore) graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
