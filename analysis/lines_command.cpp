// Líneas: the anode's lines in every order of the unattenuated spectrum,
// their wavelengths fitted jointly with the goniometer's angle offset, or
// 2d of an unknown crystal from the tabulated lines; when K alpha is seen
// as two lines, the K alpha doublet fitted to it.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "analysis/line_rows.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/journal.h"
#include "graphs/graph_window.h"
#include "science/kalpha_doublet.h"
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

// "K alfa", "K alfa1", "K alfa2", "K beta" (the screen has no beta).
std::string screenName(science::LineName l) {
    // Each name is seven characters wide, blank included, so the columns printed after it in the
    // result box line up whichever line a row is about.
    switch (l) {
        case science::LineName::KAlpha:
            return "K alfa ";
        case science::LineName::KAlpha1:
            return "K alfa1";
        case science::LineName::KAlpha2:
            return "K alfa2";
        case science::LineName::KBeta:
            return "K beta ";
    }
    // Reached only for a value that none of the cases names.
    return "";
}

// The 2d-fit question: true for S.
bool askFitTwoD(toolkit::Ui& ui) {
    vga::Screen& s = ui.screen;
    const std::string question =
        toolkit::say(ui.texts, " ¿Ajustar 2d de un cristal desconocido? (S/N) ");
    // The area to save is sized from the translated question, so a longer translation widens it
    // along with the box.
    const toolkit::SaveRect r =
        toolkit::frameSaveRect(15, 22, static_cast<int>(question.size()) + 2, 1, 7);
    // The screen under the box has to be saved before drawLabelBox paints over it;
    // restoreAndRelease puts it back once a key has come.
    vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    toolkit::drawLabelBox(s, question, 15, 23, 4, 12, 1, 14, 7);
    toolkit::drawHelpLine(
        s, toolkit::say(
               ui.texts,
               "S: 2d con las líneas de tablas; otra tecla: lambdas y desplazamiento angular."));
    const std::string key = ui.waitKey();
    toolkit::restoreAndRelease(s, under);
    // Any key that isYes does not accept counts as the other choice, which the caller turns into
    // LineFitMode::Wavelengths.
    return toolkit::isYes(question, key);
}

// The K alpha doublet of the unattenuated spectrum whose lines `s` holds,
// when K alpha is seen there as two lines.
std::optional<science::DoubletFit> doubletOf(const core::ProgramState& st,
                                             const science::LineSetup& s) {
    const science::LineAnalysis& a = s.lines;
    // One K alpha2 among the assigned lines, in whatever order, is the sign that the doublet was
    // resolved. Without one the peak was assigned as a single line and no doublet is fitted.
    bool twoLines = false;
    for (const science::AssignedLine& l : a.lines)
        twoLines = twoLines || l.line == science::LineName::KAlpha2;
    const std::optional<science::AnodeLines> anode =
        science::anodeLines(science::elementNumber(s.anode));
    if (!twoLines || !anode) return std::nullopt;
    const core::Spectrum& u = st.unattenuated;
    // The spectrum's arrays start at index 1 and hold `count` points, while the fit takes plain
    // vectors, hence the copy of points 1 to count.
    std::vector<double> angle, rate;
    for (int i = 1; i <= u.count; ++i) {
        angle.push_back(u.angle[static_cast<std::size_t>(i)]);
        rate.push_back(u.rate[static_cast<std::size_t>(i)]);
    }
    science::DoubletFit d =
        science::fitKAlphaDoublet(angle, rate, core::countingTimeOf(st, u), a, *anode);
    // A failed fit looks the same to the caller as an unresolved doublet: no rows in the box and
    // no journal records.
    if (!d.ok) return std::nullopt;
    return d;
}

