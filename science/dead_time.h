// The counter's dead time from a foil pair. The transmission of a foil is a
// smooth function of the wavelength, but at the anode's K lines the rate
// without the foil is several times that through it, so a counter that
// loses counts loses more of them there: the measured transmission rises
// at the lines. With a non-paralysable dead time tau the true rate of a
// measured rate m is n = m / (1 - tau m), and at every point
//   n(r) - f2 = T (n(R) - f1),  T = exp(-mu d),
// r and R the measured rates through and without the foil, f2 and f1 the
// backgrounds, mu the tabulated linear attenuation at the wavelength of the
// radiation. Over the points around the lines this is fitted for tau and d
// by weighted least squares; the derivation and the weights are in
// docs/uncertainties.md.
#pragma once

#include <span>
#include <vector>

#include "science/fits.h"

namespace science {

struct DeadTimePoint {
    double r = 0, sigmaR = 0;                 // through the foil, 1/s; sigma 0 or NaN: unknown
    double unattenuated = 0, sigmaUnatt = 0;  // without it, at the same wavelength
    double mu = 0;                            // tabulated, 1/cm
    int group = 0;  // 0, 1, ...: the points of one group share one thickness
};

struct DeadTimeFit {
    FitStatus status = FitStatus::TooFewPoints;
    bool weighted = false;  // every point had both sigmas
    int points = 0;
    int iterations = 0;
    double tau = kNoFitValue;          // s
    double formalSigma = kNoFitValue;  // from the covariance (unweighted: times s^2)
    // The sigma to give: the formal one, times sqrt(chi2/ndf) when a
    // weighted fit has chi2/ndf above 1 (`scaled`).
    double sigma = kNoFitValue;
    bool scaled = false;
    std::vector<double> d, sigmaD;  // cm, one per group
    double chi2 = kNoFitValue;
    int ndf = 0;
    double chi2PerNdf = kNoFitValue;  // weighted fits only
};

// tau and one thickness per group (groups 0 .. the largest given) fitted
// by weighted least squares to the rates through the foil: at each point
// the counter shows
//   r = X / (1 + tau X),  X = f2 + exp(-mu d) (n(R) - f1),
// the weights 1 / (sigma_r^2 + (T sigma_R)^2) from the counts, T = (r -
// f2) / (R - f1) as measured. Gauss-Newton from tau = 0 and each group's d
// of -ln T = mu d through the origin, a step halved while it raises chi2 or
// takes |tau| m to 0.9 or more. Weighted when every point has both sigmas
// (a point whose sigma is then 0, no counts at all, is left out), else
// unweighted (sigma from the scatter). A point without values, or with mu
// <= 0, is left out; a group without a point with 0 < T < 1 is
// TooFewPoints, as are fewer points than parameters plus one.
DeadTimeFit fitDeadTime(std::span<const DeadTimePoint> points, double f1, double f2);

}  // namespace science
