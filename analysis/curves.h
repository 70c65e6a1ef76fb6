// What the Calcular commands compute, without the screen: each fills its
// arrays of the store from the state and raises its errors through
// `errors` (once per code). The commands draw the results.
#pragma once

#include "analysis/run_errors.h"
#include "core/state.h"

namespace analysis {

// The transmission curve into curves.transmission; returns the number of
// accepted points.
int transmissionCurve(core::ProgramState& st, RunErrors& errors);

// curves.attenCoef for every point of the transmission curve; a failing
// point has no value.
void attenuationCoefficients(core::ProgramState& st, RunErrors& errors);

// curves.lambdaLaw for every point of the attenuation coefficient.
void lnLnValues(core::ProgramState& st, RunErrors& errors);

// The derivative of spectrum 1 (unattenuated) or 2 (attenuated) into
// curves.derivative, with the points of that spectrum in
// curves.derivativeOf; workCount becomes the number of points.
void derivativeOf(core::ProgramState& st, int spectrum, RunErrors& errors);

}  // namespace analysis
