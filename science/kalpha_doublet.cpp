/*
 * Fits the K alpha doublet by turning the placed lines into starting values, a window of points
 * and a model of six or seven parameters, then unpacking the report of levenbergMarquardt into a
 * DoubletFit. The points stay in degrees while the fit runs over wavelengths, so the offset and 2d
 * of the line analysis link the two throughout. An early return leaves ok false and problem set,
 * with the fields filled so far kept; ok turns true only at the very end.
 */
#include "science/kalpha_doublet.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "science/least_squares.h"

namespace science {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// The window reaches this many widths beyond the outer centres,
constexpr double kWindowWidths = 8;
// and stops this many widths of another peak short of it.
constexpr double kClearWidths = 3;

bool isKAlpha(LineName l) {
    return l == LineName::KAlpha || l == LineName::KAlpha1 || l == LineName::KAlpha2;
}

// The K alpha peaks of one order: K alpha1 and K alpha2, or K alpha alone
// (as `first`).
struct KAlphaPeaks {
    int order = 0;
    const AssignedLine* first = nullptr;
    const AssignedLine* second = nullptr;
};

// An order is gathered whole each time one of its K alpha lines comes up. An order with K alpha2
// alone is skipped, and without a usable order `first` stays null, which the caller reports. The
// pointers lead into a.lines and hold only as long as it does.
KAlphaPeaks pickOrder(const LineAnalysis& a) {
    KAlphaPeaks best;
    for (const AssignedLine& l : a.lines) {
        if (!isKAlpha(l.line)) continue;
        KAlphaPeaks k;
        k.order = l.order;
        for (const AssignedLine& m : a.lines) {
            if (m.order != l.order) continue;
            if (m.line == LineName::KAlpha || m.line == LineName::KAlpha1) k.first = &m;
            if (m.line == LineName::KAlpha2) k.second = &m;
        }
        if (k.first == nullptr) continue;
        const bool twoK = k.second != nullptr, twoBest = best.second != nullptr;
        // A pair beats a single line whatever the order, and the order decides between equals: a
        // pair in order 1 wins over a single line in order 3, but a pair in order 2 wins over
        // both.
        if (best.first == nullptr || twoK > twoBest || (twoK == twoBest && k.order > best.order))
            best = k;
    }
    return best;
}

// Degrees of asin(x) per unit of x.
double dAsinDeg(double s) {
    return 1 / (kDeg * std::sqrt(1 - s * s));
}

}  // namespace

