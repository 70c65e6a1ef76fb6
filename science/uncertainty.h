// Counting-statistics uncertainties of the computed values, as plain
// functions of the values and the counting time. Values stay in single
// precision in the program; these functions take and return doubles.
//
// Every function returns NaN ("no uncertainty") when an input it needs has
// no value (NaN) or is out of its domain, so that a point without a value,
// or a spectrum whose counting time is unknown, carries no sigma through
// the whole chain. They never fail otherwise.
//
// The formulas, and what each sigma leaves out, are in docs/uncertainties.md.
#pragma once

#include <span>

namespace science {

// sigma of a counting rate R measured for dt seconds per point (N = R dt
// counts, sigma N = sqrt(N)): sqrt(R / dt). NaN when dt is unknown (0 or
// less), or R has no value or is negative. A rate of 0 gives 0.
double rateSigma(double rate, double countingTime);

// The slope of the dead-time correction g(R) = R F^R: F^R (1 + R ln F).
double deadTimeSlope(double rate, double F);

// sigma of g(R) from the sigma of R: |g'(R)| sigma R.
double correctedRateSigma(double rate, double sigmaRate, double F);

// sigma of a value interpolated with weight w between two points of sigma
// s1 and s2, (1 - w) y1 + w y2: sqrt((1 - w)^2 s1^2 + w^2 s2^2).
double interpolatedSigma(double w, double sigma1, double sigma2);

// sigma of T = (g(r) - f2) / (g(R) - f1) from the sigmas of the corrected
// rates g(r) (through the absorber) and g(R) (without it):
// (sigma T / T)^2 = (sigma g(r) / (g(r) - f2))^2 + (sigma g(R) / (g(R) - f1))^2,
// evaluated as sqrt(sigma g(r)^2 + T^2 sigma g(R)^2) / |g(R) - f1|, which is
// the same where T != 0 and stays defined at T = 0. NaN when g(R) = f1.
double transmissionSigma(double gAtt, double sigmaGAtt, double f2, double gUnatt,
                         double sigmaGUnatt, double f1);

// The sigma of a transmission point from the raw rates, as the program
// computes the point: the unattenuated rate interpolated with weight w
// between R1 and R2 (sigmas s1, s2), then both rates corrected for dead time.
struct TransmissionInputs {
    double attRate = 0, sigmaAttRate = 0;     // r through the absorber, and its sigma
    double unattRate = 0;                     // R, interpolated at the wavelength of r
    double weight = 0;                        // w of R between its two points
    double sigmaUnatt1 = 0, sigmaUnatt2 = 0;  // the sigmas of those two points
    double F = 1, f1 = 0, f2 = 0;             // dead-time constant, backgrounds
};
double transmissionPointSigma(const TransmissionInputs& in);

// mu = -ln T / d: sigma mu = sigma T / (T |d|). NaN for T <= 0 or d = 0.
double attenuationSigma(double T, double sigmaT, double d);

// ln mu with mu = -ln T / d: sigma = sigma T / (T |ln T|). NaN for T <= 0,
// T = 1.
double lnAttenuationSigma(double T, double sigmaT);

// --- the peak intensity and its centroid --------------------------------------

// The intensity of a peak as the program sums it, with its sigma: over the
// points x, y (rates), the dead-time corrected mean of each interval above
// the straight baseline through the first and the last point,
//   I = sum over intervals with ym > bm of (g(ym) - g(bm)) (x1 - x0),
// and the centroid of those same interval areas (each at the middle of its
// interval) as the peak's centre above the baseline.
//
// The sigmas come from the sigma of each rate (sigma y, or none when empty
// or when a rate in the stretch has none) by linear propagation through
// that same sum: each rate enters the two intervals it bounds, and the end
// rates also the baseline of every interval. Which intervals count is held
// fixed. points is the number of points with values used; a stretch with a
// point without a value, or fewer than 2 points, gives NaN everywhere.
struct PeakSums {
    double intensity = 0, sigmaIntensity = 0;
    double centroid = 0, sigmaCentroid = 0;  // NaN when the intensity is 0
    int points = 0;
};
PeakSums peakSums(std::span<const float> x, std::span<const float> y,
                  std::span<const double> sigmaY, double F);

}  // namespace science
