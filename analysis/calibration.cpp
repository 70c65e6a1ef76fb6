/*
 * Two one-parameter least-squares fits and the conversion of an angle offset into a wavelength
 * error. fitThickness fits a line through the origin to -ln T against mu; fitAngleOffset averages
 * measured minus Bragg angles, the latter from braggAngle, which zeroErrorAt also uses. Both fits
 * first drop unusable points, then weight by 1/sigma² only if each point kept has a usable sigma;
 * otherwise the weights are 1 and the error comes from the scatter. Angles pass between functions
 * in degrees.
 */
#include "analysis/calibration.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = std::numbers::pi / 180;

// NaN fails the first comparison, and zero is refused because the weight 1/sigma² would divide by
// it.
bool known(double sigma) {
    return sigma > 0 && std::isfinite(sigma);
}

}  // namespace

ThicknessFit fitThickness(std::span<const ThicknessPoint> points) {
    struct P {
        double x, y, sigmaY;
    };
    std::vector<P> ps;
    bool allKnown = true;
    for (const ThicknessPoint& p : points) {
        // Written as negated comparisons so that a NaN is dropped too. A point dropped here has no
        // say in whether the fit is weighted.
        if (!(p.T > 0 && p.T < 1) || !(p.mu > 0) || !std::isfinite(p.mu)) continue;
        // The error of ln T is sigma T / T: T = 0.5 with sigma 0.01 gives 0.02.
        const double sigmaY = known(p.sigmaT) ? p.sigmaT / p.T : kNaN;
        allKnown = allKnown && known(sigmaY);
        ps.push_back({p.mu, -std::log(p.T), sigmaY});
    }
    ThicknessFit fit;
    fit.used = static_cast<int>(ps.size());
    if (ps.empty()) return fit;
    fit.weighted = allKnown;

    double sxx = 0, sxy = 0;
    for (const P& p : ps) {
        const double w = allKnown ? 1 / (p.sigmaY * p.sigmaY) : 1;
        sxx += w * p.x * p.x;
        sxy += w * p.x * p.y;
    }
    // Minimises the sum of w (y - d x)². Unweighted points (1, 0.1) and (2, 0.2) give 0.5 / 5 =
    // 0.1.
    fit.d = sxy / sxx;
    double ss = 0;  // sum of (weighted) squared residuals
    for (const P& p : ps) {
        const double r = (p.y - fit.d * p.x) / (allKnown ? p.sigmaY : 1);
        ss += r * r;
    }
    fit.chi2 = ss;
    fit.ndf = fit.used - 1;
    if (allKnown) {
        fit.sigma = 1 / std::sqrt(sxx);
        if (fit.ndf > 0) fit.chi2PerNdf = ss / fit.ndf;
    } else if (fit.ndf > 0) {
        // Without weights the scatter stands in for the variance of y; a single point has no
        // scatter, so sigma keeps its default.
        fit.sigma = std::sqrt(ss / fit.ndf / sxx);
    }
    return fit;
}

double braggAngle(double lambdaPm, int order, double twoDPm) {
    const double s = order * lambdaPm / twoDPm;
    // The negated tests also turn NaN into a NaN result, as they do an order the crystal cannot
    // reflect (s above 1). For order 2, 100 pm and 2d = 400 pm, s = 0.5 and the angle is 30
    // degrees.
    if (!(twoDPm > 0) || !(s >= 0 && s <= 1)) return kNaN;
    return std::asin(s) / kDeg;
}

OffsetFit fitAngleOffset(std::span<const LinePeak> lines, double twoDPm) {
    // With theta_i fixed by the tables the model angle_i = theta_i + delta
    // is linear in delta: its least-squares value is the (weighted) mean of
    // angle_i - theta_i.
    struct R {
        double r, sigma;
    };
    std::vector<R> rs;
    bool allKnown = true;
    for (const LinePeak& l : lines) {
        const double theta = braggAngle(l.lambda, l.order, twoDPm);
        if (!std::isfinite(theta) || !std::isfinite(l.angle)) continue;
        // Comes after the skip, so a line without a Bragg angle cannot turn the weighting off.
        allKnown = allKnown && known(l.sigma);
        rs.push_back({l.angle - theta, l.sigma});
    }
    OffsetFit fit;
    fit.used = static_cast<int>(rs.size());
    if (rs.empty()) return fit;
    fit.weighted = allKnown;

    double sw = 0, swr = 0;
    for (const R& r : rs) {
        const double w = allKnown ? 1 / (r.sigma * r.sigma) : 1;
        sw += w;
        swr += w * r.r;
    }
    fit.delta = swr / sw;
    double ss = 0;
    for (const R& r : rs) {
        const double e = (r.r - fit.delta) / (allKnown ? r.sigma : 1);
        ss += e * e;
    }
    fit.chi2 = ss;
    fit.ndf = fit.used - 1;
    if (allKnown) {
        fit.sigma = 1 / std::sqrt(sw);
        if (fit.ndf > 0) fit.chi2PerNdf = ss / fit.ndf;
    } else if (fit.ndf > 0) {
        fit.sigma = std::sqrt(ss / fit.ndf / sw);
    }
    return fit;
}

ZeroError zeroErrorAt(double delta, double sigmaDelta, double twoDPm, double lambdaPm) {
    ZeroError z;
    const double theta = braggAngle(lambdaPm, 1, twoDPm);
    if (!std::isfinite(theta) || !std::isfinite(delta)) return z;
    const double a = (theta + delta) * kDeg;
    z.value = twoDPm * std::sin(a) - lambdaPm;
    // The derivative of 2d sin(a) is 2d cos(a) per radian; kDeg makes it per degree, the unit of
    // sigmaDelta.
    if (std::isfinite(sigmaDelta)) z.sigma = std::fabs(twoDPm * std::cos(a) * kDeg) * sigmaDelta;
    return z;
}

}  // namespace analysis
