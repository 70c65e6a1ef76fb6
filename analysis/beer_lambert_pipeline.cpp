// Beer-Lambert over a thickness series (analysis/beer_lambert_pipeline.h).
#include "analysis/beer_lambert_pipeline.h"

#include <cmath>

#include "core/numtext.h"

namespace analysis {

// `in` is overwritten at once, so nothing of an earlier input survives, even on failure. `why` is
// written only when the result is false. The current column stays empty, as addZeroThickness needs
// it.
bool thicknessSeries(const files::XryFile& file, int series, double perDegreeMm,
                     BeerLambertInput& in, std::string& why) {
    in = BeerLambertInput{};
    const int n = static_cast<int>(file.series.size());
    // The range tests come first and protect the indexing in the last one.
    if (series < 0 || series >= n ||
        file.series[static_cast<std::size_t>(series)].valueCount == 0) {
        why = "no series with points";
        return false;
    }
    const files::XrySeries& s = file.series[static_cast<std::size_t>(series)];
    files::XryPoints pts;
    int code = 0;
    if (!files::seriesPoints(file, series, static_cast<int>(s.valueCount), pts, code)) {
        why = "an angle out of range";
        return false;
    }
    in.rates.emplace_back();
    for (std::size_t i = 0; i < pts.angle.size(); ++i) {
        // Position 30 at 0.05 mm per degree becomes 1.5 mm. Each point adds one thickness and one
        // rate, so the two columns keep the same length.
        in.thickness.push_back(pts.angle[i] * perDegreeMm);
        in.rates[0].push_back(pts.rate[i]);
    }
    const double dt = core::parseNumber(s.countingTime);
    // A time that is not a positive finite number leaves `time` at 1 and `timed` false, so each
    // rate is weighted as the counts of one second.
    if (dt > 0 && std::isfinite(dt)) {
        in.time = dt;
        in.timed = true;
    }
    return true;
}

bool hasZeroThickness(const BeerLambertInput& in) {
    // The comparison with 0 is exact, which suits a position of 0 times a finite factor. A point
    // at d = 0 without a positive rate does not count, since its logarithm cannot be used.
    for (std::size_t i = 0; i < in.thickness.size(); ++i)
        if (in.thickness[i] == 0 && !in.rates.empty() && i < in.rates[0].size() &&
            in.rates[0][i] > 0)
            return true;
    return false;
}

void addZeroThickness(BeerLambertInput& in, double rate) {
    // The thickness and every rate column shift together, so index i still means the same point in
    // all of them.
    in.thickness.insert(in.thickness.begin(), 0.0);
    for (std::vector<double>& r : in.rates) r.insert(r.begin(), rate);
}

bool BeerLambertResult::ok() const {
    // Without this test an empty result would pass the loop and count as fitted.
    if (columns.empty()) return false;
    for (const BeerLambertColumn& c : columns)
        if (!c.fit.ok()) return false;
    return true;
}

BeerLambertResult beerLambert(const BeerLambertInput& in,
                              const std::optional<science::Absorber>& absorber, double density) {
    BeerLambertResult out;
    std::vector<double> dcm;
    // Thicknesses come in mm, and in cm they give mu in 1/cm, as the division by g/cm3 below
    // needs.
    for (double v : in.thickness) dcm.push_back(v / 10);
    const bool known = absorber && density > 0 && std::isfinite(density);
    if (known) {
        out.absorber = absorber;
        out.density = density;
    }
    for (const std::vector<double>& r : in.rates) {
        BeerLambertColumn c;
        c.fit = science::fitAttenuation(dcm, r, in.current, in.time);
        if (c.fit.ok()) {
            // The line is fitted to the logarithm, so its value at 0 goes back through exp: an
            // intercept of 6.9 is a rate of about 992. The sigma of an exponential is its value
            // times the sigma of the exponent.
            c.N0 = std::exp(c.fit.line.value(0));
            c.sigmaN0 = c.N0 * c.fit.line.sigma(0) * c.fit.scale;
        }
        if (c.fit.ok() && known) {
            const double m = c.fit.mu / density, sm = c.fit.sigmaMu / density;
            c.muOverRho = m;
            c.sigmaMuOverRho = sm;
            c.lambda = science::wavelengthsOfMassAttenuation(*absorber, m, 10, 300);
            // For each wavelength the search is repeated at mu/rho one sigma down and up, within
            // 20 pm, to stay near the same solution. One match on each side is required: 70 and 74
            // pm give a sigma of 2 pm. Otherwise kNoFitValue is stored, so that sigmaLambda stays
            // in step with lambda.
            for (double l : c.lambda) {
                const std::vector<double> lo =
                    science::wavelengthsOfMassAttenuation(*absorber, m - sm, l - 20, l + 20);
                const std::vector<double> hi =
                    science::wavelengthsOfMassAttenuation(*absorber, m + sm, l - 20, l + 20);
                c.sigmaLambda.push_back(lo.size() == 1 && hi.size() == 1
                                            ? std::fabs(hi[0] - lo[0]) / 2
                                            : science::kNoFitValue);
            }
        }
        out.columns.push_back(std::move(c));
    }
    return out;
}

}  // namespace analysis
