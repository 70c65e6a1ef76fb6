// The absorption edge: the midpoint of a chosen stretch of the transmission
// curve, with the line through its ends and a marker down from that line.
// With the absorber known, the rows below the box's own give the edge of the
// foil pair as well: the step fit on T against the angle with the zero
// offset of the unattenuated spectrum's lines (analysis/moseley_pipeline.h).
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/moseley_pipeline.h"
#include "analysis/reference_rows.h"
#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "analysis/run_errors.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "science/checked.h"
#include "science/fits.h"
#include "science/numerics.h"
#include "science/reference_data.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using science::Checked;
using science::storeSingle;

namespace {

// The edge fitted to the stretch a..b, weighted by the sigmas of T when
// they are known.
science::EdgeFitResult edgeFitOf(const PointList& work, int a, int b) {
    std::vector<float> x, y;
    std::vector<double> sigma;
    bool anySigma = false;
    for (int k = a; k <= b; ++k) {
        x.push_back(work.x[k]);
        y.push_back(work.y[k]);
        const float dy = work.dy[static_cast<std::size_t>(k)];
        sigma.push_back(dy);
        if (core::hasValue(dy) && dy > 0) anySigma = true;
    }
    if (!anySigma) sigma.clear();
    return science::fitEdge(x, y, sigma);
}

void addEdgeFitRows(Results& results, const science::EdgeFitResult& fit,
                    const toolkit::Texts* texts) {
    if (fit.status == science::FitStatus::TooFewPoints) {
        results.row(" Ajuste del borde: menos puntos que parámetros.");
        return;
    }
    if (fit.status != science::FitStatus::Ok) {
        results.row(" Ajuste del borde: no converge.");
        return;
    }
    // The sigma scaled by sqrt(chi2/ndf) when the scatter exceeds it.
    const double scale = fit.report.errorScale();
    results.row(" lambda(K) ajuste: " + valueWithSigma(fit.edge, fit.sigmaEdge * scale) + " (pm)");
    if (const std::string s = scatterRow(texts, scale); !s.empty()) results.row(s);
    std::string note = fit.weighted ? "blurred step fit, weighted" : "blurred step fit, unweighted";
    note += "; width " + core::roundTripText(fit.width) + " pm";
    if (fit.weighted) note += "; chi2/ndf " + core::roundTripText(fit.chi2PerNdf);
    if (const std::string s = scatterNote(scale); !s.empty()) note += "; " + s;
    if (fit.nonPositive > 0) {
        results.row(" Puntos con T <= 0, fuera del ajuste: " + std::to_string(fit.nonPositive));
        note += "; " + std::to_string(fit.nonPositive) + " points with T <= 0 left out";
    }
    results.record({"lambda_K_fit", fit.edge, fit.sigmaEdge * scale, "pm", note});
}

// The report's part: the step fit over the stretch, its parameters and the
// tabulated K edge beside it.
void addEdgeReport(Results& results, const science::EdgeFitResult& fit, const PointList& work,
                   int a, int b) {
    results.experiment = "Borde de absorción";
    results.overlayFrom = work.x[a];
    results.overlayTo = work.x[b];
    if (fit.status != science::FitStatus::Ok) return;
    const double scale = fit.report.errorScale();
    results.fits.push_back(reportFit(
        fit.report, "Escalón del borde",
        "T = (a0 + a1 x)(1 - Φ(x/s)) + (b0 + b1 x) Φ(x/s), x = λ - λK, s in pm",
        {{"λK", "pm"}, {"ln s", ""}, {"a0", ""}, {"a1", "1/pm"}, {"b0", ""}, {"b1", "1/pm"}},
        scale));
    // The model sampled finely over the stretch.
    core::ReportSeries curve{"", core::SeriesStyle::Fit, {}};
    const double from = work.x[a], to = work.x[b];
    constexpr int kSteps = 200;
    for (int i = 0; i <= kSteps; ++i) {
        const double l = from + (to - from) * i / kSteps;
        curve.points.push_back(
            {l, science::edgeModel(l, fit.edge, fit.width, fit.a0, fit.a1, fit.b0, fit.b1)});
    }
    results.overlay.push_back(std::move(curve));
    results.residuals = true;
    compareWithTable(results, "lambda_K_fit", "lambda_K_table", "λK", "pm");
}

// A loaded spectrum as the foil pair's fit takes it.
MoseleyScan scanOf(const core::ProgramState& st, const core::Spectrum& s) {
    MoseleyScan scan;
    for (int i = 1; i <= s.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        scan.angle.push_back(s.angle[k]);
        scan.rate.push_back(s.rate[k]);
        scan.lambda.push_back(s.lambda[k]);
    }
    scan.countingTime = core::countingTimeOf(st, s);
    return scan;
}

// The element of the absorber whose K edge lies in the scan (low..high,
// pm), the one nearest `near` when several do; 0 when the absorber is not
// set or none does.
int absorberWithEdge(const core::ProgramState& st, double low, double high, double near) {
    if (st.reference.absorber.empty()) return 0;
    const science::AbsorberParse parsed = science::parseAbsorber(st.reference.absorber);
    if (!parsed.absorber) return 0;
    int best = 0;
    double distance = 0;
    for (int Z : parsed.absorber->elements)
        for (const science::Edge& e : science::absorptionEdges(Z))
            if (std::string(e.shell) == "K" && low <= e.lambda && e.lambda <= high &&
                (best == 0 || std::fabs(e.lambda - near) < distance)) {
                best = Z;
                distance = std::fabs(e.lambda - near);
            }
    return best;
}

// The foil pair's edge below the rows of the stretch: the step fit on T
// against the angle within 1 degree of the absorber's tabulated K edge,
// with the offset of the unattenuated spectrum's lines, else the zero
// error in force.
void addFoilPairRows(const core::ProgramState& st, Results& results, double low, double high,
                     double near) {
    const int Z = absorberWithEdge(st, low, high, near);
    if (Z == 0 || st.attenuated.count < 2 || st.unattenuated.count < 2) return;
    const core::AnalysisParams& p = st.params;
    FoilPairOptions options;
    options.zeroErrorPm = p.zeroError;
    options.constantF = p.constantF;
    options.backgroundUnatt = p.backgroundUnatt;
    options.backgroundAtt = p.backgroundAtt;
    const FoilPairEdge pair = foilPairEdge(scanOf(st, st.attenuated), scanOf(st, st.unattenuated),
                                           Z, st.reference, options);
    const std::string edge = science::elementSymbol(Z) + " K";
    if (!pair.step.ok) {
        results.row(" Escalón en ángulo: (sin borde)");
        return;
    }
    const science::StepEdge& e = pair.step;
    results.row(" Escalón en ángulo: " + valueWithSigma(e.angle, e.sigma) + "° (" + edge + ")");
    results.row(" lambda(K) escalón: " +
                valueWithSigma(pair.measured.lambda, pair.measured.sigmaLambda) + " (pm)");
    std::string note = edge + " edge of the foil pair: blurred step fit on T against the angle, " +
                       "unweighted, width " + core::roundTripText(e.width) + " deg";
    if (pair.offsetFromLines) {
        results.row(" Desplazamiento de las líneas: " +
                    valueWithSigma(pair.offset, pair.sigmaOffset) + "°");
        note += "; offset " + core::roundTripText(pair.offset) + " +- " +
                core::roundTripText(pair.sigmaOffset) + " deg from the " + pair.anode +
                " lines of the unattenuated spectrum";
    } else {
        results.row(" Sin líneas en el no atenuado: error de cero en vigor");
        note += "; no lines in the unattenuated spectrum: zero error " +
                core::roundTripText(p.zeroError) + " pm";
    }
    if (const std::string sc = scatterNote(e.errorScale); !sc.empty()) note += "; " + sc;
    if (e.leftOut > 0) note += "; " + std::to_string(e.leftOut) + " points with T <= 0 left out";
    results.record({"edge_angle", e.angle, e.sigma, "°", note});
    results.record({"lambda_K_step", pair.measured.lambda, pair.measured.sigmaLambda, "pm", note});
}

// The transmissions of the points a..b of a work list.
std::vector<double> transmissionsOf(const PointList& work, int a, int b) {
    std::vector<double> T;
    for (int k = a; k <= b; ++k) T.push_back(work.y[k]);
    return T;
}

}  // namespace

