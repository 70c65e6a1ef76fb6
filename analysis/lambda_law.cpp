// The lambda-cube law: ln(mu) against ln(lambda) with a straight line fitted
// over a chosen stretch.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/reference_rows.h"
#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "analysis/run_errors.h"
#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "science/checked.h"
#include "science/fits.h"
#include "science/numerics.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using science::Checked;
using science::storeSingle;

namespace {

// Handed to runSelectionDialogue as the builder of its list: x is ln(lambda), y is ln(mu) and dy
// goes along as the sigmas, so lnLnValues must have filled the curve before the dialogue opens.
void buildLnLnList(core::ProgramState& st, PointList& work) {
    const core::Curve& c = st.curves.lambdaLaw;
    buildWorkList(st, c.x, c.y, &c.dy.array(), c.count, work);
}

// A result rounded down to two decimals for its box; a result without a
// value shows nothing after its label.
std::string resultText(float v) {
    if (!core::hasValue(v)) return "";
    std::string text;
    core::roundToText(v, 10, 2, text, "d");
    return text;
}

// The law fitted to the stretch a..b: weighted by the sigmas of ln mu when
// at least two points have one, else unweighted.
science::LambdaLawFit lawFitOf(const PointList& work, int a, int b) {
    std::vector<float> x, y;
    std::vector<double> sigma;
    // Both ends count, and work lists start at 1, so a = 3 and b = 7 give five points.
    for (int k = a; k <= b; ++k) {
        x.push_back(work.x[k]);
        y.push_back(work.y[k]);
        sigma.push_back(work.dy[static_cast<std::size_t>(k)]);
    }
    science::LambdaLawFit weighted = science::fitLambdaLaw(x, y, sigma);
    if (weighted.line.status == science::FitStatus::Ok) return weighted;
    // The empty sigma list asks for the unweighted fit. Its status is passed on as it is, which is
    // why addLawRows tests line.status again before it uses S or Ck.
    return science::fitLambdaLaw(x, y, {});
}

// The rows below S and Ck, and the journal lines of the fit.
void addLawRows(Results& results, const science::LambdaLawFit& law, const toolkit::Texts* texts) {
    // Without a fit no row or record is added, and the box keeps just the S and Ck rows that
    // checkLambdaLaw has already put in.
    if (law.line.status != science::FitStatus::Ok) return;
    // The sigmas scaled by sqrt(chi2/ndf) when the scatter exceeds them.
    const double scale = law.line.report.errorScale();
    results.row(" S  = " + valueWithSigma(law.S, law.sigmaS * scale));
    results.row(" Ck = " + valueWithSigma(law.Ck, law.sigmaCk * scale));
    if (law.line.weighted)
        results.row(" chi²/ndf = " + valueWithSigma(law.line.chi2PerNdf, science::kNoFitValue, 3) +
                    " (ajuste ponderado)");
    else
        results.row(" Sin pesos: sigmas de la dispersión");
    // Ck is the law's value at lambda = 1 pm, where ln(lambda) = 0. The value at the mean of
    // ln(lambda) belongs to the middle of the fitted points, where a straight line's sigma is
    // smallest.
    results.row(" µ(" + valueWithSigma(law.lambdaMean, science::kNoFitValue, 4) +
                " pm) = " + valueWithSigma(law.muMean, law.sigmaMuMean * scale) + " (1/cm)");
    if (const std::string s = scatterRow(texts, scale); !s.empty()) results.row(s);
    std::string how = law.line.weighted ? "weighted" : "unweighted, sigmas from the scatter";
    if (const std::string s = scatterNote(scale); !s.empty()) how += "; " + s;
    // checkLambdaLaw later hands the name "S" to compareWithTable, so the two names have to change
    // together.
    results.record({"S", law.S, law.sigmaS * scale, "", how});
    results.record({"Ck", law.Ck, law.sigmaCk * scale, "1/cm",
                    std::string("mu = Ck * lambda^S, lambda in pm; ") + how});
    if (law.line.weighted)
        results.record({"chi2_ndf", law.line.chi2PerNdf, science::kNoFitValue, "", how});
    results.record({"lambda_mean", law.lambdaMean, science::kNoFitValue, "pm",
                    "exp of the mean of ln lambda of the fit"});
    results.record({"mu_mean", law.muMean, law.sigmaMuMean * scale, "1/cm",
                    std::string("mu at lambda_mean; ") + how});
}

}  // namespace

// Takes the logarithms of the attenuation coefficient's curve point by point into the lambda-law
// curve. Each input point gives one output point at the same index, with core::noValue where a
// logarithm is lacking, so the two curves stay aligned.
void lnLnValues(core::ProgramState& st, RunErrors& errors) {
    const core::Curve& mu = st.curves.attenCoef;
    core::Curve& law = st.curves.lambdaLaw;
    for (int i = 1; i <= mu.count; ++i) {
        // A coefficient without a value gives a logarithm without one,
        // and no second message.
        float lnMu = core::noValue, lnLambda = core::noValue;
        if (core::hasValue(mu.y[i])) {
            // A reported error is raised and the result set back to noValue, so that nothing the
            // failed call may have left in lnMu reaches the curve.
            if (int e = science::naturalLog(mu.y[i], lnMu)) {
                errors.raise(e);
                lnMu = core::noValue;
            }
        }
        // Taken even where mu has no value: the point keeps its place on the axis.
        if (int e = science::naturalLog(mu.x[i], lnLambda)) {
            errors.raise(e);
            lnLambda = core::noValue;
        }
        law.y[i] = lnMu;
        law.x[i] = lnLambda;
    }
    // Counts the points without a value too, since none was skipped above.
    law.count = mu.count;
    law.from = mu.from;
    lnMuSigmas(st);
}

