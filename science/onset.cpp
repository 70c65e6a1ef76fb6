/*
 * Locates the short-wavelength limit of a spectrum by fitting a constant background plus a rising
 * curve blurred by a Gaussian. fitOnset takes its background, maximum and first guess from
 * findShortWavelengthLimit, keeps the leading points up to a chosen height, weights them and
 * passes them to levenbergMarquardt. The fit and onsetModel share the same blurred curve, so a
 * curve drawn from the fitted parameters is the one that was fitted.
 */
#include "science/onset.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "science/duane_hunt.h"

namespace science {

namespace {

// The unblurred shape above lambda_min.
double shape(double t, double lambdaMin, OnsetShape kind) {
    if (!(t > lambdaMin)) return 0;
    const double d = t - lambdaMin;
    if (kind == OnsetShape::Linear) return d;
    // The factor (lambda_min / t)^2 bends the rise over, with its top at t = 2 lambda_min: for
    // lambda_min = 20 and t = 40 the result is 20 * 0.25 = 5.
    const double q = lambdaMin / t;
    return d * q * q;
}

// (g * S)(lambda) with the amplitude 1.
double blurred(double lambda, double lambdaMin, double blur, OnsetShape kind) {
    // The fit may step to a negative blur; only its size counts.
    const double s = std::fabs(blur);
    // A vanishing blur would divide by zero below, so the sharp shape is used instead.
    if (!(s > 1e-9 * std::fabs(lambdaMin))) return shape(lambda, lambdaMin, kind);
    if (kind == OnsetShape::Linear) {
        // The linear shape has a closed form. At lambda = lambda_min it gives about 0.4 s, where
        // the unblurred shape gives 0.
        const double z = (lambda - lambdaMin) / s;
        const double Phi = 0.5 * std::erfc(-z / std::numbers::sqrt2);
        const double phi = std::exp(-0.5 * z * z) / std::sqrt(2 * std::numbers::pi);
        return (lambda - lambdaMin) * Phi + s * phi;
    }
    // Simpson's rule over t from the larger of lambda_min and lambda - 8 s
    // to lambda + 8 s: the kink of S lies on the lower end, so the
    // integrand is smooth inside.
    const double a = std::max(lambdaMin, lambda - 8 * s), b = lambda + 8 * s;
    // The whole reach of the Gaussian lies below lambda_min, where the shape is zero.
    if (!(b > a)) return 0;
    constexpr int n = 96;  // even
    const double h = (b - a) / n;
    const double norm = 1 / (s * std::sqrt(2 * std::numbers::pi));
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = a + i * h;
        const double u = (lambda - t) / s;
        const double f = shape(t, lambdaMin, kind) * std::exp(-0.5 * u * u);
        // Simpson weights 1, 4, 2, ..., 4, 1, which need an even n.
        sum += f * (i == 0 || i == n ? 1 : (i % 2 == 1 ? 4 : 2));
    }
    return sum * h / 3 * norm;
}

}  // namespace

double onsetModel(double lambda, double background, double slope, double lambdaMin, double blur,
                  OnsetShape shapeKind) {
    return background + slope * blurred(lambda, lambdaMin, blur, shapeKind);
}

