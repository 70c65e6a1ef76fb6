// Líneas: the anode's lines in every order of the unattenuated spectrum,
// their wavelengths fitted jointly with the goniometer's angle offset, or
// 2d of an unknown crystal from the tabulated lines.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "analysis/line_rows.h"
#include "analysis/results.h"
#include "core/journal.h"
#include "graphs/graph_window.h"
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
    return "";
}

// The 2d-fit question: true for S.
bool askFitTwoD(toolkit::Ui& ui) {
    vga::Screen& s = ui.screen;
    const std::string question =
        toolkit::say(ui.texts, " ¿Ajustar 2d de un cristal desconocido? (S/N) ");
    const toolkit::SaveRect r =
        toolkit::frameSaveRect(15, 22, static_cast<int>(question.size()) + 2, 1, 7);
    vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    toolkit::drawLabelBox(s, question, 15, 23, 4, 12, 1, 14, 7);
    toolkit::drawHelpLine(
        s, toolkit::say(
               ui.texts,
               "S: 2d con las líneas de tablas; otra tecla: lambdas y desplazamiento angular."));
    const std::string key = ui.waitKey();
    toolkit::restoreAndRelease(s, under);
    return toolkit::isYes(question, key);
}

}  // namespace

science::LineAnalysis linesOf(const core::ProgramState& st, science::LineFitMode mode) {
    return lineSetupOf(st, mode).lines;
}

toolkit::MenuOutcome analyseLineSpectrum(core::ProgramState& st, toolkit::Ui& ui) {
    if (!science::anodeLines(science::elementNumber(st.reference.anode))) {
        toolkit::showMessage(ui, vga::cp("  Las tablas no dan las líneas K del ánodo. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    const bool fitTwoD = askFitTwoD(ui);
    const science::LineSetup setup =
        lineSetupOf(st, fitTwoD ? science::LineFitMode::TwoD : science::LineFitMode::Wavelengths);
    const science::LineAnalysis& a = setup.lines;
    if (!a.ok) {
        toolkit::showMessage(ui, vga::cp("  No se han encontrado las líneas K del ánodo (" +
                                         setup.anode + ") en el espectro no atenuado. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    toolkit::takeMenuOff(ui);
    Results results;
    const core::Spectrum& s = st.unattenuated;
    results.stretch = {core::FROM_UNATTENUATED, "angle", s.angle[1],
                       s.angle[static_cast<std::size_t>(s.count)]};
    // 2d fitted: asked for, or because the lines do not fit the crystal.
    const bool fitted = setup.twoDFrom == science::SetupSource::Fitted;
    if (fitted) {
        results.row(" Anodo " + setup.anode +
                    ", 2d ajustado = " + valueWithSigma(a.twoD, a.sigmaTwoD) + " pm");
    } else {
        results.row(" Anodo " + setup.anode + ", 2d = " + formatted("%.2f", a.twoD) + " pm");
    }
    results.row(" n  línea    ángulo(º)   lambda(pm)        tablas(pm)");
    constexpr std::size_t kMostRows = 12;
    for (std::size_t k = 0; k < a.lines.size() && k < kMostRows; ++k) {
        const science::AssignedLine& l = a.lines[k];
        results.row(" " + std::to_string(l.order) + "  " + screenName(l.line) + "  " +
                    formatted("%8.3f", l.peak.centre) + "   " + valueWithSigma(l.lambda, l.sigma) +
                    "   " + formatted("%8.3f", l.tabulated));
    }
    for (const science::FittedLine& f : a.fitted) {
        results.row(" " + screenName(f.line) + " (ajuste): " + valueWithSigma(f.lambda, f.sigma) +
                    " pm");
    }
    if (a.offsetFitted) {
        results.row(" Desplazamiento: " + valueWithSigma(a.offset, a.sigmaOffset) + " º");
    } else {
        results.row(" Desplazamiento: 0 (ninguna línea en dos órdenes)");
    }
    // The box holds 22 rows below row 7.
    constexpr std::size_t kBoxRows = 22;
    Results extra;
    addSetupRows(ui.texts, setup, !a.offsetFitted,
                 kBoxRows > results.rows.size() ? kBoxRows - results.rows.size() : 0, extra);
    results.rows.insert(results.rows.end(), extra.rows.begin(), extra.rows.end());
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
    if (a.offsetFitted) results.record({"angle_offset", a.offset, a.sigmaOffset, "deg", how});
    if (fitted) results.record({"two_d", a.twoD, a.sigmaTwoD, "pm", how});
    showResults(st, ui, results);
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
