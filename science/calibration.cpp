#include "science/calibration.h"

#include <cmath>
#include <numbers>
#include <vector>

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

}  // namespace science
