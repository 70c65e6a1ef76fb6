// kelvano --dead-time, --voltage-scan and --beer-lambert: the fits of the
// lab's tables of rates (science/rate_fits.h) as tab-separated tables, for
// scripts. Each file of numbers is read by files/table_reader.h. A header
// line, a row per point, then the constants as NAME, value, sigma, then
// notes. On a file that cannot be read or fitted, prints nothing, says why
// in one line on `err` and returns 1.
#pragma once

#include <ostream>
#include <string>

#include "core/state.h"

namespace app {

// A table of the tube current (mA) and the rate (1/s): both models of the
// counter's dead time, the better one and F = e^tau (tau in s) for
// Parámetros.
int printDeadTime(const std::string& input, std::ostream& out, std::ostream& err);

// A table of the tube voltage (kV) and the rate (1/s) at the glancing angle
// `angleDeg` of the crystal of `reference`: the onset voltage and
// h = e U0 lambda / c, lambda = 2d sin(angle).
int printVoltageScan(const std::string& input, double angleDeg,
                     const core::ReferenceParams& reference, std::ostream& out, std::ostream& err);

// A measurement file (.xry; FILE:N for its series N, else the first with
// points) whose series gives the rate at absorber positions, the thickness
// `perDegreeMm` mm per degree of the angle; or a table of the thickness
// (mm) and the rate, with a third column the tube current (mA) the rate is
// divided by, with four a second rate (the same absorbers with a filter)
// before the current. The attenuation coefficient of each rate column;
// with an `absorber` (an element; "" for none) mu/rho and the wavelengths
// from 10 to 300 pm at which the tables give it that mu/rho. `zeroRate`
// (1/s; NaN: none) is the rate at zero thickness measured apart, one more
// point at d = 0 for a series that has none of its own (analysis/
// beer_lambert_pipeline.h).
int printBeerLambert(const std::string& input, double perDegreeMm, const std::string& absorber,
                     double zeroRate, std::ostream& out, std::ostream& err);

}  // namespace app
