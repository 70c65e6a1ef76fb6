// The Duane-Hunt experiment as plain functions: the short-wavelength limit
// of the continuum in one series, and Planck's constant from the limits of
// several tube voltages.
//
// One series: the rates in order of increasing wavelength, up to the
// anode's lines (points from 97 % of the shortest line's wavelength on are
// left out, so that a scan that goes on to the lines ends before them). Its first
// maximum is the first point at least half as high as the highest rate that
// no neighbour exceeds. The rise starts at the first point that exceeds the
// lowest rate up to that maximum by more than 2 % of the height between
// them; the background is the mean of the points before it (at least two:
// a series whose first point already rises has none). The flank is the
// run of points, from the first at 15 % of the maximum above the background
// up to the last at 65 % (the maximum itself left out); at least 3 points.
// A straight line is fitted to the flank, weighted by the counting sigmas
// sqrt(R / dt) when the counting time is known, and lambda_min is where it
// cuts the background. Its sigma comes from the line's covariance (scaled
// by sqrt(chi2/ndf) when that exceeds 1) and the sigma of the background.
//
// Several series: lambda_min = k / U + l0 fitted over the limits, weighted
// by their sigmas, the sigmas scaled by sqrt(chi2/ndf) when it exceeds 1;
// h = e k / c. The intercept l0 takes up what shifts every limit alike (an
// offset of the goniometer's zero), which h from a single series,
// e U lambda_min / c, does not.
#pragma once

#include <limits>
#include <span>

#include "science/fits.h"

namespace science {

// Elementary charge (C) and speed of light (m/s), exact in the SI.
constexpr double kElementaryCharge = 1.602176634e-19;
constexpr double kSpeedOfLight = 299792458.0;

// Why a series gives no limit.
enum class LimitProblem {
    None,
    TooFewPoints,  // fewer than 5 points with values
    NoBackground,  // fewer than 2 points before the rise
    ShortFlank,    // fewer than 3 points between 15 % and 65 %
    BadFit,        // the flank's line does not rise
};

struct ShortWavelengthLimit {
    LimitProblem problem = LimitProblem::TooFewPoints;
    double lambdaMin = kNoFitValue, sigma = kNoFitValue;  // pm
    double background = kNoFitValue, sigmaBackground = kNoFitValue;
    int backgroundPoints = 0;
    double maximum = kNoFitValue;  // rate of the first maximum
    int flankPoints = 0;
    // The flank's first and last point (indexes into the points given).
    int flankFirst = -1, flankLast = -1;
    LineFitResult line;  // rate = slope * lambda + intercept over the flank
    double errorScale = 1;
};

// `lambda` and `rate` of one series (points whose rate has no value are
// left out); `countingTime` per point in s, 0 or NaN when not known;
// `shortestLine` the anode's shortest line (K beta) in pm, NaN for none;
// the flank from `bandLow` to `bandHigh` of the height (15 % to 65 % unless
// told otherwise).
ShortWavelengthLimit findShortWavelengthLimit(std::span<const double> lambda,
                                              std::span<const double> rate, double countingTime,
                                              double shortestLine, double bandLow = 0.15,
                                              double bandHigh = 0.65);

struct PlanckFit {
    LineFitResult line;  // lambda_min on 1 / U (kV)
    int used = 0;
    double k = kNoFitValue, sigmaK = kNoFitValue;    // pm kV
    double l0 = kNoFitValue, sigmaL0 = kNoFitValue;  // pm
    double h = kNoFitValue, sigmaH = kNoFitValue;    // J s
    double errorScale = 1;                           // sqrt(chi2/ndf) when above 1
};

// The straight line lambda_min = k / U + l0 through the limits (U in kV,
// lambda in pm), weighted by the sigmas when every one is known.
PlanckFit fitPlanck(std::span<const double> kV, std::span<const double> lambdaMin,
                    std::span<const double> sigma);

// h = e k / c for k in pm kV.
double planckFromSlope(double kPmKV);
// e U lambda_min / c: h from one series alone.
double planckFromLimit(double kV, double lambdaPm);

}  // namespace science