// The doublet's rows (UTF-8, in the language of `texts`), at most `room`.
void addDoubletRows(const toolkit::Texts* texts, const science::DoubletFit& d, std::size_t room,
                    Results& results) {
    const auto say = [texts](const char* utf8) { return toolkit::translate(texts, utf8); };
    const std::string a1 = boxLineName(texts, science::LineName::KAlpha1),
                      a2 = boxLineName(texts, science::LineName::KAlpha2);
    // The rows stand in order of importance because the loop at the end cuts from the bottom:
    // heading, the two wavelengths, their ratio, the separation, then the scatter. The separation
    // carries a sigma when it was a free parameter; when it was held, the tables' value is shown
    // without one.
    std::vector<std::string> rows{
        say(" Doblete K alfa, orden ") + std::to_string(d.order) +
            say(": dos gaussianas de una anchura"),
        " " + a1 + ": " + valueWithSigma(d.lambda1, d.sigma1) + " pm",
        " " + a2 + ": " + valueWithSigma(d.lambda2, d.sigma2) + " pm",
        " " + a2 + "/" + a1 + ": " + valueWithSigma(d.ratio, d.sigmaRatio),
        d.separationFree
            ? say(" Separación: ") + valueWithSigma(d.separation, d.sigmaSeparation) + " pm" +
                  say(" (tablas ") + formatted("%.3f", d.tabulatedSeparation()) + ")"
            : say(" Separación de las tablas: ") + formatted("%.3f pm", d.tabulatedSeparation())};
    if (const std::string scatter = scatterRow(texts, d.errorScale); !scatter.empty())
        rows.push_back(say(" Doblete:") + scatter);
    // A `room` of 3 leaves the heading and the two wavelengths; a `room` of 0 adds nothing.
    for (std::size_t k = 0; k < rows.size() && k < room; ++k) results.row(rows[k]);
}

// The journal's words of the doublet fit.
std::string doubletNote(const science::DoubletFit& d) {
    // The note is in English whatever the screen's language, unlike the rows of addDoubletRows,
    // which go through translate.
    std::string note = "K alpha of order " + std::to_string(d.order) +
                       " as two Gaussians of one width " + core::roundTripText(d.width) +
                       " deg on a straight background over " + core::roundTripText(d.from) +
                       " to " + core::roundTripText(d.to) + " deg (" + std::to_string(d.points) +
                       " points); separation " +
                       (d.separationFree ? "free" : "held at the tabulated one") + ", table " +
                       core::roundTripText(d.tabulatedSeparation()) + " pm";
    if (const std::string scatter = scatterNote(d.errorScale); !scatter.empty())
        note += "; " + scatter;
    return note + "; " + weightingNote(d.timed);
}

}  // namespace

// The report's part of Líneas: the spectrum with the lines marked, the
// joint fit, and each line beside the tables.
void addLinesReport(const core::ProgramState& st, const science::LineAnalysis& a, bool fitted,
                    Results& results) {
    results.experiment = "Líneas del espectro";
    results.graphFigure = false;
    // One mark for each assigned peak, so a line seen in two orders is marked twice, each time
    // with its own order.
    std::vector<MarkedLine> marks;
    for (const science::AssignedLine& l : a.lines)
        marks.push_back({l.lambda, l.order, science::lineNameText(l.line)});
    results.figures.push_back(lineSpectrumFigure(st, marks));
    // These names are paired with a.fit.values by position, so they must follow the order of the
    // fit's parameters: the offset first when it was fitted, then either 2d or one wavelength for
    // each fitted line.
    std::vector<std::pair<std::string, std::string>> names;
    if (fitted) {
        names = {{"δ", "°"}, {"2d", "pm"}};
    } else {
        if (a.offsetFitted) names.push_back({"δ", "°"});
        for (const science::FittedLine& f : a.fitted)
            names.push_back({std::string("λ ") + science::lineNameText(f.line), "pm"});
    }
    // A fit whose number of values differs from the number of names is left out of the report,
    // since its values could not be labelled. With the offset and two wavelengths fitted there are
    // three names, and the fit must hold three values.
    if (a.fit.ok() && a.fit.values.size() == names.size())
        results.fits.push_back(
            reportFit(a.fit, "Centros de las líneas", "n λ = 2d sin(θ - δ)", names, a.errorScale));
    // Each assigned peak is compared with the tables by itself, before any joining of orders; the
    // "n=" in the label tells the orders of one line apart.
    for (const science::AssignedLine& l : a.lines)
        results.comparisons.push_back(
            {std::string("λ ") + science::lineNameText(l.line) + " n=" + std::to_string(l.order),
             "pm", l.lambda, l.sigma, l.tabulated, tableSource()});
}

