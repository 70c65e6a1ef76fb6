// Tiempo muerto: the counter's dead time from the transmission at the
// anode's K lines, where the rate without the foil is highest, against the
// absorber's tabulated transmission across them; and the offer to take F =
// e^tau as Parámetros F.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/region.h"
#include "analysis/results.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "core/report.h"
#include "graphs/graph_window.h"
#include "science/least_squares.h"
#include "science/reference_data.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// The half width of a line's window, in line widths (the Gaussian sigma
// Calibrar fits): the line and enough of the continuum on either side.
constexpr double kWindowWidths = 4;
// The range Parámetros F is offered in: no dead time up to a millisecond.
constexpr float kFLow = 1, kFHigh = 1.001f;

std::string lineName(const toolkit::Texts* texts, const std::string& name) {
    std::string t = toolkit::translate(texts, name == "Ka" ? "K alfa" : "K beta");
    while (!t.empty() && t.back() == ' ') t.pop_back();  // the column's padding
    return t;
}

}  // namespace

DeadTimeResult deadTimeOf(const core::ProgramState& st) {
    DeadTimeResult r;
    r.lines = calibrate(st);
    const science::AbsorberParse parsed = science::parseAbsorber(st.reference.absorber);
    if (!r.lines.anodeKnown || !parsed.absorber || !core::hasValue(st.reference.density)) return r;
    // Each line on the transmission's wavelengths: the unattenuated
    // spectrum's wavelength at its centre, less the zero error.
    const double scale = r.lines.scale;
    for (const science::AssignedLine& f : r.lines.lines.lines) {
        DeadTimeResult::Window w;
        w.order = f.order;
        w.name = science::lineNameText(f.line);
        w.centre = scale * std::sin(f.peak.centre * kDeg) - st.params.zeroError;
        w.half = kWindowWidths * scale * std::cos(f.peak.centre * kDeg) * f.peak.width * kDeg;
        r.windows.push_back(w);
        if (std::find(r.orders.begin(), r.orders.end(), w.order) == r.orders.end())
            r.orders.push_back(w.order);
    }
    std::sort(r.orders.begin(), r.orders.end());
    // Every point in the window of the line it lies nearest.
    std::vector<science::DeadTimePoint> points;
    for (const TransmissionRates& p : transmissionRates(st)) {
        int best = -1;
        double nearest = HUGE_VAL;
        for (std::size_t k = 0; k < r.windows.size(); ++k) {
            const double off = std::fabs(p.lambda - r.windows[k].centre) / r.windows[k].half;
            if (off <= 1 && off < nearest) {
                nearest = off;
                best = static_cast<int>(k);
            }
        }
        if (best < 0) continue;
        DeadTimeResult::Window& w = r.windows[static_cast<std::size_t>(best)];
        ++w.points;
        science::DeadTimePoint q;
        q.r = p.r;
        q.sigmaR = p.sigmaR;
        q.unattenuated = p.unattenuated;
        q.sigmaUnatt = p.sigmaUnatt;
        q.mu = science::linearAttenuation(*parsed.absorber, st.reference.density,
                                          p.lambda / static_cast<double>(w.order));
        q.group = static_cast<int>(std::find(r.orders.begin(), r.orders.end(), w.order) -
                                   r.orders.begin());
        points.push_back(q);
    }
    r.fit = science::fitDeadTime(points, st.params.backgroundUnatt, st.params.backgroundAtt);
    if (r.fit.status == science::FitStatus::Ok) r.F = std::exp(r.fit.tau);
    r.points = std::move(points);
    return r;
}