toolkit::MenuOutcome evaluateAbsorptionEdge(core::ProgramState& st, toolkit::Ui& ui) {
    const SelectionTexts texts{
        " Seleccionar la región del borde de absorción con (Ctrl) + flechas.", 8,
        "Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar Return"};
    int a = 1, b = 1;
    PointList work;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildTransmissionList, work, a, b) ==
        Selection::Chosen) {
        RunErrors errors(st, ui);
        plotPoints(st, ui, segmentOf(work, a, b), 14, 0);

        float x1 = work.x[a], x2 = work.x[b], y1 = work.y[a], y2 = work.y[b];
        // The scan: the whole transmission curve.
        const core::Curve& t = st.curves.transmission;
        double low = x1, high = x2;
        for (int i = 1; i <= t.count; ++i) {
            if (!core::hasValue(t.x[i])) continue;
            low = std::fmin(low, t.x[i]);
            high = std::fmax(high, t.x[i]);
        }
        if (!absorberEdgeInScan(st, low, high)) {
            // No edge of the absorber lies in the scan: whatever the stretch
            // holds, it is not the edge asked for, and no lambda(K) is given.
            Results results;
            results.stretch = stretchOf(st, t.from, x1, x2, false);
            addTabulatedEdges(st, results, std::numeric_limits<double>::quiet_NaN(), low, high);
            results.row(" Barrido: " + formatted("%.2f - %.2f", low, high) +
                        " pm; sin lambda(K) medido.");
            addStretchWarnings(st, results, x1, x2, transmissionsOf(work, a, b), false);
            results.experiment = "Borde de absorción";
            drawResultBox(ui, results.rows, 10);
            recordAndWait(st, ui, results);
            return endCommand(st, ui);
        }
        float slope = science::kVerticalLine, intercept = science::kVerticalLine;
        errors.raise(science::lineThroughPoints(x1, x2, y1, y2, slope, intercept, 1));
        // The edge depends only on the two wavelengths; the line through the
        // ends only places the foot of the marker.
        float edge = 0, foot = 0;
        int e = storeSingle((Checked(x1) + x2) / 2, edge);
        errors.raise(e);
        if (e == 0) {
            const int footError = storeSingle(Checked(slope) * edge + intercept, foot);
            errors.raise(footError);
            if (footError == 0) {
                PointList marker;
                marker.x[1] = edge;
                marker.y[1] = foot;
                marker.x[2] = edge;
                marker.y[2] = st.limits.yMin;
                marker.count = 2;
                plotPoints(st, ui, marker, 14, 0);
            }
            const float midpoint = edge;  // the box shows it rounded
            std::string number;
            core::roundToText(edge, 7, 2, number, "d");
            toolkit::drawLabelBox(ui.screen, vga::cp(" lambda(K): ") + number + vga::cp(" (pm)"), 7,
                                  20, 3, 11, 1, 14, 7);
            Results results;
            results.stretch = stretchOf(st, st.curves.transmission.from, x1, x2, false);
            results.record({"lambda_K", midpoint, science::kNoFitValue, "pm",
                            "midpoint of the stretch", true});
            const science::EdgeFitResult fit = edgeFitOf(work, a, b);
            addEdgeFitRows(results, fit, ui.texts);
            addTabulatedEdges(
                st, results, fit.status == science::FitStatus::Ok ? fit.edge : midpoint, low, high);
            addStretchWarnings(st, results, x1, x2, transmissionsOf(work, a, b), false);
            addFoilPairRows(st, results, low, high, midpoint);
            addEdgeReport(results, fit, work, a, b);
            drawResultBox(ui, results.rows, 10);
            recordAndWait(st, ui, results);
        }
    }
    return endCommand(st, ui);
}

}  // namespace analysis