// Runs the whole set-up analysis and keeps its line part; what lineSetupOf found out about the
// anode and the origin of 2d is dropped.
science::LineAnalysis linesOf(const core::ProgramState& st, science::LineFitMode mode) {
    return lineSetupOf(st, mode).lines;
}

// Asks for the mode, analyses the spectrum, fills one Results with box rows, journal records and
// report parts, then shows the box and the graph. The two early returns, for an anode without
// tabulated K lines and for a spectrum where none were found, show a message and leave the menu
// open.
toolkit::MenuOutcome analyseLineSpectrum(core::ProgramState& st, toolkit::Ui& ui) {
    // Tested before the question, so that nobody is asked to choose a mode when the tables have no
    // lines to assign.
    if (!science::anodeLines(science::elementNumber(st.reference.anode))) {
        toolkit::showMessage(ui, vga::cp("  Las tablas no dan las líneas K del ánodo. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    const bool fitTwoD = askFitTwoD(ui);
    const science::LineSetup setup =
        lineSetupOf(st, fitTwoD ? science::LineFitMode::TwoD : science::LineFitMode::Wavelengths);
    // A reference into `setup`, which has to live as long as `a` is used.
    const science::LineAnalysis& a = setup.lines;
    if (!a.ok) {
        toolkit::showMessage(ui, vga::cp("  No se han encontrado las líneas K del ánodo (" +
                                         setup.anode + ") en el espectro no atenuado. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    // The menu goes once the analysis has succeeded; the failures above return to it while it
    // still stands.
    toolkit::takeMenuOff(ui);
    Results results;
    const core::Spectrum& s = st.unattenuated;
    // The results cover the whole spectrum, from its first point at index 1 to its last at index
    // `count`.
    results.stretch = {core::FROM_UNATTENUATED, "angle", s.angle[1],
                       s.angle[static_cast<std::size_t>(s.count)]};
    // 2d fitted: asked for, or because the lines do not fit the crystal.
    const bool fitted = setup.twoDFrom == science::SetupSource::Fitted;
    // A fitted 2d is a measurement and is shown with its sigma; a 2d taken as known is shown with
    // two decimals and no sigma.
    if (fitted) {
        results.row(" Anodo " + setup.anode +
                    ", 2d ajustado = " + valueWithSigma(a.twoD, a.sigmaTwoD) + " pm");
    } else {
        results.row(" Anodo " + setup.anode + ", 2d = " + formatted("%.2f", a.twoD) + " pm");
    }
    results.row(" n  línea    ángulo(º)   lambda(pm)        tablas(pm)");
    // This limit concerns the box alone; the loop that writes the line_lambda records further down
    // goes through all the lines.
    constexpr std::size_t kMostRows = 12;
    for (std::size_t k = 0; k < a.lines.size() && k < kMostRows; ++k) {
        const science::AssignedLine& l = a.lines[k];
        results.row(" " + std::to_string(l.order) + "  " + screenName(l.line) + "  " +
                    formatted("%8.3f", l.peak.centre) + "   " + valueWithSigma(l.lambda, l.sigma) +
                    "   " + formatted("%8.3f", l.tabulated));
    }
    // These are the wavelengths from the joint fit over the orders, whereas the rows above give
    // one value for each peak.
    for (const science::FittedLine& f : a.fitted) {
        results.row(" " + screenName(f.line) + " (ajuste): " + valueWithSigma(f.lambda, f.sigma) +
                    " pm");
    }
    if (a.offsetFitted) {
        results.row(" Desplazamiento: " + valueWithSigma(a.offset, a.sigmaOffset) + " º");
    } else {
        // With each line in a single order, a shift of δ in n λ = 2d sin(θ - δ) can be absorbed by
        // a free λ, so the offset stays at 0 and the row gives the reason.
        results.row(" Desplazamiento: 0 (ninguna línea en dos órdenes)");
    }
    // The box holds 22 rows below row 7.
    constexpr std::size_t kBoxRows = 22;
    // The set-up's rows are gathered apart and then appended, so the room passed on is counted
    // from the rows already present. With 9 rows in `results` there is room for 13. The comparison
    // before the subtraction keeps the unsigned difference from wrapping when the box is full.
    Results extra;
    addSetupRows(ui.texts, setup, !a.offsetFitted,
                 kBoxRows > results.rows.size() ? kBoxRows - results.rows.size() : 0, extra);
    // Just the rows are taken over; anything else in `extra` ends with the function.
    results.rows.insert(results.rows.end(), extra.rows.begin(), extra.rows.end());
    // The doublet comes last and gets the room the set-up's rows have left. It is fitted even if
    // no room remains, because the journal records it all the same.
    const std::optional<science::DoubletFit> doublet = doubletOf(st, setup);
    if (doublet)
        addDoubletRows(ui.texts, *doublet,
                       kBoxRows > results.rows.size() ? kBoxRows - results.rows.size() : 0,
                       results);
    // The shared note of the joint results: the fitted wavelengths, the offset and 2d all depend
    // on the same lines, anode and 2d.
    std::string how = std::to_string(a.lines.size()) + " lines, anode " + setup.anode + ", 2d " +
                      core::roundTripText(a.twoD) + " pm" + (fitted ? " (fitted)" : "");
    if (const std::string scatter = scatterNote(a.errorScale); !scatter.empty())
        how += ", " + scatter;
    how += "; " + setupNote(setup);
    for (const science::AssignedLine& l : a.lines) {
        results.record({"line_lambda", l.lambda, l.sigma, "pm",
                        "order " + std::to_string(l.order) + " " + science::lineNameText(l.line) +
                            ", 2d sin(angle - offset) / n at " +
                            core::roundTripText(l.peak.centre) + " deg; table " +
                            core::roundTripText(l.tabulated) + " pm; " + setupNote(setup)});
    }
    for (const science::FittedLine& f : a.fitted) {
        results.record({"line_lambda_fit", f.lambda, f.sigma, "pm",
                        std::string(science::lineNameText(f.line)) + " in " +
                            std::to_string(f.peaks) + " orders, fitted with the offset; table " +
                            core::roundTripText(f.tabulated) + " pm; " + how});
    }
    // An offset or a 2d that was not fitted is not recorded as a result; the value of 2d in force
    // still appears in `how`.
    if (a.offsetFitted) results.record({"angle_offset", a.offset, a.sigmaOffset, "deg", how});
    if (fitted) results.record({"two_d", a.twoD, a.sigmaTwoD, "pm", how});
    if (doublet) {
        const science::DoubletFit& d = *doublet;
        const std::string note = doubletNote(d) + "; " + setupNote(setup);
        results.record({"line_lambda_doublet", d.lambda1, d.sigma1, "pm",
                        "order " + std::to_string(d.order) + " Ka1; table " +
                            core::roundTripText(d.tabulated1) + " pm; " + note});
        results.record({"line_lambda_doublet", d.lambda2, d.sigma2, "pm",
                        "order " + std::to_string(d.order) + " Ka2; table " +
                            core::roundTripText(d.tabulated2) + " pm; " + note});
        results.record({"kalpha_ratio", d.ratio, d.sigmaRatio, "", "Ka2 / Ka1; " + note});
        results.record(
            {"kalpha_separation", d.separation, d.sigmaSeparation, "pm", "Ka2 - Ka1; " + note});
    }
    // The report parts must be in `results` before showResults receives it.
    addLinesReport(st, a, fitted, results);
    showResults(st, ui, results);
    // The area is filled with colour 0 first, so that nothing of the box remains under the redrawn
    // graph.
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