namespace {

// The foil's thickness seen in an order as the fit names it: "d" with the
// order as a subscript digit (d₁, d₂; U+2080 + order), "d(12)" beyond 9.
std::string thicknessName(int order) {
    if (order < 0 || order > 9) return "d(" + std::to_string(order) + ")";
    return std::string("d\xE2\x82") + static_cast<char>(0x80 + order);
}

// The report's part: the rate through the foil against the rate it would
// pass without dead time, n = f2 + exp(-mu d)(n(R) - f1) with the fitted d
// of its group and the unattenuated rate corrected, n(R) = R / (1 - tau R), the fitted m = n / (1 +
// tau n) and the line m = n beside it; the fit's parameters.
void addDeadTimeReport(const core::ProgramState& st, const DeadTimeResult& r, Results& results) {
    const science::DeadTimeFit& f = r.fit;
    const double f1 = st.params.backgroundUnatt, f2 = st.params.backgroundAtt;
    results.experiment = "Tiempo muerto";
    core::ReportFigure fig;
    fig.title = "Tiempo muerto";
    fig.xLabel = "n sin tiempo muerto (1/s)";
    fig.yLabel = "m medida (1/s)";
    core::ReportSeries data{"", core::SeriesStyle::Data, {}};
    for (const science::DeadTimePoint& p : r.points) {
        const auto g = static_cast<std::size_t>(p.group);
        if (g >= f.d.size() || !(p.mu > 0)) continue;
        // The unattenuated rate corrected, n(R) = R / (1 - tau R), as the fit has it.
        const double nR = p.unattenuated / (1 - f.tau * p.unattenuated);
        const double n = f2 + std::exp(-p.mu * f.d[g]) * (nR - f1);
        data.points.push_back({n, p.r, p.sigmaR > 0 ? p.sigmaR : std::nan("")});
    }
    if (data.points.empty()) return;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const core::ReportPoint& p : data.points) {
        low = std::fmin(low, p.x);
        high = std::fmax(high, p.x);
    }
    core::ReportSeries model{"m = n / (1 + τ n)", core::SeriesStyle::Fit, {}};
    core::ReportSeries none{"m = n", core::SeriesStyle::Tabulated, {}};
    constexpr int kSteps = 100;
    for (int i = 0; i <= kSteps; ++i) {
        const double n = low + (high - low) * i / kSteps;
        model.points.push_back({n, n / (1 + f.tau * n)});
    }
    none.points = {{low, low}, {high, high}};
    fig.residuals = core::residualsAgainst(data.points, model.points, std::nan(""), std::nan(""));
    fig.series = {std::move(data), std::move(model), std::move(none)};
    results.figures.push_back(std::move(fig));

    core::ReportFit fit;
    fit.title = "Tiempo muerto no paralizable";
    fit.model = "m = n / (1 + τ n), n = f2 + e^(−µ d) (R / (1 − τ R) − f1)";
    fit.parameters.push_back({"τ", "µs", f.tau * 1e6, f.sigma * 1e6});
    for (std::size_t k = 0; k < r.orders.size() && k < f.d.size(); ++k)
        fit.parameters.push_back(
            {thicknessName(r.orders[k]), "µm", f.d[k] * 1e4, f.sigmaD[k] * 1e4});
    fit.chi2 = f.chi2;
    fit.ndf = f.ndf;
    fit.points = f.points;
    fit.weighted = f.weighted;
    if (f.weighted) fit.pValue = science::chiSquarePValue(f.chi2, f.ndf);
    fit.scale = f.scaled ? std::sqrt(f.chi2PerNdf) : 1;
    results.fits.push_back(std::move(fit));
}

}  // namespace