OnsetLimit fitOnset(std::span<const double> lambda, std::span<const double> rate,
                    double countingTime, double shortestLine, OnsetOptions options) {
    OnsetLimit r;
    // The background and the first maximum as the flank rule finds them.
    const ShortWavelengthLimit flank =
        findShortWavelengthLimit(lambda, rate, countingTime, shortestLine);
    if (flank.problem == LimitProblem::TooFewPoints) return r;
    if (flank.problem == LimitProblem::NoBackground) {
        r.problem = OnsetProblem::NoBackground;
        return r;
    }
    const std::size_t n0 = std::min(lambda.size(), rate.size());
    std::vector<double> x, y;
    for (std::size_t k = 0; k < n0; ++k) {
        if (!std::isfinite(lambda[k]) || !std::isfinite(rate[k])) continue;
        // Keeps clear of the foot of the first line: with shortestLine = 60, points from 58.2 up
        // are dropped. A NaN drops none.
        if (lambda[k] >= 0.97 * shortestLine) continue;
        x.push_back(lambda[k]);
        y.push_back(rate[k]);
    }
    const double bg = flank.background, M = flank.maximum;
    // With background 10, maximum 110 and window 0.5 the level is 60; the fit ends before the
    // first point above it, even if later points fall back.
    const double level = bg + options.window * (M - bg);
    std::size_t end = 0;
    while (end < y.size() && y[end] <= level) ++end;
    r.points = static_cast<int>(end);
    if (end < 6) return r;
    const int rise = flank.backgroundPoints;

    const bool timed = countingTime > 0 && std::isfinite(countingTime);
    // Without a counting time, the smallest positive rate bounds the variance from below, so a
    // zero rate gets a finite weight.
    double floor = 0;
    if (!timed) {
        floor = M;
        for (std::size_t i = 0; i < end; ++i)
            if (y[i] > 0) floor = std::min(floor, y[i]);
    }
    std::vector<Observation> obs(end);
    for (std::size_t i = 0; i < end; ++i) {
        // The variance of a timed rate is rate / time, with the rate held to at least one count:
        // over 10 s a rate of 5 weighs 2 and a rate of 0 weighs 100.
        obs[i].y = y[i];
        obs[i].w =
            timed ? countingTime / std::max(y[i], 1 / countingTime) : 1 / std::max(y[i], floor);
    }
    const double step = std::fabs(x[1] - x[0]);
    const double l0 = flank.problem == LimitProblem::None
                          ? flank.lambdaMin
                          : x[static_cast<std::size_t>(std::max(rise - 1, 0))];
    const double xl = x[end - 1];
    // The starting slope is the secant from the guessed limit to the last point, or the full rise
    // over one step if that point is not beyond the limit.
    const double a0 = xl > l0 ? (y[end - 1] - bg) / (xl - l0) : (M - bg) / step;
    const OnsetShape kind = options.shape;
    const FitModel model = [&](std::size_t i, std::span<const double> p,
                               std::span<double> g) -> double {
        const double t = x[i];
        const double G = blurred(t, p[2], p[3], kind);
        g[0] = 1;
        g[1] = G;
        // The step of the central differences follows the blur but stays at 1e-6 or more, so it
        // cannot vanish with it.
        const double dl = 1e-4 * std::max(std::fabs(p[3]), 1e-2);
        g[2] = p[1] * (blurred(t, p[2] + dl, p[3], kind) - blurred(t, p[2] - dl, p[3], kind)) /
               (2 * dl);
        g[3] = p[1] * (blurred(t, p[2], p[3] + dl, kind) - blurred(t, p[2], p[3] - dl, kind)) /
               (2 * dl);
        return p[0] + p[1] * G;
    };
    r.fit = levenbergMarquardt(obs, true, {bg, a0, l0, 0.5 * step}, model);
    if (!r.fit.ok() || !(r.fit.value(1) > 0)) {
        r.problem = OnsetProblem::BadFit;
        return r;
    }
    // Untimed weights are known only up to a common factor, so the scatter sets the scale in
    // either direction: chi2 = 18 with ndf = 8 gives 1.5.
    r.errorScale = timed ? r.fit.errorScale()
                         : (r.fit.ndf > 0 ? std::sqrt(r.fit.chi2 / r.fit.ndf) : kNoFitValue);
    r.background = r.fit.value(0);
    r.slope = r.fit.value(1);
    r.lambdaMin = r.fit.value(2);
    r.blur = std::fabs(r.fit.value(3));
    r.sigma = r.fit.sigma(2) * r.errorScale;
    // A limit outside the fitted points is an extrapolation and is refused. The values stay filled
    // in, so callers must look at problem first.
    if (!std::isfinite(r.sigma) || !(r.lambdaMin > x[0]) || !(r.lambdaMin < x[end - 1])) {
        r.problem = OnsetProblem::BadFit;
        return r;
    }
    r.problem = OnsetProblem::None;
    return r;
}

}  // namespace science