DoubletFit fitKAlphaDoublet(std::span<const double> angle, std::span<const double> rate,
                            double countingTime, const LineAnalysis& a, const AnodeLines& anode,
                            DoubletSeparation separation) {
    DoubletFit d;
    d.tabulated1 = anode.kAlpha1;
    d.tabulated2 = anode.kAlpha2;
    d.timed = countingTime > 0 && std::isfinite(countingTime);
    const KAlphaPeaks k = a.ok ? pickOrder(a) : KAlphaPeaks{};
    if (k.first == nullptr) {
        d.problem = "no K alpha line";
        return d;
    }
    d.order = k.order;
    d.resolved = k.second != nullptr;
    d.separationFree = separation == DoubletSeparation::Free ||
                       (separation == DoubletSeparation::Auto && d.resolved);
    const double n = k.order, twoD = a.twoD, offset = a.offset;
    // The negated comparison also turns away a NaN 2d.
    if (!(twoD > 0) || !std::isfinite(offset)) {
        d.problem = "no crystal spacing";
        return d;
    }
    const auto thetaOf = [&](double lambda) {
        return offset + std::asin(n * lambda / twoD) / kDeg;
    };
    const auto lambdaOf = [&](double theta) {
        return twoD * std::sin((theta - offset) * kDeg) / n;
    };

    // The start.
    const SpectrumPeak& p1 = k.first->peak;
    double lambda1 = 0, sep = d.tabulatedSeparation(), width = p1.width, ratio = 0.5;
    double height = p1.height;
    if (d.resolved) {
        const SpectrumPeak& p2 = k.second->peak;
        lambda1 = lambdaOf(p1.centre);
        if (d.separationFree) sep = lambdaOf(p2.centre) - lambda1;
        width = std::max(p1.width, p2.width);
        ratio = std::clamp(p2.height / p1.height, 0.05, 2.0);
    } else {
        // With heights 1 and 1/2 the centroid of the pair lies 0.5 / 1.5 = 1/3 of the separation
        // above lambda1.
        lambda1 = lambdaOf(p1.centre) - sep / 3;
        const double spread = thetaOf(lambda1 + sep) - thetaOf(lambda1);
        // Two lines weighted 2/3 and 1/3 add 2/9 spread^2 to the variance. Width 0.3 and spread
        // 0.3 give sqrt(0.09 - 0.02) = 0.26; the floor keeps the root real when the spread is too
        // large.
        width = std::sqrt(
            std::max(p1.width * p1.width - 2.0 / 9 * spread * spread, p1.width * p1.width / 4));
        // The two lines are taken to overlap at the top, so a peak of 300 starts A at 200.
        height = p1.height / (1 + ratio);
    }
    if (!(n * (lambda1 + sep) / twoD < 1) || !(width > 0) || !(height > 0)) {
        d.problem = "the K alpha lines lie beyond the crystal's reach";
        return d;
    }
    // The window, from the peaks.
    const double theta1 = p1.centre, theta2 = d.resolved ? k.second->peak.centre : p1.centre;
    const double widest = d.resolved ? std::max(p1.width, k.second->peak.width) : p1.width;
    double from = theta1 - kWindowWidths * widest, to = theta2 + kWindowWidths * widest;
    for (const SpectrumPeak& q : a.peaks) {
        // The doublet's own peaks, known by their `top`, must not cut the window. A peak lying
        // between the two centres cuts neither side.
        if (q.top == p1.top || (d.resolved && q.top == k.second->peak.top)) continue;
        if (q.centre < theta1)
            from = std::max(from, q.centre + kClearWidths * q.width);
        else if (q.centre > theta2)
            to = std::min(to, q.centre - kClearWidths * q.width);
    }
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < std::min(angle.size(), rate.size()); ++i) {
        if (!std::isfinite(angle[i]) || !std::isfinite(rate[i])) continue;
        if (angle[i] < from || angle[i] > to) continue;
        // The weight below divides by the rate, so a zero must not get through.
        if (d.timed && !(rate[i] > 0)) continue;  // no counting sigma
        xs.push_back(angle[i]);
        ys.push_back(rate[i]);
    }
    const std::size_t parameters = d.separationFree ? 7 : 6;
    d.points = static_cast<int>(xs.size());
    if (xs.size() < parameters + 3) {
        d.problem = "too few points around K alpha";
        return d;
    }
    // The ends are those of the points used, not the limits asked for, and the fitted centres are
    // checked against them later.
    d.from = *std::min_element(xs.begin(), xs.end());
    d.to = *std::max_element(xs.begin(), xs.end());
    const double xm = (d.from + d.to) / 2;

    std::vector<Observation> obs;
    // The variance of a rate is R / dt: 100 per second counted for 4 s has variance 25 and weight
    // 0.04.
    for (double y : ys) obs.push_back({y, d.timed ? countingTime / y : 1.0});
    const double background = std::isfinite(p1.continuum) ? p1.continuum : 0;
    // This order fixes the indices used in the model and in reading the report. The separation
    // comes last so that the other six keep their places when it is held.
    std::vector<double> start{background, 0, height, lambda1, std::log(width), ratio};
    if (d.separationFree) start.push_back(sep);
    const double heldSep = d.tabulatedSeparation();
    const FitModel model = [&](std::size_t i, std::span<const double> p, std::span<double> g) {
        const double x = xs[i];
        const double s = d.separationFree ? p[6] : heldSep;
        const double w = std::exp(p[4]);
        const double arg1 = n * p[3] / twoD, arg2 = n * (p[3] + s) / twoD;
        std::fill(g.begin(), g.end(), 0);
        // An angle that does not exist makes chi2 NaN; the fitter then rejects the trial and
        // raises its damping.
        if (!(std::fabs(arg2) < 1) || !(std::fabs(arg1) < 1)) return kNoFitValue;
        const double t1 = offset + std::asin(arg1) / kDeg, t2 = offset + std::asin(arg2) / kDeg;
        const double z1 = (x - t1) / w, z2 = (x - t2) / w;
        const double g1 = std::exp(-0.5 * z1 * z1), g2 = std::exp(-0.5 * z2 * z2);
        const double dt1 = n / twoD * dAsinDeg(arg1), dt2 = n / twoD * dAsinDeg(arg2);
        const double A = p[2], r = p[5];
        g[0] = 1;
        g[1] = x - xm;
        g[2] = g1 + r * g2;
        g[3] = A * (g1 * z1 / w * dt1 + r * g2 * z2 / w * dt2);
        // Both terms appear because lambda2 = lambda1 + s moves with lambda1; the separation's own
        // derivative has the second term only.
        g[4] = A * (g1 * z1 * z1 + r * g2 * z2 * z2);
        g[5] = A * g2;
        if (d.separationFree) g[6] = A * r * g2 * z2 / w * dt2;
        return p[0] + p[1] * (x - xm) + A * (g1 + r * g2);
    };
    d.fit = levenbergMarquardt(obs, d.timed, start, model);
    if (!d.fit.ok()) {
        d.problem = "the doublet fit failed";
        return d;
    }
    const FitReport& f = d.fit;
    d.chi2 = f.chi2;
    d.ndf = f.ndf;
    d.errorScale = f.errorScale();
    const double scale = d.errorScale;
    d.lambda1 = f.values[3];
    d.separation = d.separationFree ? f.values[6] : heldSep;
    d.lambda2 = d.lambda1 + d.separation;
    d.angle1 = thetaOf(d.lambda1);
    d.angle2 = thetaOf(d.lambda2);
    d.width = std::exp(f.values[4]);
    // The fit gives the sigma of ln w, which is the relative sigma of w.
    d.sigmaWidth = d.width * f.sigma(4) * scale;
    d.ratio = f.values[5];
    d.sigmaRatio = f.sigma(5) * scale;
    // A converged fit can still fail here, and its numbers then stay in the result beside ok =
    // false.
    if (!(d.ratio > 0) || !(f.values[2] > 0) || !(d.angle1 >= d.from && d.angle2 <= d.to) ||
        !std::isfinite(d.sigmaRatio)) {
        d.problem = "the doublet fit gives no two lines in the window";
        return d;
    }
    // The offset's and 2d's sigmas, as the lines' own wavelengths carry them.
    const double sOffset = std::isfinite(a.sigmaOffset) ? a.sigmaOffset : 0;
    const double rel2d = std::isfinite(a.sigmaTwoD) ? a.sigmaTwoD / twoD : 0;
    // Adds the independent sigmas in quadrature. The offset enters through d lambda / d theta, the
    // 2d as a relative error: 0.001 of 70 pm is 0.07 pm.
    const auto carried = [&](double lambda, double theta, double fitVariance) {
        const double byOffset = twoD * std::cos((theta - offset) * kDeg) / n * sOffset * kDeg;
        return std::sqrt(fitVariance * scale * scale + byOffset * byOffset +
                         lambda * lambda * rel2d * rel2d);
    };
    const double v1 = f.covariance(3, 3);
    double v2 = v1;
    // A held separation is a constant, so lambda2 shares the fit variance of lambda1; a free one
    // needs the variance of a sum, covariance included.
    if (d.separationFree) {
        v2 = v1 + f.covariance(6, 6) + 2 * f.covariance(3, 6);
        d.sigmaSeparation = std::sqrt(f.covariance(6, 6) * scale * scale +
                                      d.separation * d.separation * rel2d * rel2d);
    }
    d.sigma1 = carried(d.lambda1, d.angle1, v1);
    d.sigma2 = carried(d.lambda2, d.angle2, v2);
    d.ok = true;
    return d;
}

}  // namespace science
