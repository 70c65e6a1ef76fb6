// Absorption edges of absorber scans and Moseley's law over them.
//
// The edge of one scan: a blurred step, c Phi((theta - theta0) / w) with Phi
// the normal distribution function, on a straight trend a + b (theta -
// theta0), fitted to the rate against angle over the points within 0.6
// degrees of the steepest rise of the rate (weighted by counting statistics,
// sigma^2 = rate / dt, when the counting time dt is known; a point of rate 0
// or below, which holds no counts, left out). The steepest
// rise is sought within 1 degree of the element's tabulated edge (0.4
// degrees for an L edge) when the element is known, else over the whole
// scan; a rise from 0.45 degrees below one of the anode's lines to 0.3
// above it is the line's, never taken for an edge, and its points are left
// out of the fit.
//
// Moseley's law: sqrt(E_K) = sqrt(R_inf) (Z - s), fitted as a straight line
// sqrt(E) = a Z + b (weighted by the edges' sigmas), R_inf = a^2, s = -b/a;
// the screening constant of one edge sigma_K = Z - sqrt(E_K / R) with R =
// 13.6057 eV. The formulas are in docs/uncertainties.md.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "science/least_squares.h"

namespace science {

// The Rydberg energy, eV.
inline constexpr double kRydbergEV = 13.6057;

struct EdgeSearch {
    std::span<const double> angle, rate;  // degrees, 1/s
    double countingTime = kNoFitValue;    // s per step; NaN: unweighted
    double expected = kNoFitValue;        // the tabulated edge's angle; NaN: anywhere
    double reach = 1.0;                   // degrees either side of `expected`
    std::vector<double> lineAngles;       // the anode's lines on this crystal, degrees
};

struct StepEdge {
    bool ok = false;
    std::string problem;                              // English, when not ok
    double angle = kNoFitValue, sigma = kNoFitValue;  // theta0, degrees
    double width = kNoFitValue;                       // w, degrees
    double height = kNoFitValue;                      // c, 1/s
    double start = kNoFitValue;                       // the midpoint of the steepest rise, degrees
    double chi2PerNdf = kNoFitValue;
    double errorScale = 1;  // sigma scaled by sqrt(chi2/ndf) when above 1
    bool weighted = false;
    int points = 0;
    int leftOut = 0;  // points of the window of rate 0 or below (no counts), left out
    // The fit itself, for its report and curve: the parameters a, b, c,
    // theta0 - start and w (w held, without a sigma, when the step is
    // sharper than the points resolve), over the angles from..to.
    FitReport fit;
    double from = kNoFitValue, to = kNoFitValue;
};

StepEdge fitStepEdge(const EdgeSearch& s);
// The fitted step at angle theta: a + b (theta - theta0) + c Phi((theta -
// theta0) / w).
double stepEdgeAt(const StepEdge& e, double theta);

// The edge of a scan as wavelength and energy: lambda = 2d sin(theta -
// offset), E = hc / lambda, their sigmas from the angle's.
struct EdgeEnergy {
    double lambda = kNoFitValue, sigmaLambda = kNoFitValue;  // pm
    double energy = kNoFitValue, sigmaEnergy = kNoFitValue;  // keV
};
EdgeEnergy edgeEnergy(double angle, double sigmaAngle, double twoD, double offset);

// sigma_K = Z - sqrt(E / R), E in keV.
double screeningOf(int Z, double energyKeV);

struct MoseleyFit {
    bool ok = false;
    double rydberg = kNoFitValue, sigmaRydberg = kNoFitValue;      // eV
    double screening = kNoFitValue, sigmaScreening = kNoFitValue;  // s
    double chi2PerNdf = kNoFitValue;
    double errorScale = 1;  // the sigmas scaled by sqrt(chi2/ndf) above 1
    bool weighted = false;
    int points = 0;
};
// The fit over the edges of the elements Z with energies E (keV) and their
// sigmas (empty: unweighted, the sigmas from the scatter).
MoseleyFit fitMoseley(std::span<const int> Z, std::span<const double> energyKeV,
                      std::span<const double> sigmaKeV);

// The L doublet: the screening constant sigma_L of the L2-L3 separation dE
// (x = dE / R), Sommerfeld's fine-structure formula solved for it:
// sigma_L = Z - sqrt((4/alpha sqrt(x) - 5 x) (1 + 19/32 alpha^2 x)).
double doubletScreening(int Z, double l2KeV, double l3KeV);

}  // namespace science
