// The commands of the Calcular menu. Each is run from the menu once its
// precondition holds (the menu checks it); a command that ends with a new or
// redrawn graph closes the menu.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace analysis {

// Curva transmisión: T = (r F^r - f2) / (R F^R - f1) for every attenuated
// point the unattenuated spectrum brackets; drawn when more than two points
// are accepted.
void computeTransmission(core::ProgramState& st, toolkit::Ui& ui);

// Coef. atenuación: mu = -ln(T) / d for every point of the transmission
// curve.
void computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui);

// Ley lambda 3: ln(mu) against ln(lambda), a straight line fitted over a
// chosen stretch, and its slope S and constant Ck.
void checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui);

// Borde absorción: the K edge as the midpoint of a chosen stretch of the
// transmission curve.
void evaluateAbsorptionEdge(core::ProgramState& st, toolkit::Ui& ui);

// Intens. picos: the corrected rate of one spectrum integrated above the
// straight baseline of a chosen stretch.
void integratePeak(core::ProgramState& st, toolkit::Ui& ui);

// Derivada: dR'/dx of one whole spectrum, R' the dead-time corrected rate.
void computeDerivative(core::ProgramState& st, toolkit::Ui& ui);

}  // namespace analysis
