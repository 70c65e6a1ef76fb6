// The commands of the Calcular menu and its table. The menu shows a
// command's refusal instead of running it; a command that ends with a new
// or redrawn graph closes the menu over it.
#pragma once

#include "core/menus.h"
#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace analysis {

// Curva transmisión: T = (r F^r - f2) / (R F^R - f1) for every attenuated
// point the unattenuated spectrum brackets; drawn when more than two points
// are accepted.
toolkit::MenuOutcome computeTransmission(core::ProgramState& st, toolkit::Ui& ui);

// Coef. atenuación: mu = -ln(T) / d for every point of the transmission
// curve.
toolkit::MenuOutcome computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui);

// Ley lambda 3: ln(mu) against ln(lambda), a straight line fitted over a
// chosen stretch, and its slope S and constant Ck.
toolkit::MenuOutcome checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui);

// Borde absorción: the K edge as the midpoint of a chosen stretch of the
// transmission curve.
toolkit::MenuOutcome evaluateAbsorptionEdge(core::ProgramState& st, toolkit::Ui& ui);

// Intens. picos: the corrected rate of one spectrum integrated above the
// straight baseline of a chosen stretch.
toolkit::MenuOutcome integratePeak(core::ProgramState& st, toolkit::Ui& ui);

// Derivada: dR'/dx of one whole spectrum, R' the dead-time corrected rate.
toolkit::MenuOutcome computeDerivative(core::ProgramState& st, toolkit::Ui& ui);

// --- why a command may not run (the first condition that fails) ---------------

inline const char* refusalWithoutBothSpectra(const core::ProgramState& st) {
    if (st.attenuated.loaded == 1 && st.unattenuated.loaded == 1) return nullptr;
    return "  No se han leido todos los espectros necesarios.";
}
inline const char* refusalWithoutASpectrum(const core::ProgramState& st) {
    if (st.attenuated.loaded == 1 || st.unattenuated.loaded == 1) return nullptr;
    return "  No se ha leido ningún espectro.";
}
inline const char* refusalWithoutTransmission(const core::ProgramState& st) {
    if (st.transmissionDone == 1) return nullptr;
    return "  No se ha calculado la curva de transmisión.";
}
inline const char* refusalWithoutAttenuation(const core::ProgramState& st) {
    if (st.attenCoefDone == 1) return nullptr;
    return "  No se ha calculado el coeficiente de atenuación lineal.";
}
// The edge is read off the transmission curve on the screen.
inline const char* refusalUnlessTransmissionShown(const core::ProgramState& st) {
    if (const char* refusal = refusalWithoutTransmission(st)) return refusal;
    if (st.graphState == core::GRAPH_TRANSMISSION) return nullptr;
    return "  Antes de pulsar esta opción hay que dibujar la curva de transmisión.";
}

// The Calcular menu, by the hot keys of its items (core/menus.cpp).
inline constexpr core::CommandRow kCalcularCommands[] = {
    {"I", refusalWithoutASpectrum, integratePeak},
    {"D", refusalWithoutASpectrum, computeDerivative},
    {"C", refusalWithoutBothSpectra, computeTransmission},
    {"B", refusalUnlessTransmissionShown, evaluateAbsorptionEdge},
    {"a", refusalWithoutTransmission, computeAttenuationCoefficient},
    {"L", refusalWithoutAttenuation, checkLambdaLaw},
};

}  // namespace analysis