toolkit::MenuOutcome measureDeadTime(core::ProgramState& st, toolkit::Ui& ui) {
    const auto say = [&ui](const char* utf8) { return toolkit::say(ui.texts, utf8); };
    const DeadTimeResult r = deadTimeOf(st);
    if (!r.lines.anodeKnown) {
        toolkit::showMessage(ui, vga::cp("  Las tablas no dan las líneas K del ánodo. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    if (r.lines.lines.lines.empty()) {
        toolkit::showMessage(ui, say("  No se han encontrado las líneas K del ánodo (") +
                                     vga::cp(st.reference.anode) +
                                     say(") en el espectro no atenuado. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    if (r.fit.status != science::FitStatus::Ok) {
        toolkit::showMessage(
            ui,
            vga::cp("  El ajuste del tiempo muerto no converge (pocos puntos en las líneas). "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    const science::DeadTimeFit& f = r.fit;
    const std::int16_t shownBefore = st.graphState;
    toolkit::takeMenuOff(ui);

    Results results;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const DeadTimeResult::Window& w : r.windows) {
        low = std::fmin(low, w.centre - w.half);
        high = std::fmax(high, w.centre + w.half);
    }
    results.stretch = stretchOf(st, core::FROM_BOTH, low, high, false);
    std::vector<std::string>& rows = results.rows;
    rows.push_back(vga::cp(" Absorbente " + st.reference.absorber + ", " +
                           formatted("%.4g", st.reference.density) + " g/cm3") +
                   say("; ánodo ") + vga::cp(st.reference.anode));
    std::string lines, linesNote;
    for (const DeadTimeResult::Window& w : r.windows) {
        lines += (lines.empty() ? " " : ", ") + std::to_string(w.order) + " " +
                 lineName(ui.texts, w.name);
        linesNote += (linesNote.empty() ? "" : ", ") + std::string("order ") +
                     std::to_string(w.order) + " " + w.name + " (" + std::to_string(w.points) +
                     " points)";
    }
    rows.push_back(say(" Líneas:") + vga::cp(lines + "; " + std::to_string(f.points)) +
                   say(" puntos"));
    rows.push_back(vga::cp(" tau = " + valueWithSigma(f.tau * 1e6, f.sigma * 1e6) + " µs") +
                   say(" (no paralizable)"));
    if (!f.weighted)
        rows.push_back(vga::cp(" Sin pesos: sigmas de la dispersión"));
    else if (f.scaled)
        rows.push_back(vga::cp(" chi²/ndf = " + formatted("%.2f", f.chi2PerNdf)) +
                       say(": sigma por ") + vga::cp(formatted("%.2f", std::sqrt(f.chi2PerNdf))));
    else
        rows.push_back(vga::cp(" chi²/ndf = " + formatted("%.2f", f.chi2PerNdf)));
    float F = 0;
    const bool fits = core::roundToSingle(r.F, F) && F >= kFLow && F <= kFHigh;
    rows.push_back(
        vga::cp(" F = e^tau = " + (fits ? core::roundTripText(F) : formatted("%.7f", r.F))));
    for (std::size_t k = 0; k < r.orders.size(); ++k)
        rows.push_back(say(" d (orden ") +
                       vga::cp(std::to_string(r.orders[k]) +
                               "): " + valueWithSigma(f.d[k] * 1e4, f.sigmaD[k] * 1e4) + " µm"));

    std::string note =
        "non-paralysable, n = m / (1 - tau m), against exp(-mu d) of the tables for " +
        st.reference.absorber + ", density " + core::roundTripText(st.reference.density) +
        " g/cm3; " + linesNote + ", within " + formatted("%.0f", kWindowWidths) + " line widths; ";
    if (!f.weighted)
        note += "unweighted, sigma from the scatter";
    else
        note += "weighted, chi2/ndf " + formatted("%.3f", f.chi2PerNdf) +
                (f.scaled ? ", sigma scaled by sqrt(chi2/ndf)" : "");
    note += "; F = exp(tau) = " + formatted("%.7f", r.F);
    for (std::size_t k = 0; k < r.orders.size(); ++k)
        note += "; d(order " + std::to_string(r.orders[k]) + ") " +
                formatted("%.2f", f.d[k] * 1e4) + " um";
    results.record({"dead_time", f.tau * 1e6, f.sigma * 1e6, "µs", note});
    // An edge of the absorber by a line makes its tabulated mu jump there.
    for (const DeadTimeResult::Window& w : r.windows)
        for (const StretchWarning& e : edgeWarnings(st, w.centre - w.half, w.centre + w.half))
            if (std::find(results.warnings.begin(), results.warnings.end(), e.note) ==
                results.warnings.end())
                results.warn(e.row, e.note);

    addDeadTimeReport(st, r, results);

    if (fits) {
        const std::string question =
            say(" ¿Tomar F = ") + core::roundTripText(F) + say(" ? (S/N) ");
        const std::string help =
            say("S: tomar este valor como constante F; otra tecla: dejar F como está.");
        if (showResultsAndAsk(st, ui, results, question, help) && F != st.params.constantF) {
            st.params.constantF = F;
            core::invalidateGraphs(st, &core::AnalysisParams::constantF);
        }
    } else {
        showResults(st, ui, results);
        toolkit::showMessage(ui, vga::cp("  F queda fuera de 1 a 1.001: no se ofrece. "));
    }
    ui.screen.fillRect(1, 51, 638, 463, 0);
    if (st.graphState != shownBefore) graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
