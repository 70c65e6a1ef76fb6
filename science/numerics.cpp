/*
 * Computes dead-time corrected rates, transmission, interpolation, logarithms, straight-line fits,
 * sliding polynomial derivatives and peak areas over points indexed from 1. Most formulas run on
 * Checked values, which carry a failure along to storeSingle; that rounds the result to float or
 * hands back the error code. The small functions return that code at once, while the loops in
 * polyDerivative and peakIntegral keep the first code and go on with the remaining points.
 * peakIntegral calls lineThroughPoints twice over: in mode 1 for the baseline, then in mode 0 to
 * read it at the ends of an interval.
 */
#include "science/numerics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "science/checked.h"
#include "science/least_squares.h"

namespace science {

using science::Checked;
using science::storeSingle;

namespace {

// The last point a table of points can hold.
int lastIndex(Points x) {
    // An empty table and one holding just element 0 both give 0, so a range check with a lower
    // bound of 1 rejects either.
    return x.empty() ? 0 : static_cast<int>(x.size()) - 1;
}

// The rate is also the exponent, so the correction is not linear: with F = 1.001 a rate of 100
// becomes about 110.5, and F = 1 changes nothing.
Checked corrected(Checked rate, Checked F) {
    return rate * science::checkedPow(F, rate);
}

}  // namespace

int deadTimeCorrected(float rate, float F, float& out) {
    return storeSingle(corrected(rate, F), out);
}

// --- transmission -----------------------------------------------------------

int bracketIndex(Points x, int n, float v) {
    return BracketSearch(x, n).find(v);
}

// Tests the order once so that later calls of find can bisect. A NaN between points 1 and n fails
// the comparison and leads to the point-by-point search, as bisection needs a fully ordered table.
// The object keeps a view, so the table must outlive it and keep its order.
BracketSearch::BracketSearch(Points x, int n) : x_(x), n_(std::clamp(n, 0, lastIndex(x))) {
    for (int j = 2; j <= n_; ++j)
        if (!(x_[j - 1] <= x_[j])) ascending_ = false;
}

int BracketSearch::find(float v) const {
    if (n_ < 2) return 0;
    if (ascending_) {
        // The first j >= 2 with x(j) >= v; every earlier interval ends
        // below v, so it is the first one holding v when x(j-1) <= v.
        const float* first = x_.data() + 2;
        // One past x(n), since element 0 is skipped.
        const float* end = x_.data() + n_ + 1;
        const float* at = std::lower_bound(first, end, v);
        if (at == end) return 0;
        const int j = static_cast<int>(at - x_.data());
        // The lower test is still needed: for x = 1, 2, 4 the value 3 gives j = 3, but 0.5 lands
        // on j = 2 and is turned away because it lies below x(1). A NaN fails here too.
        return x_[j - 1] <= v && v <= x_[j] ? j : 0;
    }
    for (int j = 2; j <= n_; ++j) {
        if (x_[j - 1] <= v && v <= x_[j]) return j;
    }
    return 0;
}

// Needs j of at least 1; the 0 that a bracket search returns for no interval must be caught by the
// caller. Example: x from 2 to 4, y from 10 to 20 and v = 3 give slope 5 and result 15.
int interpolateAt(Points x, Points y, int j, float v, float& out) {
    float slope = 0;
    if (int e = storeSingle((Checked(y[j]) - y[j - 1]) / (Checked(x[j]) - x[j - 1]), slope))
        return e;
    return storeSingle((Checked(v) - x[j - 1]) * slope + y[j - 1], out);
}

// The offsets are crossed against the argument order: f2 belongs to r and f1 to R. Both come off
// after the dead-time correction. With F = 1, r = 30, R = 110, f1 = 10 and f2 = 5, T = 25 / 100 =
// 0.25.
int transmissionPoint(float r, float R, float F, float f1, float f2, float& T) {
    const Checked numerator = corrected(r, F) - f2;
    const Checked denominator = corrected(R, F) - f1;
    return storeSingle(numerator / denominator, T);
}

// --- attenuation coefficient and the lambda-cube law ------------------------

namespace {
// A failed value passes through untouched, so the error of the logarithm reaches storeSingle.
Checked negated(Checked x) {
    if (x.ok()) x.value = -x.value;
    return x;
}
}  // namespace

int attenuationCoefficient(float T, float d, float& mu) {
    return storeSingle(negated(science::checkedLog(T)) / d, mu);
}

int naturalLog(float v, float& out) {
    return storeSingle(science::checkedLog(v), out);
}

LineFit leastSquaresLine(Points x, Points y, int a, int b) {
    LineFit fit;
    if (a < 1 || b > std::min(lastIndex(x), lastIndex(y)) || a > b) {
        fit.error = science::error::kBadArgument;
        return fit;
    }
    // With one abscissa for all points the common denominator is zero; the
    // sums below would hide that behind rounding.
    bool oneAbscissa = true;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int k = a; k <= b; ++k) {
        const double xk = x[k], yk = y[k];
        if (x[k] != x[a]) oneAbscissa = false;
        sx += xk;
        sy += yk;
        sxx += xk * xk;
        sxy += xk * yk;
    }
    const double n = b - a + 1;
    // The sign is the reverse of the usual n sxx - sx^2, and both numerators below are reversed to
    // match. For (1,3), (2,5), (3,7) it is 36 - 42 = -6, giving slope -12 / -6 = 2 and intercept
    // -6 / -6 = 1.
    const Checked denominator = oneAbscissa ? Checked(0) : Checked(sx * sx - n * sxx);
    const int e1 = storeSingle((Checked(sx) * sy - Checked(n) * sxy) / denominator, fit.slope);
    const int e2 =
        storeSingle((Checked(sx) * sxy - Checked(sxx) * sy) / denominator, fit.intercept);
    // Both results are attempted, so one can hold a value while the other failed; the slope's
    // error takes precedence.
    fit.error = e1 != 0 ? e1 : e2;
    return fit;
}