// Computes the curve, shows its graph, lets the user choose a stretch and, once one is chosen,
// fits the line, draws it and fills the results. If the selection is not completed, the new curve
// and graph stay and no results are shown.
toolkit::MenuOutcome checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui) {
    {
        // The braces end this RunErrors before the graph is drawn and the dialogue runs; the
        // evaluation further down makes its own.
        RunErrors errors(st, ui);
        lnLnValues(st, errors);
    }
    // Two points fix a line exactly and leave no scatter to judge it by, so at least three are
    // needed. The state's curve has already been refilled when this returns.
    if (st.curves.lambdaLaw.count <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_LAMBDA_LAW;
    core::markComputed(st, core::GRAPH_LAMBDA_LAW);
    showNewGraph(st, ui);

    // The Spanish texts are the absorption edge's; in English they ask for
    // the stretch of the fit.
    const SelectionTexts texts{
        "Ley lambda 3\004 Seleccionar la región del borde de absorción con (Ctrl) + flechas.", 8,
        "Ley lambda 3\004Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar "
        "Return"};
    int a = 1, b = 1;
    PointList work;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildLnLnList, work, a, b) ==
        Selection::Chosen) {
        RunErrors errors(st, ui);
        const science::LambdaLawFit law = lawFitOf(work, a, b);
        // With sigmas the weighted line is the result; without, the line
        // through the points as they are.
        science::LineFit fit = science::leastSquaresLine(work.x, work.y, a, b);
        if (law.line.weighted) {
            // The error belongs to the unweighted line, whose slope and intercept are replaced
            // here; left in place it would be raised for a line that is not used.
            fit.error = 0;
            fit.slope = static_cast<float>(law.S);
            fit.intercept = static_cast<float>(law.lnCk);
        }
        errors.raise(fit.error);
        float Ck = core::noValue;
        if (core::hasValue(fit.slope) && core::hasValue(fit.intercept)) {
            PointList line;
            // A straight line needs just its two ends. The second is computed only if the first
            // succeeded, and after an error no line is drawn, though the rows of the box still
            // follow.
            int e = storeSingle(Checked(fit.slope) * work.x[a] + fit.intercept, line.y[1]);
            if (e == 0) e = storeSingle(Checked(fit.slope) * work.x[b] + fit.intercept, line.y[2]);
            errors.raise(e);
            if (e == 0) {
                line.x[1] = work.x[a];
                line.x[2] = work.x[b];
                line.count = 2;
                plotPoints(st, ui, line, 14, 0);
            }
        }
        // The intercept is ln(Ck), so an intercept of 0 gives Ck = 1. If the exponential or its
        // storing reports an error, Ck goes back to noValue and resultText leaves its row blank
        // after the label.
        if (core::hasValue(fit.intercept)) {
            if (int e = storeSingle(science::checkedExp(fit.intercept), Ck)) {
                errors.raise(e);
                Ck = core::noValue;
            }
        }
        Results results;
        // The work list holds ln(lambda); the exponential turns the ends of the stretch back into
        // wavelengths in pm.
        results.stretch = stretchOf(st, st.curves.lambdaLaw.from, std::exp(work.x[a]),
                                    std::exp(work.x[b]), false);
        results.rows.push_back(vga::cp(" S : ") + resultText(fit.slope));
        results.rows.push_back(vga::cp(" Ck: ") + resultText(Ck));
        addLawRows(results, law, ui.texts);
        std::vector<double> lambdas;
        for (int k = a; k <= b; ++k) lambdas.push_back(std::exp(static_cast<double>(work.x[k])));
        addTabulatedExponent(st, results, lambdas);
        // The transmissions of the points: T = exp(-mu G).
        std::vector<double> T;
        // The inner exponential undoes ln(mu). With ln(mu) = 3, mu is about 20.09, and a thickness
        // of 0.01 gives T = exp(-0.2009), about 0.82.
        for (int k = a; k <= b; ++k)
            T.push_back(
                std::exp(-std::exp(static_cast<double>(work.y[k])) * st.params.absorberThickness));
        addStretchWarnings(st, results, lambdas.front(), lambdas.back(), T, true);
        addDefaultThicknessRow(st, results);
        results.experiment = "Ley lambda cubo";
        if (law.line.status == science::FitStatus::Ok) {
            const double scale = law.line.report.errorScale();
            results.fits.push_back(reportFit(law.line.report, "Recta de ln µ sobre ln λ",
                                             "ln(µ·cm) = S ln(λ/pm) + ln(Ck·cm)",
                                             {{"S", ""}, {"ln Ck", ""}}, scale));
            core::ReportSeries line{"", core::SeriesStyle::Fit, {}};
            // Uses the fit's double values, not the single-precision copies behind the line on the
            // screen. The axes are logarithmic already, so two points draw the whole law.
            for (const double x : {static_cast<double>(work.x[a]), static_cast<double>(work.x[b])})
                line.points.push_back({x, law.S * x + law.lnCk});
            results.overlay.push_back(line);
            results.overlayFrom = work.x[a];
            results.overlayTo = work.x[b];
            results.residuals = true;
            // Comes after addLawRows and addTabulatedExponent, because it works on records already
            // in the results.
            compareWithTable(results, "S", "exponent_table", "S", "");
        }
        showResults(st, ui, results);
    }
    return endCommand(st, ui);
}

}  // namespace analysis
