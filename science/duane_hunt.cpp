/*
 * Turns measured rate curves into wavelength limits, and those limits into Planck's constant. One
 * series passes through a chain of stages (filtering, first maximum, background, flank, line),
 * each working on the indexes the previous one found, and a stage that fails returns early with
 * its reason and whatever was filled in so far. The caller collects the limits and their sigmas
 * over several voltages for the second fit. Both fits go through fitLine and widen their sigmas by
 * the same chi2 rule.
 */
#include "science/duane_hunt.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "science/uncertainty.h"

namespace science {

ShortWavelengthLimit findShortWavelengthLimit(std::span<const double> lambda,
                                              std::span<const double> rate, double countingTime,
                                              double shortestLine, double bandLow,
                                              double bandHigh) {
    ShortWavelengthLimit r;
    const std::size_t n0 = std::min(lambda.size(), rate.size());
    std::vector<double> x, y;
    std::vector<int> index;
    x.reserve(n0);
    y.reserve(n0);
    index.reserve(n0);
    for (std::size_t k = 0; k < n0; ++k) {
        if (!std::isfinite(lambda[k]) || !std::isfinite(rate[k])) continue;
        // A NaN shortestLine makes this comparison false, so no point is dropped.
        if (lambda[k] >= 0.97 * shortestLine) continue;
        x.push_back(lambda[k]);
        y.push_back(rate[k]);
        // Skipped points shift the positions in x and y; index leads back to the caller's
        // numbering.
        index.push_back(static_cast<int>(k));
    }
    const int n = static_cast<int>(y.size());
    if (n < 5) return r;
    const bool timed = countingTime > 0 && std::isfinite(countingTime);

    // The first maximum.
    const double highest = *std::max_element(y.begin(), y.end());
    int m = 0;
    for (int i = 0; i < n; ++i) {
        // An end point counts as unexceeded on its open side, and the first point of a plateau
        // qualifies. If all rates are negative none reaches half the highest, m stays 0 and the
        // series ends as NoBackground.
        const bool left = i == 0 || y[i] >= y[i - 1];
        const bool right = i == n - 1 || y[i] >= y[i + 1];
        if (y[i] >= 0.5 * highest && left && right) {
            m = i;
            break;
        }
    }
    const double M = y[m];
    r.maximum = M;

    // The background before the rise.
    const double low = *std::min_element(y.begin(), y.begin() + m + 1);
    int rise = 0;
    while (rise < m && !(y[rise] > low + 0.02 * (M - low))) ++rise;
    if (rise < 2 || !(M > low)) {
        r.problem = LimitProblem::NoBackground;
        return r;
    }
    double bg = 0;
    for (int i = 0; i < rise; ++i) bg += y[i];
    bg /= rise;
    double varBg = 0;
    if (timed) {
        // Variance of a mean of counted rates: 4 counts/s over 5 points of 10 s gives 4 / 50 =
        // 0.08.
        varBg = std::max(bg, 0.0) / (countingTime * rise);
    } else if (rise > 1) {
        for (int i = 0; i < rise; ++i) varBg += (y[i] - bg) * (y[i] - bg);
        varBg /= static_cast<double>(rise - 1) * rise;
    }
    r.background = bg;
    r.sigmaBackground = std::sqrt(varBg);
    r.backgroundPoints = rise;

    // The flank.
    const double lo = bg + bandLow * (M - bg), hi = bg + bandHigh * (M - bg);
    int first = rise;
    while (first < m && y[first] < lo) ++first;
    // last ends one past the flank. With a background of 10 and a maximum of 110 the run starts at
    // 25 and stops before the first rate above 75.
    int last = first;
    while (last < m && y[last] <= hi) ++last;
    r.flankPoints = last - first;
    if (r.flankPoints < 3) {
        r.problem = LimitProblem::ShortFlank;
        return r;
    }
    r.flankFirst = index[static_cast<std::size_t>(first)];
    r.flankLast = index[static_cast<std::size_t>(last - 1)];
    std::vector<double> sigma;
    if (timed) {
        for (int i = first; i < last; ++i) sigma.push_back(rateSigma(y[i], countingTime));
    }
    // sigma holds the flank alone, so x and y must be cut to the same range to stay in step with
    // it.
    const auto span = [&](const std::vector<double>& v) {
        return std::span<const double>(v.data() + first, static_cast<std::size_t>(last - first));
    };
    r.line = fitLine(span(x), span(y), sigma);
    const LineFitResult& L = r.line;
    if (L.status != FitStatus::Ok || !(L.slope > 0)) {
        r.problem = LimitProblem::BadFit;
        return r;
    }
    double scale2 = 1;
    if (L.weighted && L.chi2PerNdf > 1) scale2 = L.chi2PerNdf;
    r.errorScale = std::sqrt(scale2);
    const double s = L.slope, c = L.intercept;
    const double l0 = (bg - c) / s;
    // Propagation through l0 = (bg - c) / s, whose derivatives by c and s are -1/s and -l0/s. The
    // background's variance is added unscaled because it does not come from the line fit.
    double var = scale2 * (L.sigmaIntercept * L.sigmaIntercept +
                           l0 * l0 * L.sigmaSlope * L.sigmaSlope + 2 * l0 * L.covariance);
    var = (var + varBg) / (s * s);
    r.lambdaMin = l0;
    r.sigma = std::sqrt(std::max(var, 0.0));
    r.problem = LimitProblem::None;
    return r;
}

PlanckFit fitPlanck(std::span<const double> kV, std::span<const double> lambdaMin,
                    std::span<const double> sigma) {
    PlanckFit p;
    const std::size_t n = std::min(kV.size(), lambdaMin.size());
    std::vector<double> x, y, s;
    bool allSigmas = sigma.size() >= n;
    for (std::size_t k = 0; k < n; ++k) {
        if (!(kV[k] > 0) || !std::isfinite(lambdaMin[k])) continue;
        x.push_back(1 / kV[k]);
        y.push_back(lambdaMin[k]);
        const double sk = k < sigma.size() ? sigma[k] : kNoFitValue;
        // One unusable sigma makes the whole fit unweighted; passed on, it would make fitLine drop
        // that limit.
        if (!(sk > 0) || !std::isfinite(sk)) allSigmas = false;
        s.push_back(sk);
    }
    if (!allSigmas) s.clear();
    p.line = fitLine(x, y, s);
    p.used = p.line.points;
    if (p.line.status != FitStatus::Ok) return p;
    double scale = 1;
    if (p.line.weighted && p.line.chi2PerNdf > 1) scale = std::sqrt(p.line.chi2PerNdf);
    p.errorScale = scale;
    p.k = p.line.slope;
    p.sigmaK = p.line.sigmaSlope * scale;
    p.l0 = p.line.intercept;
    p.sigmaL0 = p.line.sigmaIntercept * scale;
    p.h = planckFromSlope(p.k);
    p.sigmaH = planckFromSlope(p.sigmaK);
    return p;
}

// A slope of 1239.84 pm kV gives about 6.626e-34 J s. The conversion is purely proportional, so it
// serves for sigmas too.
double planckFromSlope(double kPmKV) {
    // pm kV = 1e-12 m * 1e3 V
    return kElementaryCharge * kPmKV * 1e-9 / kSpeedOfLight;
}

double planckFromLimit(double kV, double lambdaPm) {
    return planckFromSlope(kV * lambdaPm);
}

}  // namespace science
