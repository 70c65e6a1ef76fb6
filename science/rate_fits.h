// The fits of the lab's tables of rates: the counter's dead time from the
// rate against the tube current, the onset of the bremsstrahlung at a fixed
// angle from the rate against the tube voltage (Duane-Hunt by a voltage
// scan), and the attenuation coefficient from the rate against the
// absorber's thickness (Beer-Lambert). All through science/least_squares.h.
//
// A table gives rates without their counting time; where a fit is weighted
// by the counts, a point of rate N counts N in one second (1/N as the
// weight of a rate, N that of its logarithm), and a weighted fit whose
// chi2/ndf is above 1 has its sigmas scaled by sqrt(chi2/ndf) (`scale`), so
// that the time taken does not decide the sigmas given.
#pragma once

#include <span>
#include <vector>

#include "science/least_squares.h"
#include "science/reference_data.h"

namespace science {

// --- dead time: N = f(a I, tau) ------------------------------------------------

enum class CounterModel { NonParalysable, Paralysable };

struct CounterModelFit {
    FitReport fit;  // parameters a (1/(s mA)) and tau (s)
    double a = kNoFitValue, sigmaA = kNoFitValue;
    double tau = kNoFitValue, sigmaTau = kNoFitValue;
    double scale = 1;          // weighted fits: what the sigmas were scaled by
    double rms = kNoFitValue;  // the residuals' root mean square over ndf, 1/s
};

// The non-paralysable N = aI / (1 + aI tau) and the paralysable
// N = aI exp(-aI tau), each fitted unweighted (sigmas from the scatter) and
// weighted by the counts (chi2/ndf given, sigmas scaled above 1).
// Levenberg-Marquardt from a = the largest N/I, tau = 0. Points with I <= 0
// or N <= 0 are left out.
struct CurrentDeadTime {
    CounterModelFit nonParalysable, paralysable;                  // unweighted
    CounterModelFit nonParalysableWeighted, paralysableWeighted;  // weighted
    int points = 0;
    // The model of the smaller chi2 of the weighted fits (with the same
    // points and parameters, the smaller residual).
    CounterModel better = CounterModel::NonParalysable;
    bool ok() const;
};

double counterModel(CounterModel m, double aI, double tau);

CurrentDeadTime fitDeadTimeFromCurrent(std::span<const double> current,
                                       std::span<const double> rate);

// --- voltage scan -----------------------------------------------------------------------

// The rate at a fixed wavelength against the tube voltage U rises from the
// background as a straight line from the onset U0 = hc / (e lambda) on.
// The background: the mean of the lowest voltages' rates up to the last
// before the rate first exceeds twice the lowest rate. The line: the points
// after them whose rate stands above the background by more than a tenth
// of the highest rise (the points in the blurred foot of the onset lie
// below it), fitted weighted by the counts. U0: where the line meets the
// background; its sigma from the line's covariance (the background held).
struct VoltageOnset {
    FitStatus status = FitStatus::TooFewPoints;
    FitReport line;  // rate = p0 + p1 U
    double background = kNoFitValue;
    int backgroundPoints = 0, linePoints = 0;
    double firstLineVoltage = kNoFitValue;
    double U0 = kNoFitValue, sigmaU0 = kNoFitValue;  // units of the voltages
    double scale = 1;
    bool ok() const { return status == FitStatus::Ok; }
};

// `voltage` ascending or not; points are taken in ascending voltage.
VoltageOnset fitVoltageOnset(std::span<const double> voltage, std::span<const double> rate);

// h = e U0 lambda / c in J s, U0 in kV, lambda in pm.
double planckFromOnset(double U0kV, double lambdaPm);

// --- Beer-Lambert -----------------------------------------------------------------------

// ln(N / I) = ln N0 - mu d fitted by weighted least squares: the weight of
// a point is its counts, N t (t: the counting time, 1 s when not known),
// whatever I it is normalised by (the tube current, or 1).
struct Attenuation {
    FitReport line;                                  // ln(N/I) = p0 - mu d: p1 = -mu
    double mu = kNoFitValue, sigmaMu = kNoFitValue;  // 1 / the unit of d
    double scale = 1;
    int points = 0;
    bool ok() const { return line.ok(); }
};

// Points with N <= 0, I <= 0 or t <= 0 are left out. `norm` and `time`
// empty: 1 each.
Attenuation fitAttenuation(std::span<const double> thickness, std::span<const double> rate,
                           std::span<const double> norm, double time);

// The wavelengths (pm) in [fromPm, toPm] at which the tabulated mu/rho of
// `absorber` (science/reference_data.h) equals `muOverRho` (cm^2/g):
// where the tabulated curve, taken every 0.05 pm, crosses it, interpolated
// linearly. Between two absorption edges there is one at most.
std::vector<double> wavelengthsOfMassAttenuation(const Absorber& absorber, double muOverRho,
                                                 double fromPm, double toPm);

}  // namespace science
