// The transmission curve and the attenuation coefficient.
#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/numerics.h"
#include "analysis/run_errors.h"

namespace analysis {

using core::Checked;

int transmissionCurve(core::ProgramState& st, RunErrors& errors) {
    core::SpectraStore& d = st.store;
    const core::AnalysisParams& p = st.params;
    const BracketSearch unattenuated(d.unattLambda, st.unattCount);
    int count = 0;
    st.curveCount = 0;
    for (int i = 1; i <= st.attCount; ++i) {
        // A point whose arithmetic fails is left out of the curve.
        float shifted = 0;  // where the unattenuated spectrum is read
        if (int e = storeSingle(Checked(d.attLambda[i]) - p.relativeShift, shifted)) {
            errors.raise(e);
            continue;
        }
        const int j = unattenuated.find(shifted);
        if (j == 0) continue;
        float R = 0, T = 0, lambda = 0;
        int e = interpolateAt(d.unattLambda, d.unattRate, j, shifted, R);
        if (e == 0)
            e = transmissionPoint(d.attRate[i], R, p.constantF, p.backgroundUnatt, p.backgroundAtt,
                                  T);
        if (e == 0 && !acceptedTransmission(T)) continue;
        if (e == 0)
            e = storeSingle(Checked(d.attLambda[i]) - p.zeroError - p.relativeShift, lambda);
        if (e != 0) {
            errors.raise(e);
            continue;
        }
        ++count;
        d.transmission[count] = T;
        d.curveLambda[count] = lambda;
        st.curveCount = static_cast<std::int16_t>(count);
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
    core::SpectraStore& d = st.store;
    for (int i = 1; i <= st.curveCount; ++i) {
        float mu = 0;
        if (int e = attenuationCoefficient(d.transmission[i], st.params.absorberThickness, mu)) {
            errors.raise(e);
            mu = core::noValue;
        }
        d.attenCoef[i] = mu;
    }
}

toolkit::MenuOutcome computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui) {
    {
        RunErrors errors(st, ui);
        attenuationCoefficients(st, errors);
    }
    if (st.curveCount <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_ATTEN_COEF;
    st.attenCoefDone = 1;
    st.lambdaLawDone = 0;
    showNewGraph(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
