// The lambda-cube law: ln(mu) against ln(lambda) with a straight line fitted
// over a chosen stretch.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/numerics.h"
#include "analysis/region.h"
#include "analysis/run_errors.h"
#include "core/checked.h"
#include "core/numtext.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using core::Checked;
using core::storeSingle;

namespace {

void buildLnLnList(core::ProgramState& st, PointList& work) {
    const core::Curve& c = st.curves.lambdaLaw;
    buildWorkList(st, c.x, c.y, c.count, work);
}

// A result rounded down to two decimals for its box; a result without a
// value shows nothing after its label.
std::string resultText(float v) {
    if (!core::hasValue(v)) return "";
    std::string text;
    core::roundToText(v, 10, 2, text, "d");
    return text;
}

}  // namespace

void lnLnValues(core::ProgramState& st, RunErrors& errors) {
    const core::Curve& mu = st.curves.attenCoef;
    core::Curve& law = st.curves.lambdaLaw;
    for (int i = 1; i <= mu.count; ++i) {
        // A coefficient without a value gives a logarithm without one,
        // and no second message.
        float lnMu = core::noValue, lnLambda = core::noValue;
        if (core::hasValue(mu.y[i])) {
            if (int e = naturalLog(mu.y[i], lnMu)) {
                errors.raise(e);
                lnMu = core::noValue;
            }
        }
        if (int e = naturalLog(mu.x[i], lnLambda)) {
            errors.raise(e);
            lnLambda = core::noValue;
        }
        law.y[i] = lnMu;
        law.x[i] = lnLambda;
    }
    law.count = mu.count;
    law.from = mu.from;
}

toolkit::MenuOutcome checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui) {
    {
        RunErrors errors(st, ui);
        lnLnValues(st, errors);
    }
    if (st.curves.lambdaLaw.count <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_LAMBDA_LAW;
    st.lambdaLawDone = 1;
    showNewGraph(st, ui);

    const SelectionTexts texts{
        " Seleccionar la región del borde de absorción con (Ctrl) + flechas.", 8,
        "Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar Return"};
    int a = 1, b = 1;
    PointList work;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildLnLnList, work, a, b) ==
        Selection::Chosen) {
        RunErrors errors(st, ui);
        const LineFit fit = leastSquaresLine(work.x, work.y, a, b);
        errors.raise(fit.error);
        float Ck = core::noValue;
        if (core::hasValue(fit.slope) && core::hasValue(fit.intercept)) {
            PointList line;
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
        if (core::hasValue(fit.intercept)) {
            if (int e = storeSingle(core::checkedExp(fit.intercept), Ck)) {
                errors.raise(e);
                Ck = core::noValue;
            }
        }
        const std::string sText = vga::cp(" S : ") + resultText(fit.slope);
        const std::string ckText = vga::cp(" Ck: ") + resultText(Ck);
        showResultBox(ui, {sText, ckText});
    }
    return endCommand(st, ui);
}

}  // namespace analysis
