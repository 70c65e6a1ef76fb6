// The derivative of one whole spectrum: dR'/dx with R' the dead-time
// corrected rate and x the abscissa in force, by a parabola through each
// point and its two neighbours.
#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/run_errors.h"
#include "core/errors.h"
#include "core/graph_kinds.h"
#include "graphs/graph_window.h"
#include "science/numerics.h"

namespace analysis {

void derivativeOf(core::ProgramState& st, int spectrum, RunErrors& errors) {
    const bool unatt = spectrum == 1;
    const core::Spectrum& from = unatt ? st.unattenuated : st.attenuated;
    core::Curve& d = st.curves.derivative;
    core::Spectrum& kept = st.curves.derivativeOf;
    d.from = static_cast<std::int16_t>(spectrum);
    const int count = from.count;
    const bool byAngle = st.abscissaMode == core::ABSCISSA_ANGLE;
    // Every point, not only those inside the window.
    for (int i = 1; i <= count; ++i) {
        kept.lambda[i] = from.lambda[i];
        kept.angle[i] = from.angle[i];
        kept.rate[i] = from.rate[i];
        d.x[i] = byAngle ? from.angle[i] : from.lambda[i];
    }
    kept.count = from.count;
    kept.countingTime = from.countingTime;
    kept.fileName = from.fileName;
    kept.loaded = from.loaded;
    d.count = static_cast<std::int16_t>(count);
    core::PointArray corrected{};  // the dead-time corrected rates
    for (int i = 1; i <= count; ++i) {
        float r = core::noValue;
        if (int e = science::deadTimeCorrected(kept.rate[i], st.params.constantF, r)) {
            errors.raise(e);
            r = core::noValue;  // its windows get no derivative
        }
        corrected[i] = r;
    }
    int window = 3, status = 0;
    errors.raise(science::polyDerivative(d.x, corrected, d.y, count, window, 2, status));
    // The points the derivative was worked out over.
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
    core::markComputed(st, core::GRAPH_DERIVATIVE);
    graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
