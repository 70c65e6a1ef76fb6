// Fits of measured values against tabulated ones: the foil thickness from
// the transmission and the tabulated attenuation, and the goniometer's
// angle offset from the anode's lines. Plain functions, no screen, no state;
// the fits are linear least squares of science/least_squares.h and carry
// its FitReport.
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
#include <vector>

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

// --- the anode's lines in a spectrum ---------------------------------------------

// A line looked for: its order and name, its tabulated wavelength and the
// Bragg angle that gives.
struct WantedLine {
    int order = 1;
    const char* name = "";  // "Ka", "Kb"
    double lambda = 0;      // pm
    double theta = 0;       // degrees
};

// A line found: a Gaussian on a straight background fitted around the
// expected angle.
struct FoundLine {
    WantedLine line;
    double centre = 0, sigma = 0;  // degrees
    double width = 0;              // standard deviation, degrees
};

struct LineSearch {
    std::vector<WantedLine> wanted;  // every order with n lambda < 2d
    std::vector<FoundLine> found;    // those whose peak lies in the scan
    double coarseShift = 0;          // degrees, the step-by-step estimate
};

// The K alpha (kAlphaPm, the weighted mean of K alpha1 and alpha2) and K
// beta lines of the anode in every order that fits, found in a scan of
// (angle, rate) points in rising angle:
//  1. the whole set at once: the trial offset (-2 .. 2 degrees in steps of
//     0.01) at which the summed rate at the shifted angles is largest;
//  2. each peak's centre by fitGaussianPeak over the points within 0.45
//     times the distance to the nearest other line (at most 1 degree),
//     weighted by sqrt(max(R, 1) / dt) when the counting time dt is known,
//     the centre's sigma scaled by sqrt(chi2/ndf) when that is above 1 (or
//     from the scatter without dt);
//  3. a peak whose amplitude is below 5 sigma, whose width lies outside
//     0.02 .. 0.6 degrees or whose centre leaves its window is not there
//     (a forbidden order, a line filtered out) and is left out.
LineSearch findAnodeLines(std::span<const double> angle, std::span<const double> rate,
                          double countingTime, double twoDPm, double kAlphaPm, double kBetaPm);

}  // namespace science
