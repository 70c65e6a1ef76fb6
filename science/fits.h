// Least-squares fits with uncertainties, as plain functions: a straight line
// (the lambda-cube law, and any other line), an absorption edge as a blurred
// step, and a Gaussian peak on a linear background.
//
// Every fit takes the points' values and, optionally, their sigmas. With
// sigmas it is weighted (weights 1/sigma^2) and the parameter sigmas come
// from the covariance matrix (J'WJ)^-1 as it stands; chi2/ndf says whether
// the scatter agrees with the sigmas (the caller may scale by
// sqrt(chi2/ndf)). Without sigmas (an empty span) the fit is unweighted and
// the parameter sigmas come from the scatter of the residuals,
// s^2 = sum r^2 / ndf, and chi2/ndf has no value.
//
// A point whose abscissa or value has no value (NaN) is left out; in a
// weighted fit so is a point whose sigma has no value or is not above 0 (a
// rate of zero counts, whose counting sigma is 0). `points` says how many
// were used. A fit that cannot be made says why in `status`, and then its
// numbers have no value (NaN), as have those it cannot give (a sigma
// without degrees of freedom).
//
// Each is made with the toolkit of science/least_squares.h and carries its
// FitReport; the named fields are views of it. The formulas are in
// docs/uncertainties.md.
#pragma once

#include <span>

#include "science/least_squares.h"

namespace science {

// --- straight line ------------------------------------------------------------

// y = slope * x + intercept.
struct LineFitResult {
    FitStatus status = FitStatus::TooFewPoints;
    bool weighted = false;
    int points = 0;
    double slope = kNoFitValue, sigmaSlope = kNoFitValue;
    double intercept = kNoFitValue, sigmaIntercept = kNoFitValue;
    double covariance = kNoFitValue;   // of slope and intercept
    double correlation = kNoFitValue;  // covariance / (sigma slope * sigma intercept)
    double chi2 = kNoFitValue;         // weighted: sum of (r / sigma)^2; unweighted: sum of r^2
    int ndf = 0;                       // points - 2
    double chi2PerNdf = kNoFitValue;   // weighted fits only
    // The (weighted) mean abscissa, and the line there with its sigma: at
    // this abscissa the value is uncorrelated with the slope.
    double meanX = kNoFitValue, valueAtMean = kNoFitValue, sigmaValueAtMean = kNoFitValue;
    FitReport report;  // values slope, intercept
};
LineFitResult fitLine(std::span<const double> x, std::span<const double> y,
                      std::span<const double> sigmaY);

// The lambda-cube law: ln mu = S ln lambda + ln Ck fitted to the points
// (ln lambda, ln mu) with the sigmas of ln mu. S is the slope and Ck =
// exp(intercept), as the Calcular box shows them; sigma Ck = Ck sigma(ln Ck).
// S and ln Ck correlate near -1 (ln lambda is far from 0), so Ck alone is
// poorly defined; mu at the weighted mean of ln lambda is not correlated
// with S.
struct LambdaLawFit {
    LineFitResult line;  // slope S, intercept ln Ck, all of the fit
    double S = kNoFitValue, sigmaS = kNoFitValue;
    double lnCk = kNoFitValue, sigmaLnCk = kNoFitValue;
    double Ck = kNoFitValue, sigmaCk = kNoFitValue;
    double lambdaMean = kNoFitValue;                         // exp of the mean of ln lambda
    double muMean = kNoFitValue, sigmaMuMean = kNoFitValue;  // mu there, and its sigma
};
LambdaLawFit fitLambdaLaw(std::span<const float> lnLambda, std::span<const float> lnMu,
                          std::span<const double> sigmaLnMu);

// --- absorption edge --------------------------------------------------------------

// The transmission around an edge as a step blurred by the resolution:
//   T = (a0 + a1 x)(1 - H) + (b0 + b1 x) H,  H = Phi((lambda - edge) / width),
// x = lambda - edge, Phi the standard normal distribution function. Fitted
// by Levenberg-Marquardt from starting values taken from the data: the edge
// at the steepest change of T (smoothed over three points), the width twice
// the mean point spacing, and the four line parameters from the linear
// least squares at those two. A point with T <= 0 (no counts through the
// absorber, or a background above the rate) is no transmission and is left
// out, weighted or not. Six parameters: fewer than 6 usable points is
// TooFewPoints; lines that are one to working precision (no step) are
// Singular.
struct EdgeFitResult {
    FitStatus status = FitStatus::TooFewPoints;
    bool weighted = false;
    int points = 0;
    int nonPositive = 0;  // points with T <= 0 (left out)
    int iterations = 0;
    double edge = kNoFitValue, sigmaEdge = kNoFitValue;    // lambda K
    double width = kNoFitValue, sigmaWidth = kNoFitValue;  // s, above 0
    double a0 = kNoFitValue, sigmaA0 = kNoFitValue, a1 = kNoFitValue,
           sigmaA1 = kNoFitValue;  // the line below the edge
    double b0 = kNoFitValue, sigmaB0 = kNoFitValue, b1 = kNoFitValue,
           sigmaB1 = kNoFitValue;  // the line above it
    double chi2 = kNoFitValue;
    int ndf = 0;
    double chi2PerNdf = kNoFitValue;  // weighted fits with ndf > 0 only
    FitReport report;                 // values edge, ln width, a0, a1, b0, b1
};
EdgeFitResult fitEdge(std::span<const float> lambda, std::span<const float> T,
                      std::span<const double> sigmaT);

// The model of fitEdge at one wavelength.
double edgeModel(double lambda, double edge, double width, double a0, double a1, double b0,
                 double b1);

// --- Gaussian peak -----------------------------------------------------------------

// A peak as a Gaussian on a straight background,
//   y = amplitude exp(-(x - centre)^2 / (2 width^2)) + c0 + c1 (x - xm),
// xm the middle of the abscissas given. Fitted by Levenberg-Marquardt from
// the highest point above the straight line through the end points, with
// the width from the area above that line. Five parameters.
struct PeakFitResult {
    FitStatus status = FitStatus::TooFewPoints;
    bool weighted = false;
    int points = 0;
    int iterations = 0;
    double centre = kNoFitValue, sigmaCentre = kNoFitValue;
    double width = kNoFitValue, sigmaWidth = kNoFitValue;  // the standard deviation, above 0
    double amplitude = kNoFitValue, sigmaAmplitude = kNoFitValue;
    double c0 = kNoFitValue, sigmaC0 = kNoFitValue, c1 = kNoFitValue, sigmaC1 = kNoFitValue;
    double xm = kNoFitValue;
    double chi2 = kNoFitValue;
    int ndf = 0;
    double chi2PerNdf = kNoFitValue;
    FitReport report;  // values centre, ln width, amplitude, c0, c1
};
PeakFitResult fitGaussianPeak(std::span<const float> x, std::span<const float> y,
                              std::span<const double> sigmaY);

}  // namespace science
