// The arithmetic of the analysis commands, as plain functions: no screen, no
// keyboard, no error policy. A function that can fail returns 0 or the
// error code of the failure (5 bad argument, 6 overflow, 11 division by
// zero) and then leaves its results unchanged; the calling command raises
// the code under the policy in force.
//
// Point arrays are indexed 1..n, as everywhere in the program: element 0
// is not used, and n is at most the size less one. Values are single
// precision; each formula is evaluated in double precision and rounded once
// when it is stored.
#pragma once

#include <limits>
#include <span>

#include "science/least_squares.h"

namespace science {

// Points x(1..n) of a curve or spectrum, element 0 unused.
using Points = std::span<const float>;

// A result without a value.
inline constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

// The dead-time corrected rate R * F^R, rounded to single precision.
int deadTimeCorrected(float rate, float F, float& corrected);

// --- transmission -----------------------------------------------------------

// The first j in 2..n with x(j-1) <= v <= x(j); 0 when there is none (v
// outside the table, or a table in descending order).
int bracketIndex(Points x, int n, float v);

// The same search, repeated on one table: a table in ascending order (as
// spectra are) is searched by bisection, any other one point by point.
class BracketSearch {
  public:
    BracketSearch(Points x, int n);
    int find(float v) const;

  private:
    Points x_;
    int n_;
    bool ascending_ = true;
};

// y at v by the straight line through points j-1 and j: the slope is stored
// in single precision first, then (v - x(j-1)) * slope + y(j-1). 11 when
// the two abscissas are equal.
int interpolateAt(Points x, Points y, int j, float v, float& out);

// T = (r * F^r - f2) / (R * F^R - f1). 11 for a zero denominator.
int transmissionPoint(float r, float R, float F, float f1, float f2, float& T);

// A transmission point is kept when 0 <= T < 1.
inline bool acceptedTransmission(float T) {
    return T >= 0 && T < 1;
}

// --- attenuation coefficient and the lambda-cube law ------------------------

// mu = -ln(T) / d: 5 for T <= 0, 11 for d = 0.
int attenuationCoefficient(float T, float d, float& mu);
// ln v: 5 for v <= 0.
int naturalLog(float v, float& out);

// The straight line y = slope * x + intercept fitted by least squares to
// points a..b, with the sums in double precision. A statement that fails
// leaves its result without a value (all abscissas equal: 11 for both).
struct LineFit {
    float slope = kNoValue;
    float intercept = kNoValue;
    int error = 0;  // the first error met
};
LineFit leastSquaresLine(Points x, Points y, int a, int b);

// --- the line through two points --------------------------------------------

// Slope and intercept of a vertical line (and the ordinates on it).
constexpr float kVerticalLine = 1e27f;
// Two abscissas closer than this count as one.
constexpr float kSameAbscissa = 1e-27f;

// mode 1: slope and intercept of the line through (x1, y1) and (x2, y2), or
// both kVerticalLine when |x1 - x2| (rounded to single) is not above
// kSameAbscissa. Any other mode: y1 and y2 on that line at x1 and x2, or
// both kVerticalLine for a vertical line. Returns 6 when a result does not
// fit a single (the targets keep their values).
int lineThroughPoints(float& x1, float& x2, float& y1, float& y2, float& slope, float& intercept,
                      int mode);

// --- derivative ---------------------------------------------------------------

// Derivative dy/dx at each point 1..n by a sliding least-squares polynomial
// of degree p over a window of w points: at an inner point the slope of the
// polynomial fitted around it, at the first and last w/2 points the slope
// of the first and the last polynomial there.
//
// status 1 (output untouched) when p is outside 1..6 or n outside
// 1..(the size of x, y and out) - 1; else 0. The window is widened to p + 1 points and made
// odd when needed, and `w` receives the size used. A point whose window
// holds a point without a value gets no value; so does every point when n is
// smaller than the window. Returns 0, or the error met: 11 when a window's
// normal matrix is singular (points with equal abscissas; the points it
// serves get no value), 6 when a derivative does not fit a single. Each
// window's normal matrix, stored column by column, is inverted by
// invertMatrix (science/least_squares.h).
int polyDerivative(Points x, Points y, std::span<float> out, int n, int& w, int p, int& status);

// --- peak intensity -----------------------------------------------------------

// The integral over points a..b of the dead-time corrected mean of each
// interval above the straight baseline through points a and b: for each
// interval with mean value ym above the mean baseline value bm, I grows by
// (ym * F^ym - bm * F^bm) * (x1 - x0). An interval whose sum fails adds
// nothing; `error` is the first error met.
struct PeakIntegral {
    float value = 0;
    int error = 0;
};
PeakIntegral peakIntegral(Points x, Points y, int a, int b, float F);

}  // namespace science
