#include "science/calibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "science/fits.h"

namespace science {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = std::numbers::pi / 180;

bool known(double sigma) {
    return sigma > 0 && std::isfinite(sigma);
}

struct OriginPoint {
    double x, y, sigmaY;
};

// The least-squares slope of y = slope * x through the origin, weighted by
// 1 / sigma^2 when every point has its sigma, with its sigma (from the
// weights, or else from the scatter), chi2 and ndf, into `fit`.
template <class Fit>
void fitThroughOrigin(const std::vector<OriginPoint>& ps, bool allKnown, Fit& fit,
                      double Fit::*slope) {
    fit.used = static_cast<int>(ps.size());
    if (ps.empty()) return;
    fit.weighted = allKnown;
    std::vector<Observation> obs;
    for (const OriginPoint& p : ps) obs.push_back({p.y, allKnown ? 1 / (p.sigmaY * p.sigmaY) : 1});
    fit.report = linearLeastSquares(
        obs, allKnown, 1, [&](std::size_t k, std::span<const double>, std::span<double> f) {
            f[0] = ps[k].x;
            return 0.0;
        });
    const FitReport& r = fit.report;
    fit.ndf = fit.used - 1;
    if (!r.ok()) return;
    fit.*slope = r.values[0];
    fit.chi2 = r.chi2;
    fit.sigma = r.sigma(0);
    fit.chi2PerNdf = r.chi2PerNdf();
}

}  // namespace

ThicknessFit fitThickness(std::span<const ThicknessPoint> points) {
    std::vector<OriginPoint> ps;
    bool allKnown = true;
    for (const ThicknessPoint& p : points) {
        if (!(p.T > 0 && p.T < 1) || !(p.mu > 0) || !std::isfinite(p.mu)) continue;
        const double sigmaY = known(p.sigmaT) ? p.sigmaT / p.T : kNaN;
        allKnown = allKnown && known(sigmaY);
        ps.push_back({p.mu, -std::log(p.T), sigmaY});
    }
    ThicknessFit fit;
    fitThroughOrigin(ps, allKnown, fit, &ThicknessFit::d);
    return fit;
}

double braggAngle(double lambdaPm, int order, double twoDPm) {
    const double s = order * lambdaPm / twoDPm;
    if (!(twoDPm > 0) || !(s >= 0 && s <= 1)) return kNaN;
    return std::asin(s) / kDeg;
}

OffsetFit fitAngleOffset(std::span<const LinePeak> lines, double twoDPm) {
    // With theta_i fixed by the tables the model angle_i = theta_i + delta
    // is linear in delta: its least-squares value is the (weighted) mean of
    // angle_i - theta_i, a fit through the origin with x = 1.
    std::vector<OriginPoint> rs;
    bool allKnown = true;
    for (const LinePeak& l : lines) {
        const double theta = braggAngle(l.lambda, l.order, twoDPm);
        if (!std::isfinite(theta) || !std::isfinite(l.angle)) continue;
        allKnown = allKnown && known(l.sigma);
        rs.push_back({1, l.angle - theta, l.sigma});
    }
    OffsetFit fit;
    fitThroughOrigin(rs, allKnown, fit, &OffsetFit::delta);
    return fit;
}

ZeroError zeroErrorAt(double delta, double sigmaDelta, double twoDPm, double lambdaPm,
                      double scalePm) {
    ZeroError z;
    const double theta = braggAngle(lambdaPm, 1, twoDPm);
    if (!std::isfinite(theta) || !std::isfinite(delta)) return z;
    const double scale = scalePm > 0 ? scalePm : twoDPm;
    const double a = (theta + delta) * kDeg;
    z.value = scale * std::sin(a) - lambdaPm;
    if (std::isfinite(sigmaDelta)) z.sigma = std::fabs(scale * std::cos(a) * kDeg) * sigmaDelta;
    return z;
}

namespace {

// The rate at x by linear interpolation between the points around it; 0
// outside the scan.
double rateAt(std::span<const double> angle, std::span<const double> rate, double x) {
    for (std::size_t i = 1; i < angle.size(); ++i) {
        const double x0 = angle[i - 1], x1 = angle[i];
        if (x0 <= x && x <= x1 && x1 > x0) {
            const double y0 = rate[i - 1], y1 = rate[i];
            if (!std::isfinite(y0) || !std::isfinite(y1)) return 0;
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    }
    return 0;
}

constexpr double kMaxHalfWindow = 1.0;  // degrees

}  // namespace

LineSearch findAnodeLines(std::span<const double> angle, std::span<const double> rate,
                          double countingTime, double twoDPm, double kAlphaPm, double kBetaPm) {
    LineSearch search;
    const std::size_t n = std::min(angle.size(), rate.size());
    if (n < 2 || !(twoDPm > 0)) return search;
    angle = angle.first(n);
    rate = rate.first(n);
    for (int order = 1; order <= 9; ++order) {
        for (const auto& [name, lambda] :
             {std::pair<const char*, double>{"Ka", kAlphaPm}, {"Kb", kBetaPm}}) {
            const double theta = braggAngle(lambda, order, twoDPm);
            if (std::isfinite(theta) && order * lambda < twoDPm)
                search.wanted.push_back({order, name, lambda, theta});
        }
    }
    if (search.wanted.empty()) return search;

    double best = -1;
    for (int step = -200; step <= 200; ++step) {
        const double shift = step / 100.0;
        double sum = 0;
        for (const WantedLine& w : search.wanted) sum += rateAt(angle, rate, w.theta + shift);
        if (sum > best) {
            best = sum;
            search.coarseShift = shift;
        }
    }

    const double lo = angle.front(), hi = angle.back();
    const bool timed = countingTime > 0 && std::isfinite(countingTime);
    for (const WantedLine& w : search.wanted) {
        const double c = w.theta + search.coarseShift;
        double half = kMaxHalfWindow;
        for (const WantedLine& o : search.wanted)
            if (o.theta != w.theta) half = std::min(half, 0.45 * std::fabs(o.theta - w.theta));
        if (!(lo + half <= c && c <= hi - half)) continue;
        std::vector<float> xs, ys;
        std::vector<double> sigmas;
        for (std::size_t i = 0; i < n; ++i) {
            if (std::fabs(angle[i] - c) > half || !std::isfinite(rate[i])) continue;
            xs.push_back(static_cast<float>(angle[i]));
            ys.push_back(static_cast<float>(rate[i]));
            if (timed) sigmas.push_back(std::sqrt(std::max(rate[i], 1.0) / countingTime));
        }
        const PeakFitResult fit = fitGaussianPeak(xs, ys, sigmas);
        if (fit.status != FitStatus::Ok) continue;
        double scale = std::isfinite(fit.chi2PerNdf) ? fit.chi2PerNdf : 1.0;
        if (timed) scale = std::max(scale, 1.0);
        const double sigmaAmplitude = fit.sigmaAmplitude * std::sqrt(scale);
        const double sigmaCentre = fit.sigmaCentre * std::sqrt(scale);
        if (!(fit.amplitude > 5 * sigmaAmplitude) || !(fit.width > 0.02 && fit.width < 0.6) ||
            !(xs.front() < fit.centre && fit.centre < xs.back()) || !std::isfinite(sigmaCentre))
            continue;
        search.found.push_back({w, fit.centre, sigmaCentre, fit.width});
    }
    return search;
}

}  // namespace science
