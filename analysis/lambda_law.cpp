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
#include "core/numtext.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using core::Checked;

namespace {

void buildLnLnList(core::ProgramState& st) {
    buildWorkList(st, st.store.curveLnLambda, st.store.lnAttenCoef, st.curveCount);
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
    core::SpectraStore& d = st.store;
    for (int i = 1; i <= st.curveCount; ++i) {
        // A coefficient without a value gives a logarithm without one,
        // and no second message.
        float lnMu = core::noValue, lnLambda = core::noValue;
        if (core::hasValue(d.attenCoef[i])) {
            if (int e = naturalLog(d.attenCoef[i], lnMu)) {
                errors.raise(e);
                lnMu = core::noValue;
            }
        }
        if (int e = naturalLog(d.curveLambda[i], lnLambda)) {
            errors.raise(e);
            lnLambda = core::noValue;
        }
        d.lnAttenCoef[i] = lnMu;
        d.curveLnLambda[i] = lnLambda;
    }
}

toolkit::MenuOutcome checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui) {
    core::SpectraStore& d = st.store;
    {
        RunErrors errors(st, ui);
        lnLnValues(st, errors);
    }
    if (st.curveCount <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_LAMBDA_LAW;
    st.lambdaLawDone = 1;
    showNewGraph(st, ui);

    const SelectionTexts texts{
        " Seleccionar la región del borde de absorción con (Ctrl) + flechas.", 8,
        "Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar Return"};
    int a = 1, b = 1;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildLnLnList, a, b) == Selection::Chosen) {
        RunErrors errors(st, ui);
        const LineFit fit = leastSquaresLine(d.workX, d.workY, a, b);
        errors.raise(fit.error);
        float Ck = core::noValue;
        if (core::hasValue(fit.slope) && core::hasValue(fit.intercept)) {
            int e = storeSingle(Checked(fit.slope) * d.workX[a] + fit.intercept, d.segY[1]);
            if (e == 0) e = storeSingle(Checked(fit.slope) * d.workX[b] + fit.intercept, d.segY[2]);
            errors.raise(e);
            if (e == 0) {
                d.segX[1] = d.workX[a];
                d.segX[2] = d.workX[b];
                plotSegments(st, ui, 2, 14, 0);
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
