// The K alpha doublet of a line spectrum: K alpha1 and K alpha2 as two
// Gaussians of one common width on a straight background, fitted to the
// points around the K alpha of one order that the line analysis placed
// (science/line_spectrum.h).
//
// The model, in the glancing angle x (degrees):
//   y = c0 + c1 (x - xm) + A [g(x - theta1) + r g(x - theta2)],
//   g(u) = exp(-u^2 / (2 w^2)),  theta_k = delta + asin(n lambda_k / 2d),
//   lambda2 = lambda1 + s,
// with the offset delta and 2d of the line analysis, xm the middle of the
// window. Fitted: c0, c1, A, lambda1, w (as ln w), the ratio r (of the
// heights, which is that of the areas, the width being common) and the
// separation s, or s held at the tabulated lambda2 - lambda1.
//
// The order: the highest in which K alpha was placed as two lines (K alpha1
// and K alpha2), else the highest in which it was placed as one. The
// separation is free when K alpha was placed as two lines (Auto), else held.
// The window: from the K alpha1 peak less 8 widths of the widest K alpha
// peak to the K alpha2 peak plus as many (K alpha as one peak: both ends
// from it), cut 3 widths short of any other peak found; at least 3 points
// more than parameters. Weighted by the counting time (Poisson
// sigma sqrt(R / dt)) when it is known, else unweighted (the sigmas from the
// residuals' scatter). The sigmas of a weighted fit are scaled by
// sqrt(chi2/ndf) when that exceeds 1.
//
// Start: a resolved doublet from its two peaks (lambda1, s, heights, the
// wider width); one peak from the tabulated separation: lambda1 a third of
// it below the peak's, r = 1/2, the width narrowed by the doublet's
// spread (w^2 = width^2 - 2/9 (theta2 - theta1)^2, at least width / 2).
//
// The wavelengths carry the offset's and 2d's sigmas besides the fit's
// (as the lines' own do); the separation carries 2d's.
#pragma once

#include <span>
#include <string>

#include "science/line_spectrum.h"

namespace science {

enum class DoubletSeparation {
    Auto,       // free when K alpha was placed as two lines, else held
    Free,       // fitted
    Tabulated,  // held at the tables' lambda2 - lambda1
};

struct DoubletFit {
    bool ok = false;
    std::string problem;  // English, when not ok
    int order = 0;
    bool resolved = false;                        // K alpha was placed as two lines in this order
    bool separationFree = false;                  // else held at the tabulated separation
    bool timed = false;                           // weighted by the counting time
    double from = kNoFitValue, to = kNoFitValue;  // the window, degrees
    int points = 0;
    double lambda1 = kNoFitValue, sigma1 = kNoFitValue;  // pm
    double lambda2 = kNoFitValue, sigma2 = kNoFitValue;  // pm
    double ratio = kNoFitValue, sigmaRatio = kNoFitValue;
    // pm; its sigma has no value when it is held.
    double separation = kNoFitValue, sigmaSeparation = kNoFitValue;
    double tabulated1 = kNoFitValue, tabulated2 = kNoFitValue;  // pm
    double angle1 = kNoFitValue, angle2 = kNoFitValue;          // the fitted centres, degrees
    double width = kNoFitValue, sigmaWidth = kNoFitValue;       // degrees
    double chi2 = kNoFitValue;
    int ndf = 0;
    double errorScale = 1;  // sqrt(chi2/ndf) when above 1: the sigmas are scaled by it
    FitReport fit;          // values c0, c1, A, lambda1, ln w, r[, s]; sigmas unscaled

    double tabulatedSeparation() const { return tabulated2 - tabulated1; }
};

// The doublet of the spectrum (angle, rate; countingTime 0 or NaN: not
// known) whose lines `a` holds (analysed with `anode`).
DoubletFit fitKAlphaDoublet(std::span<const double> angle, std::span<const double> rate,
                            double countingTime, const LineAnalysis& a, const AnodeLines& anode,
                            DoubletSeparation separation = DoubletSeparation::Auto);

}  // namespace science
