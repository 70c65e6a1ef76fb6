// What the Calcular commands compute, without the screen: each fills its
// arrays of the store from the state and raises its errors through
// `errors` (once per code). The commands draw the results.
#pragma once

#include <vector>

#include "analysis/run_errors.h"
#include "core/state.h"

namespace analysis {

// The transmission curve into curves.transmission; returns the number of
// accepted points.
int transmissionCurve(core::ProgramState& st, RunErrors& errors);

// The points of the transmission curve as the rates give them, in the
// curve's order: its wavelength (pm), the attenuated spectrum's point, the
// raw rates through the absorber (r) and without it (R, interpolated at
// the wavelength of r) and their counting sigmas (NaN when the counting
// time is not known).
struct TransmissionRates {
    float lambda = 0;
    int attenuatedPoint = 0;
    double r = 0, sigmaR = 0, unattenuated = 0, sigmaUnatt = 0;
};
std::vector<TransmissionRates> transmissionRates(const core::ProgramState& st);

// curves.attenCoef for every point of the transmission curve; a failing
// point has no value.
void attenuationCoefficients(core::ProgramState& st, RunErrors& errors);

// curves.attenCoefTable: the absorber's tabulated mu = rho (mu/rho)(hc /
// lambda) at the wavelengths of curves.attenCoef; empty (count 0) without
// an absorber or its density. Called after each change of either and after
// each new attenuation coefficient.
void updateTabulatedAttenuation(core::ProgramState& st);

// curves.lambdaLaw for every point of the attenuation coefficient.
void lnLnValues(core::ProgramState& st, RunErrors& errors);

// The uncertainties (dy) of the curves, from the counting statistics of the
// spectra (core::countingTimeOf): transmissionCurve fills those of the
// transmission as it goes; these fill mu's from the transmission's and
// ln mu's likewise (the two share its points). A point without a value, or
// without a known counting time, has none (noValue).
void attenuationSigmas(core::ProgramState& st);
void lnMuSigmas(core::ProgramState& st);
// All three again, for the curves computed (their done flags), after the
// counting time changed: the values stay as they are.
void propagateUncertainties(core::ProgramState& st);

// The derivative of spectrum 1 (unattenuated) or 2 (attenuated) into
// curves.derivative, with the points of that spectrum in
// curves.derivativeOf; workCount becomes the number of points.
void derivativeOf(core::ProgramState& st, int spectrum, RunErrors& errors);

}  // namespace analysis
