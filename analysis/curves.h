// What the Calcular commands compute, without the screen: each fills its
// arrays of the store from the state and raises its errors through
// `errors` (once per code). The commands draw the results.
#pragma once

#include "analysis/run_errors.h"
#include "core/state.h"

namespace analysis {

// The transmission curve into transmission/curveLambda/curveCount; returns
// the number of accepted points.
int transmissionCurve(core::ProgramState& st, RunErrors& errors);

// attenCoef for every point of the curve; a failing point has no value.
void attenuationCoefficients(core::ProgramState& st, RunErrors& errors);

// lnAttenCoef and curveLnLambda for every point of the curve.
void lnLnValues(core::ProgramState& st, RunErrors& errors);

// The derivative of spectrum 1 (unattenuated) or 2 (attenuated) into the
// deriv arrays, derivCount and derivativeSource; workX/workY receive the
// abscissas and the corrected rates.
void derivativeOf(core::ProgramState& st, int spectrum, RunErrors& errors);

}  // namespace analysis
