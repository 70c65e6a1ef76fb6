// Espesor: the foil thickness from the measured transmission and the
// absorber's tabulated attenuation over a chosen stretch.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/reference_rows.h"
#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "science/calibration.h"
#include "science/fits.h"
#include "science/reference_data.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

// The unattenuated spectrum's voltage wins when both spectra carry one. NaN stands for an unknown
// voltage; the callers test the limit they derive from it for finiteness and drop their warning
// otherwise.
double tubeVoltage(const core::ProgramState& st) {
    if (st.unattenuated.loaded == 1 && core::hasValue(st.unattenuated.tubeVoltage))
        return st.unattenuated.tubeVoltage;
    if (st.attenuated.loaded == 1 && core::hasValue(st.attenuated.tubeVoltage))
        return st.attenuated.tubeVoltage;
    return std::numeric_limits<double>::quiet_NaN();
}

// Bragg reflection passes lambda/2 in second order at the angle of lambda, and the tube emits
// nothing below lambda min, so the second order can appear from 2·lambda min upwards. At 35 kV
// lambda min is about 35.4 pm and the limit 70.8: a stretch from 60 to 80 pm warns, one from 50 to
// 70 does not. The ends may come in either order.
std::string secondOrderWarning(const core::ProgramState& st, double lambdaFrom, double lambdaTo) {
    const double limit = 2 * science::lambdaMinForVoltage(tubeVoltage(st));
    if (!std::isfinite(limit) || !(std::fmax(lambdaFrom, lambdaTo) > limit)) return "";
    return vga::cp(" Aviso: pasa de 2·lambda min = " + formatted("%.1f", limit) +
                   " pm: el 2º orden sube T.");
}