// --- the line through two points --------------------------------------------

int lineThroughPoints(float& x1, float& x2, float& y1, float& y2, float& slope, float& intercept,
                      int mode) {
    if (mode == 1) {
        float dx = 0;
        if (int e = storeSingle(Checked(x1) - x2, dx)) return e;
        // A vertical line is a valid outcome with return code 0; callers recognise it by the
        // slope. The rounded dx serves this test alone, and the slope below divides by the
        // unrounded difference.
        if (!(std::fabs(dx) > kSameAbscissa)) {
            slope = kVerticalLine;
            intercept = kVerticalLine;
            return 0;
        }
        // Locals hold the results until both are stored, so a failing intercept leaves the
        // caller's slope as it was.
        float s = 0, c = 0;
        if (int e = storeSingle((Checked(y1) - y2) / (Checked(x1) - x2), s)) return e;
        if (int e = storeSingle(Checked(y1) - Checked(s) * x1, c)) return e;
        slope = s;
        intercept = c;
        return 0;
    }
    // A NaN slope also takes this branch, because the comparison is negated.
    if (!(slope < kVerticalLine)) {
        y1 = kVerticalLine;
        y2 = kVerticalLine;
        return 0;
    }
    float v1 = 0, v2 = 0;
    if (int e = storeSingle(Checked(slope) * x1 + intercept, v1)) return e;
    if (int e = storeSingle(Checked(slope) * x2 + intercept, v2)) return e;
    y1 = v1;
    y2 = v2;
    return 0;
}

// --- derivative ---------------------------------------------------------------

