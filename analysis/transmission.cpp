// The transmission curve and the attenuation coefficient.
#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/numerics.h"
#include "analysis/run_errors.h"
#include "core/checked.h"

namespace analysis {

using core::Checked;
using core::storeSingle;

int transmissionCurve(core::ProgramState& st, RunErrors& errors) {
    const core::Spectrum &att = st.attenuated, &unatt = st.unattenuated;
    core::Curve& curve = st.curves.transmission;
    const core::AnalysisParams& p = st.params;
    const BracketSearch unattenuated(unatt.lambda, unatt.count);
    int count = 0;
    curve.count = 0;
    curve.from = core::FROM_BOTH;
    for (int i = 1; i <= att.count; ++i) {
        // A point whose arithmetic fails is left out of the curve.
        float shifted = 0;  // where the unattenuated spectrum is read
        if (int e = storeSingle(Checked(att.lambda[i]) - p.relativeShift, shifted)) {
            errors.raise(e);
            continue;
        }
        const int j = unattenuated.find(shifted);
        if (j == 0) continue;
        float R = 0, T = 0, lambda = 0;
        int e = interpolateAt(unatt.lambda, unatt.rate, j, shifted, R);
        if (e == 0)
            e = transmissionPoint(att.rate[i], R, p.constantF, p.backgroundUnatt, p.backgroundAtt,
                                  T);
        if (e == 0 && !acceptedTransmission(T)) continue;
        if (e == 0) e = storeSingle(Checked(att.lambda[i]) - p.zeroError - p.relativeShift, lambda);
        if (e != 0) {
            errors.raise(e);
            continue;
        }
        ++count;
        curve.y[count] = T;
        curve.x[count] = lambda;
        curve.count = static_cast<std::int16_t>(count);
    }
    return count;
}

toolkit::MenuOutcome computeTransmission(core::ProgramState& st, toolkit::Ui& ui) {
    RunErrors errors(st, ui);
    // Two points make no curve: nothing is shown and the menu stays open.
    if (transmissionCurve(st, errors) <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_TRANSMISSION;
    st.transmissionDone = 1;
    st.attenCoefDone = 0;
    st.lambdaLawDone = 0;
    showNewGraph(st, ui);
    return toolkit::MenuOutcome::Close;
}

void attenuationCoefficients(core::ProgramState& st, RunErrors& errors) {
    const core::Curve& t = st.curves.transmission;
    core::Curve& coef = st.curves.attenCoef;
    for (int i = 1; i <= t.count; ++i) {
        float mu = 0;
        if (int e = attenuationCoefficient(t.y[i], st.params.absorberThickness, mu)) {
            errors.raise(e);
            mu = core::noValue;
        }
        coef.y[i] = mu;
        coef.x[i] = t.x[i];
    }
    coef.count = t.count;
    coef.from = t.from;
}

toolkit::MenuOutcome computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui) {
    {
        RunErrors errors(st, ui);
        attenuationCoefficients(st, errors);
    }
    if (st.curves.attenCoef.count <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_ATTEN_COEF;
    st.attenCoefDone = 1;
    st.lambdaLawDone = 0;
    showNewGraph(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