namespace {

// The largest thickness Parámetros G accepts, cm.
constexpr float kThicknessHigh = 10;

// Rounds to a fixed number of decimals, so 0.0456 with 3 gives "0.046". snprintf cuts a text
// longer than the buffer instead of running past it.
std::string fixedText(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

// Compares the shorter end with lambda min, whichever end is passed first; a stretch that starts
// exactly at the limit gives no warning. The result pairs the line for the screen, converted by
// vga::cp, with a plain English sentence.
std::optional<StretchWarning> belowLimitWarning(const core::ProgramState& st, double lambdaFrom,
                                                double lambdaTo) {
    const double limit = science::lambdaMinForVoltage(tubeVoltage(st));
    if (!std::isfinite(limit) || !(std::fmin(lambdaFrom, lambdaTo) < limit)) return std::nullopt;
    return StretchWarning{
        vga::cp(" Aviso: empieza bajo lambda min = " + fixedText(limit, 1) + " pm: solo fondo."),
        "warning: the stretch starts below lambda min = " + fixedText(limit, 1) +
            " pm, where T is background over background"};
}

std::optional<StretchWarning> lowTransmissionWarning(std::span<const double> T) {
    // Starting from infinity makes an empty stretch, or one without a finite T, fail the test
    // below and give no warning. For T of 0.4, 0.25 and 0.08 the least is 0.08, shown as 0.080.
    double least = HUGE_VAL;
    for (double t : T)
        if (std::isfinite(t)) least = std::fmin(least, t);
    if (!(least < 0.1)) return std::nullopt;
    return StretchWarning{
        vga::cp(" Aviso: T baja a " + fixedText(least, 3) + " (< 0.1): poco fiable."),
        "warning: T down to " + fixedText(least, 3) +
            " in the stretch, below 0.1, where background, dead time and noise outweigh "
            "the attenuation"};
}

// Gives one warning for each tabulated edge strictly inside the stretch, over the elements of a
// compound too. For zirconium, whose K edge lies near 68.9 pm, a stretch from 60 to 80 pm reports
// it and one from 70 to 80 pm does not. An absorber that is empty or cannot be parsed gives an
// empty list.
std::vector<StretchWarning> edgeWarnings(const core::ProgramState& st, double lambdaFrom,
                                         double lambdaTo) {
    std::vector<StretchWarning> out;
    if (st.reference.absorber.empty()) return out;
    const science::AbsorberParse parsed = science::parseAbsorber(st.reference.absorber);
    if (!parsed.absorber) return out;
    const double lo = std::fmin(lambdaFrom, lambdaTo), hi = std::fmax(lambdaFrom, lambdaTo);
    for (int Z : parsed.absorber->elements) {
        const std::string symbol = science::elementSymbol(Z);
        for (const science::Edge& e : science::absorptionEdges(Z)) {
            if (!(lo < e.lambda && e.lambda < hi)) continue;
            out.push_back({vga::cp(" Aviso: cruza el borde " + std::string(e.shell) + " " + symbol +
                                   ", " + fixedText(e.lambda, 2) + " pm: µ salta."),
                           "warning: the stretch crosses the " + symbol + " " + e.shell +
                               " edge of the tables at " + fixedText(e.lambda, 2) + " pm"});
        }
    }
    return out;
}

// Turns each point into T, its sigma and the tabulated mu, and leaves the fit of -ln T = mu d to
// fitThickness. Without a parsed absorber or a density the result comes back as constructed, with
// no mu values, so the caller has to test d before using it.
ThicknessResult thicknessOver(const core::ProgramState& st, std::span<const float> lambda,
                              std::span<const float> T, std::span<const double> sigmaT) {
    ThicknessResult r;
    const science::AbsorberParse parsed = science::parseAbsorber(st.reference.absorber);
    if (!parsed.absorber || !core::hasValue(st.reference.density)) return r;
    std::vector<science::ThicknessPoint> points;
    // The shorter of lambda and T sets the number of points. The sigmas may be fewer or absent; a
    // point without one gets kNoFitValue.
    for (std::size_t i = 0; i < lambda.size() && i < T.size(); ++i) {
        const double mu =
            science::linearAttenuation(*parsed.absorber, st.reference.density, lambda[i]);
        const double sigma = i < sigmaT.size() ? sigmaT[i] : science::kNoFitValue;
        points.push_back({T[i], sigma, mu});
        // Stored even when it is not finite, so that mu[i] stays the value for lambda[i]; the
        // fitted curve drawn later relies on that pairing.
        r.mu.push_back(mu);
    }
    r.fit = science::fitThickness(points);
    return r;
}

// Lets the user mark a stretch of the transmission curve, fits d over it and builds the rows, the
// record, the overlay and the report from that one fit. Leaving the selection without a choice
// skips all of this and just ends the command.
toolkit::MenuOutcome fitFoilThickness(core::ProgramState& st, toolkit::Ui& ui) {
    // The selection is made on the transmission graph, so another graph is replaced first; if it
    // is already the current one, no redraw is asked for here.
    if (st.graphState != core::GRAPH_TRANSMISSION) {
        st.graphState = core::GRAPH_TRANSMISSION;
        showNewGraph(st, ui);
    }
    const SelectionTexts texts{
        " Seleccionar la región para el espesor con (Ctrl) + flechas.", 10,
        "Delimitar la región para el espesor con (Ctrl) + flechas y pulsar Return"};
    int a = 1, b = 1;
    PointList work;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildTransmissionList, work, a, b) ==
        Selection::Chosen) {
        std::vector<float> lambda, T;
        std::vector<double> sigmaT;
        // Both ends of the selection belong to the stretch. The three vectors are filled in step
        // and start at 0, while a and b index the selection's own list.
        for (int i = a; i <= b; ++i) {
            lambda.push_back(work.x[static_cast<std::size_t>(i)]);
            T.push_back(work.y[static_cast<std::size_t>(i)]);
            sigmaT.push_back(work.dy[static_cast<std::size_t>(i)]);
        }
        const double from = work.x[static_cast<std::size_t>(a)];
        const double to = work.x[static_cast<std::size_t>(b)];
        const ThicknessResult r = thicknessOver(st, lambda, T, sigmaT);
        const science::ThicknessFit& f = r.fit;
        Results results;
        results.stretch = stretchOf(st, st.curves.transmission.from, from, to, false);
        std::vector<std::string>& rows = results.rows;
        rows.push_back(vga::cp(" Absorbente " + st.reference.absorber + ", " +
                               formatted("%.4g", st.reference.density) + " g/cm3"));
        // The sigma scaled by sqrt(chi2/ndf) when the scatter exceeds it.
        const double scale = f.report.errorScale();
        // d and its sigma are in cm and are shown in µm, hence the factor 1e4: 0.0025 cm becomes
        // 25 µm. A d that is not finite means the fit gave no value, and a row says so instead.
        if (std::isfinite(f.d)) {
            rows.push_back(
                vga::cp(" d: " + valueWithSigma(f.d * 1e4, f.sigma * scale * 1e4) + " µm"));
        } else {
            rows.push_back(vga::cp(" d: sin valor (ningún punto con 0 < T < 1)"));
        }
        // chi²/ndf is added for a weighted fit with a finite value; an unweighted fit shows the
        // number of points alone.
        rows.push_back(vga::cp(" puntos: " + std::to_string(f.used) +
                               (f.weighted && std::isfinite(f.chi2PerNdf)
                                    ? formatted(", chi²/ndf: %.2f", f.chi2PerNdf)
                                    : "")));
        if (const std::string s = scatterRow(ui.texts, scale); !s.empty())
            rows.push_back(vga::cp(s));
        const std::vector<double> Ts(T.begin(), T.end());
        // The logarithm of T does not exist at 0 or below, so these points are counted to tell the
        // user why fewer were used. NaN fails the comparison and is not counted.
        const int nonPositive =
            static_cast<int>(std::count_if(Ts.begin(), Ts.end(), [](double t) { return t <= 0; }));
        if (nonPositive > 0)
            results.row(" Puntos con T <= 0, fuera del ajuste: " + std::to_string(nonPositive));
        addStretchWarnings(st, results, from, to, Ts, true);
        // A record is made just when there is a number to record; its note holds what is needed to
        // repeat the fit, with the density and chi2 written by roundTripText rather than rounded
        // as on screen.
        if (std::isfinite(f.d)) {
            std::string note = "-ln T = mu d with mu of the tables for " + st.reference.absorber +
                               ", density " + core::roundTripText(st.reference.density) +
                               " g/cm3; " + std::to_string(f.used) + " points, ";
            note += f.weighted ? "weighted, chi2/ndf " + core::roundTripText(f.chi2PerNdf)
                               : "unweighted, sigma from the scatter";
            if (nonPositive > 0)
                note += "; " + std::to_string(nonPositive) + " points with T <= 0 left out";
            if (const std::string s = scatterNote(scale); !s.empty()) note += "; " + s;
            results.record({"thickness", f.d * 1e4, f.sigma * scale * 1e4, "µm", note});
        }
        results.experiment = "Espesor del absorbente";
        results.overlayFrom = from;
        results.overlayTo = to;
        if (std::isfinite(f.d)) {
            results.fits.push_back(reportFit(
                f.report, "Espesor por las tablas",
                "-ln T = µ(λ) d, µ = ρ (µ/ρ)(λ) " + st.reference.absorber, {{"d", "cm"}}, scale));
            // T = exp(-mu d) at each point of the stretch.
            core::ReportSeries curve{"", core::SeriesStyle::Fit, {}};
            // Points whose mu is not finite are left out of the drawn curve. The sort puts the
            // rest in ascending wavelength whatever order the selection had, since a line is drawn
            // through them.
            for (std::size_t i = 0; i < lambda.size() && i < r.mu.size(); ++i)
                if (std::isfinite(r.mu[i]))
                    curve.points.push_back({lambda[i], std::exp(-r.mu[i] * f.d)});
            std::sort(
                curve.points.begin(), curve.points.end(),
                [](const core::ReportPoint& p, const core::ReportPoint& q) { return p.x < q.x; });
            results.overlay.push_back(std::move(curve));
            results.residuals = true;
        }
        // The offer to take d as Parámetros G, to 0.1 µm, in G's range.
        float G = 0;
        // Rounding at 1e-5 cm gives steps of 0.1 µm: 0.0025347 cm becomes 253 steps, so G is
        // 0.00253 cm. The order of the tests matters, because G holds the value only after
        // roundToSingle has run. A d below 0.05 µm rounds to 0 and is not offered.
        if (std::isfinite(f.d) && core::roundToSingle(std::round(f.d * 1e5) / 1e5, G) && G > 0 &&
            G <= kThicknessHigh) {
            const std::string question = toolkit::say(ui.texts, " ¿Tomar G = ") +
                                         core::roundTripText(G) +
                                         toolkit::say(ui.texts, " cm como grosor? (S/N) ");
            const std::string help = toolkit::say(
                ui.texts, "S: tomar este valor como grosor; otra tecla: dejar G como está.");
            if (showResultsAndAsk(st, ui, results, question, help)) takeThickness(st, G);
        } else {
            showResults(st, ui, results);
        }
    }
    return endCommand(st, ui);
}

// The thickness counts as entered even if the number does not change, so the flag is set before
// the comparison. With an equal value the graphs computed from it still hold and are kept;
// otherwise the new value is stored first and the graphs that depend on this parameter are
// invalidated.
void takeThickness(core::ProgramState& st, float G) {
    st.params.thicknessEntered = true;
    if (G == st.params.absorberThickness) return;
    st.params.absorberThickness = G;
    core::invalidateGraphs(st, &core::AnalysisParams::absorberThickness);
}

}  // namespace analysis
