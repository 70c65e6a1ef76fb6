// Fits of measured values against tabulated ones: the foil thickness from
// the transmission and the tabulated attenuation, and the goniometer's
// angle offset from the anode's lines (which science/line_spectrum.h finds).
// Plain functions, no screen, no state; both are linear least squares of
// science/least_squares.h and carry its FitReport.
//
// As in fits.h: an uncertainty of 0 or NaN means "not known". A fit over
// points that all carry one is weighted by them (weights 1/sigma^2), its
// sigma the formal one from the covariance, and chi2/ndf says whether the
// scatter agrees (the caller may scale by sqrt(chi2/ndf)). Otherwise it is
// unweighted, its sigma from the scatter of the points about the fit (NaN
// without a degree of freedom), and chi2/ndf has no value. The formulas are
// in docs/uncertainties.md.
#pragma once

#include <limits>
#include <span>

#include "science/least_squares.h"

namespace science {

// --- the foil thickness ---------------------------------------------------------

struct ThicknessPoint {
    double T = 0;       // measured transmission
    double sigmaT = 0;  // its uncertainty, 0 or NaN when not known
    double mu = 0;      // tabulated linear attenuation rho * mu/rho at the point, 1/cm
};

struct ThicknessFit {
    double d = std::numeric_limits<double>::quiet_NaN();  // cm
    double sigma = std::numeric_limits<double>::quiet_NaN();
    int used = 0;  // points with 0 < T < 1 and mu > 0
    bool weighted = false;
    // weighted: sum of (r / sigma)^2; unweighted: sum of r^2 (r in -ln T)
    double chi2 = std::numeric_limits<double>::quiet_NaN();
    int ndf = 0;                                                   // used - 1
    double chi2PerNdf = std::numeric_limits<double>::quiet_NaN();  // weighted fits only
    FitReport report;                                              // the value d
};

// The thickness d of -ln T = mu d, fitted by least squares through the
// origin over the points with 0 < T < 1 and a positive, finite mu (in
// ln T the uncertainty is sigmaT / T).
ThicknessFit fitThickness(std::span<const ThicknessPoint> points);

// --- the angle offset --------------------------------------------------------------

// A measured line: the centre of a peak and what it is.
struct LinePeak {
    double angle = 0;   // measured glancing angle, degrees
    double sigma = 0;   // its uncertainty, degrees; 0 or NaN when not known
    int order = 1;      // n
    double lambda = 0;  // tabulated wavelength, pm
};

// The glancing angle of order n of the wavelength: n lambda = 2d sin(theta),
// degrees; NaN when the reflection does not exist (n lambda > 2d).
double braggAngle(double lambdaPm, int order, double twoDPm);

struct OffsetFit {
    double delta = std::numeric_limits<double>::quiet_NaN();  // degrees
    double sigma = std::numeric_limits<double>::quiet_NaN();
    int used = 0;  // lines whose reflection exists
    bool weighted = false;
    // weighted: sum of (r / sigma)^2; unweighted: sum of r^2 (r in degrees)
    double chi2 = std::numeric_limits<double>::quiet_NaN();
    int ndf = 0;                                                   // used - 1
    double chi2PerNdf = std::numeric_limits<double>::quiet_NaN();  // weighted fits only
    FitReport report;                                              // the value delta
};

// One angle offset delta for all lines, n lambda = 2d sin(angle - delta),
// by least squares in the angle.
OffsetFit fitAngleOffset(std::span<const LinePeak> lines, double twoDPm);

struct ZeroError {
    double value = std::numeric_limits<double>::quiet_NaN();  // pm
    double sigma = std::numeric_limits<double>::quiet_NaN();
};

// The wavelength offset that the angle offset delta (+- sigma, degrees)
// makes at lambda in first order: 2d sin(theta + delta) - lambda with
// 2d sin(theta) = lambda. It is what the zero error subtracts from the
// wavelengths read with that offset. `scalePm` is the 2d the wavelengths
// were read with, when it is not the crystal's own.
ZeroError zeroErrorAt(double delta, double sigmaDelta, double twoDPm, double lambdaPm,
                      double scalePm = 0);

}  // namespace science
