// The onset of the continuum fitted whole: beside the flank rule of
// science/duane_hunt.h, a model of the rise at the short-wavelength limit.
//
// One series, its points in order of increasing wavelength and left out from
// 97 % of the anode's shortest line on, as the flank rule does; its first
// maximum M and background b (the mean before the rise) found the same way.
// The window runs from the first point up to the last point of the rise at
// or below b + f (M - b), f the window fraction (the first point above that
// level ends it). Over the window the rate is
//
//   mu(lambda) = B + A (g * S)(lambda),
//   S(t) = (t - lambda_min)                       above lambda_min (Linear)
//   S(t) = (t - lambda_min) (lambda_min / t)^2    above lambda_min (Kramers)
//   S(t) = 0                                      below it,
//
// g a Gaussian of width s (pm), the blur of the spectrometer's angular
// resolution, fitted with B, A and lambda_min (free blur). The fit is the
// Levenberg-Marquardt least squares of science/least_squares.h, weighted by
// the Poisson variances R / dt of the points (R floored at one count in dt);
// without a counting time by 1 / R, the sigmas then taken from the scatter.
// With a counting time the sigmas are scaled by sqrt(chi2/ndf) when it
// exceeds 1. A lambda_min outside the window's wavelengths is no limit.
#pragma once

#include <span>

#include "science/least_squares.h"

namespace science {

enum class OnsetShape { Linear, Kramers };

struct OnsetOptions {
    OnsetShape shape = OnsetShape::Kramers;
    double window = 0.6;  // the fraction f of the first maximum above the background
};

enum class OnsetProblem {
    None,
    TooFewPoints,  // fewer than 5 points with values, or fewer than 6 in the window
    NoBackground,  // fewer than 2 points before the rise
    BadFit,        // the fit failed, its slope does not rise or lambda_min leaves the window
};

struct OnsetLimit {
    OnsetProblem problem = OnsetProblem::TooFewPoints;
    double lambdaMin = kNoFitValue, sigma = kNoFitValue;  // pm
    double background = kNoFitValue, slope = kNoFitValue, blur = kNoFitValue;
    int points = 0;  // in the window
    double errorScale = 1;
    FitReport fit;  // values B, A, lambda_min, s
};

// The rate of the model at `lambda` for the parameters B, A, lambda_min, s.
double onsetModel(double lambda, double background, double slope, double lambdaMin, double blur,
                  OnsetShape shape);

// `lambda`, `rate`, `countingTime` and `shortestLine` as for
// findShortWavelengthLimit.
OnsetLimit fitOnset(std::span<const double> lambda, std::span<const double> rate,
                    double countingTime, double shortestLine, OnsetOptions options = {});

}  // namespace science
