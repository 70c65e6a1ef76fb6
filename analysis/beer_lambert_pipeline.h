// Beer-Lambert over a thickness series, without a screen: ln(N / I) =
// ln N0 - mu d fitted weighted by the counts (science::fitAttenuation) for
// each rate column, and with an absorber mu/rho and the wavelengths at
// which the tables give the absorber that mu/rho. The Calcular command (a
// series of a measurement file) and kelvano --beer-lambert (that, or a
// table) both take their numbers from here and only present them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/xry_reader.h"
#include "science/rate_fits.h"
#include "science/reference_data.h"

namespace analysis {

struct BeerLambertInput {
    std::vector<double> thickness;           // mm
    std::vector<std::vector<double>> rates;  // 1/s: one column, or two (the second filtered)
    std::vector<double> current;             // mA the rates are divided by; empty: none
    double time = 1;                         // counting time per point, s
    bool timed = false;                      // `time` is the file's own
};

// Series `series` (0-based) of a measurement file whose positions are
// those of an absorber wheel: the thickness is the position (degrees) times
// `perDegreeMm`, the counting time the series' own. False with the reason
// (English) when the series has no points or an angle beyond range.
bool thicknessSeries(const files::XryFile& file, int series, double perDegreeMm,
                     BeerLambertInput& in, std::string& why);

// Whether the input holds a point at zero thickness.
bool hasZeroThickness(const BeerLambertInput& in);
// A rate at zero thickness measured apart (1/s), as one more point at d = 0
// put first, counted as long as the others; only for an input without a
// current column.
void addZeroThickness(BeerLambertInput& in, double rate);

struct BeerLambertColumn {
    science::Attenuation fit;  // mu in 1/cm
    // exp of the fitted intercept: the rate (over I) at d = 0, and its sigma.
    double N0 = science::kNoFitValue, sigmaN0 = science::kNoFitValue;
    // With an absorber of known density: mu/rho (cm^2/g), its sigma, and the
    // wavelengths from 10 to 300 pm at which the tables give it, each with
    // half the spread of the wavelengths of mu/rho -+ sigma on its branch
    // of the curve (NaN where that spread is not found).
    double muOverRho = science::kNoFitValue, sigmaMuOverRho = science::kNoFitValue;
    std::vector<double> lambda, sigmaLambda;
};

struct BeerLambertResult {
    std::vector<BeerLambertColumn> columns;  // one per rate column
    std::optional<science::Absorber> absorber;
    double density = science::kNoFitValue;  // g/cm^3, that of mu/rho
    // Every column's fit went through (two points or more with a rate above 0).
    bool ok() const;
};

// `absorber` with `density` above 0 gives mu/rho; none or no density, not.
BeerLambertResult beerLambert(const BeerLambertInput& in,
                              const std::optional<science::Absorber>& absorber, double density);

}  // namespace analysis