int polyDerivative(Points x, Points y, std::span<float> out, int n, int& w, int p, int& status) {
    constexpr int kMaxDegree = 6;
    status = 0;
    if (p < 1 || p > kMaxDegree || n < 1 ||
        n > std::min({lastIndex(x), lastIndex(y), lastIndex(out)})) {
        status = 1;
        return 0;
    }
    // Fewer than p + 1 points cannot fix p + 1 coefficients. With p = 3 and w = 2 the window
    // becomes 4, then 5, and h = 2 points lie on either side of the centre.
    if (w < p + 1) w = p + 1;
    if (w % 2 == 0) ++w;  // a window has a centre point
    const int m = p + 1;
    const int h = w / 2;

    std::vector<double> derivative(static_cast<std::size_t>(n) + 1, 0.0);
    // When n is below the window size the loop over s makes no pass, so the points have to start
    // out as missing.
    std::vector<bool> missing(static_cast<std::size_t>(n) + 1, n < 2 * h + 1);
    int error = 0;

    std::array<double, 2 * kMaxDegree + 1> sums{};  // sum of u^k, k = 0..2p
    std::array<double, kMaxDegree + 1> moments{};   // sum of y u^c, c = 0..p
    std::array<double, (kMaxDegree + 1) * (kMaxDegree + 1)> normal{};
    std::array<double, kMaxDegree + 1> coef{};

    for (int s = h + 1; s <= n - h; ++s) {
        // The points this window serves: its centre, and the ends of the
        // spectrum for the first and the last window.
        const int firstServed = s == h + 1 ? 1 : s;
        // With n = 10 and h = 2, s runs from 3 to 8: the first window serves 1..3, the last 8..10.
        // If n equals the window size, one window serves all points.
        const int lastServed = s == n - h ? n : s;
        auto fail = [&](int code) {
            for (int k = firstServed; k <= lastServed; ++k)
                missing[static_cast<std::size_t>(k)] = true;
            if (error == 0) error = code;
        };

        // The polynomial is fitted in u = (x - x(s)) / spread, which gives
        // the same polynomial as the raw abscissa but keeps the normal
        // matrix well conditioned on fine grids far from zero.
        const double centre = x[s];
        double spread = 0;
        bool complete = true;
        for (int k = s - h; k <= s + h; ++k) {
            if (!std::isfinite(x[k]) || !std::isfinite(y[k])) complete = false;
            spread = std::max(spread, std::fabs(x[k] - centre));
        }
        if (!complete) {
            // Code 0 marks the served points missing without recording an error.
            fail(0);
            continue;
        }
        if (spread == 0) {
            fail(science::error::kDivisionByZero);
            continue;
        }

        sums.fill(0);
        moments.fill(0);
        for (int k = s - h; k <= s + h; ++k) {
            const double u = (x[k] - centre) / spread;
            double t = 1;
            for (int c = 0; c <= 2 * p; ++c) {
                sums[static_cast<std::size_t>(c)] += t;
                if (c < m) moments[static_cast<std::size_t>(c)] += y[k] * t;
                t *= u;
            }
        }
        // An entry depends on i + j alone, which is why 2p + 1 power sums fill the whole matrix.
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < m; ++i)
                normal[static_cast<std::size_t>(i + m * j)] = sums[static_cast<std::size_t>(i + j)];
        if (!invertMatrix(std::span<double>(normal.data(), static_cast<std::size_t>(m * m)), m)) {
            fail(science::error::kDivisionByZero);
            continue;
        }
        for (int i = 0; i < m; ++i) {
            double c = 0;
            for (int j = 0; j < m; ++j)
                c += normal[static_cast<std::size_t>(i + m * j)] *
                     moments[static_cast<std::size_t>(j)];
            coef[static_cast<std::size_t>(i)] = c;
        }
        for (int k = firstServed; k <= lastServed; ++k) {
            const double u = (x[k] - centre) / spread;
            double slope = 0, t = 1;
            for (int i = 1; i < m; ++i) {
                slope += i * coef[static_cast<std::size_t>(i)] * t;
                t *= u;
            }
            // The slope was taken with respect to u; dividing by spread turns it into dy/dx.
            derivative[static_cast<std::size_t>(k)] = slope / spread;
        }
    }

    // Output is written after the last window has been read, so out may share storage with y.
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        float v = kNoValue;
        if (!missing[k]) {
            if (int e = storeSingle(derivative[k], v)) {
                v = kNoValue;
                if (error == 0) error = e;
            }
        }
        out[k] = v;
    }
    return error;
}

// --- peak intensity -----------------------------------------------------------

PeakIntegral peakIntegral(Points x, Points y, int a, int b, float F) {
    PeakIntegral result;
    if (a < 1 || b > std::min(lastIndex(x), lastIndex(y)) || a >= b) return result;
    // Copies are needed because lineThroughPoints takes its arguments by non-const reference.
    float xa = x[a], xb = x[b], ya = y[a], yb = y[b];
    float m = kVerticalLine, c = kVerticalLine;
    if (int e = lineThroughPoints(xa, xb, ya, yb, m, c, 1)) {
        result.error = e;
        return result;
    }
    auto note = [&](int e) {
        if (result.error == 0) result.error = e;
    };
    for (int k = a; k < b; ++k) {
        float x0 = x[k], x1 = x[k + 1];
        const float y0 = y[k], y1 = y[k + 1];
        float b0 = 0, b1 = 0;
        // If points a and b share an abscissa, m is kVerticalLine and b0 and b1 come back as 1e27,
        // so curve means below that add nothing.
        if (int e = lineThroughPoints(x0, x1, b0, b1, m, c, 0)) {
            note(e);
            continue;
        }
        float curveMean = 0, baseMean = 0;
        if (int e = storeSingle((Checked(y1) + y0) / 2, curveMean)) {
            note(e);
            continue;
        }
        if (int e = storeSingle((Checked(b0) + b1) / 2, baseMean)) {
            note(e);
            continue;
        }
        // Intervals at or below the baseline are skipped, so a dip does not reduce the area.
        if (!(curveMean > baseMean)) continue;
        // Each mean is corrected before the subtraction, because correcting the difference would
        // give another result. With F = 1, means 14 and 10 over a width of 0.5 add 2.
        const Checked area =
            (corrected(curveMean, F) - corrected(baseMean, F)) * (Checked(x1) - x0);
        if (int e = storeSingle(Checked(result.value) + area, result.value)) note(e);
    }
    return result;
}

}  // namespace science
