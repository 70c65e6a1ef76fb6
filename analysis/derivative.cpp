// The derivative of one whole spectrum: dR'/dx with R' the dead-time
// corrected rate and x the abscissa in force, by a parabola through each
// point and its two neighbours.
#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/numerics.h"
#include "analysis/run_errors.h"
#include "core/errors.h"
#include "graphs/graph_window.h"

namespace analysis {

void derivativeOf(core::ProgramState& st, int spectrum, RunErrors& errors) {
    st.derivativeSource = static_cast<std::int16_t>(spectrum);
    core::SpectraStore& d = st.store;
    const bool unatt = spectrum == 1;
    const int count = unatt ? st.unattCount : st.attCount;
    const core::PointArray& lambda = unatt ? d.unattLambda : d.attLambda;
    const core::PointArray& angle = unatt ? d.unattAngle : d.attAngle;
    const core::PointArray& rate = unatt ? d.unattRate : d.attRate;
    const bool byAngle = st.abscissaMode == core::ABSCISSA_ANGLE;
    // Every point, not only those inside the window.
    for (int i = 1; i <= count; ++i) {
        d.derivLambda[i] = lambda[i];
        d.derivAngle[i] = angle[i];
        d.derivRate[i] = rate[i];
        d.workX[i] = byAngle ? angle[i] : lambda[i];
    }
    st.derivCount = static_cast<std::int16_t>(count);
    for (int i = 1; i <= count; ++i) {
        float corrected = core::noValue;
        if (int e =
                storeSingle(deadTimeCorrected(d.derivRate[i], st.params.constantF), corrected)) {
            errors.raise(e);
            corrected = core::noValue;  // its windows get no derivative
        }
        d.workY[i] = corrected;
    }
    int window = 3, status = 0;
    errors.raise(polyDerivative(d.workX, d.workY, d.derivValue, count, window, 2, status));
    // workX and workY hold the whole spectrum now, not a selection.
    st.workCount = static_cast<std::int16_t>(count);
}

toolkit::MenuOutcome computeDerivative(core::ProgramState& st, toolkit::Ui& ui) {
    const int choice = chooseSpectrum(st, ui);
    if (choice == 0) return endCommand(st, ui);  // Esc in the Espectro box: nothing changes
    toolkit::takeMenuOff(ui);
    core::installErrorPolicy(st, core::ErrorPolicy::Calculation);
    {
        RunErrors errors(st, ui);
        derivativeOf(st, choice, errors);
    }
    core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
    st.graphState = core::GRAPH_DERIVATIVE;
    st.derivativeDone = 1;
    graphs::initLimits(st);
    graphs::drawGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
