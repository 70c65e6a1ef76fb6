#include "science/fits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace science {

namespace {

// One point of a fit: abscissa, value and weight (1/sigma^2, or 1).
struct Point {
    double x, y, w;
};

// The usable points: both coordinates with a value and, when sigmas are
// given, a sigma above 0 and finite.
template <class T>
std::vector<Point> usablePoints(std::span<const T> x, std::span<const T> y,
                                std::span<const double> sigma, bool& weighted) {
    const std::size_t n = std::min(x.size(), y.size());
    weighted = !sigma.empty();
    std::vector<Point> points;
    points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double xk = x[k], yk = y[k];
        if (!std::isfinite(xk) || !std::isfinite(yk)) continue;
        double w = 1;
        if (weighted) {
            const double s = k < sigma.size() ? sigma[k] : kNoFitValue;
            if (!(s > 0) || !std::isfinite(s)) continue;
            w = 1 / (s * s);
        }
        points.push_back({xk, yk, w});
    }
    return points;
}

// The observations of the points, for the toolkit.
std::vector<Observation> observations(const std::vector<Point>& points) {
    std::vector<Observation> obs;
    obs.reserve(points.size());
    for (const Point& p : points) obs.push_back({p.y, p.w});
    return obs;
}

double normalCdf(double z) {
    return 0.5 * std::erfc(-z / std::numbers::sqrt2);
}

double normalDensity(double z) {
    return std::exp(-0.5 * z * z) * (0.5 * std::numbers::inv_sqrtpi * std::numbers::sqrt2);
}

}  // namespace

// --- straight line ------------------------------------------------------------

namespace {

LineFitResult fitLinePoints(const std::vector<Point>& points, bool weighted) {
    LineFitResult fit;
    fit.weighted = weighted;
    fit.points = static_cast<int>(points.size());
    fit.report.weighted = weighted;
    fit.report.points = fit.points;
    if (points.size() < 2) return fit;
    double W = 0, sx = 0;
    bool oneAbscissa = true;
    for (const Point& p : points) {
        W += p.w;
        sx += p.w * p.x;
        if (p.x != points.front().x) oneAbscissa = false;
    }
    // With one abscissa for all points the rounding of the mean would hide
    // that the slope is not determined.
    if (oneAbscissa) {
        fit.status = FitStatus::Singular;
        fit.report.status = FitStatus::Singular;
        return fit;
    }
    // y = a + b (x - mx) about the (weighted) mean abscissa, where the
    // normal matrix is diagonal: a is the value at the mean, uncorrelated
    // with the slope b.
    const double mx = sx / W;
    const std::vector<Observation> obs = observations(points);
    const FitReport centred = linearLeastSquares(
        obs, weighted, 2, [&](std::size_t k, std::span<const double>, std::span<double> f) {
            f[0] = 1;
            f[1] = points[k].x - mx;
            return 0.0;
        });
    fit.status = centred.status;
    if (!centred.ok()) {
        fit.report = centred;
        return fit;
    }
    // slope = b, intercept = a - b mx, and their covariance.
    const double a = centred.values[0], b = centred.values[1];
    const SquareMatrix& c = centred.covariance;
    FitReport& r = fit.report;
    r = centred;
    r.values = {b, a - b * mx};
    r.covariance(0, 0) = c(1, 1);
    r.covariance(0, 1) = r.covariance(1, 0) = c(0, 1) - mx * c(1, 1);
    r.covariance(1, 1) = c(0, 0) - 2 * mx * c(0, 1) + mx * mx * c(1, 1);

    fit.slope = r.values[0];
    fit.intercept = r.values[1];
    fit.sigmaSlope = r.sigma(0);
    fit.sigmaIntercept = r.sigma(1);
    fit.covariance = r.covariance(0, 1);
    fit.correlation = r.correlation(0, 1);
    fit.chi2 = r.chi2;
    fit.ndf = r.ndf;
    fit.chi2PerNdf = r.chi2PerNdf();
    fit.meanX = mx;
    fit.valueAtMean = a;
    fit.sigmaValueAtMean = centred.sigma(0);
    return fit;
}

}  // namespace

LineFitResult fitLine(std::span<const double> x, std::span<const double> y,
                      std::span<const double> sigmaY) {
    bool weighted = false;
    const std::vector<Point> points = usablePoints(x, y, sigmaY, weighted);
    return fitLinePoints(points, weighted);
}

LambdaLawFit fitLambdaLaw(std::span<const float> lnLambda, std::span<const float> lnMu,
                          std::span<const double> sigmaLnMu) {
    bool weighted = false;
    const std::vector<Point> points = usablePoints(lnLambda, lnMu, sigmaLnMu, weighted);
    LambdaLawFit law;
    law.line = fitLinePoints(points, weighted);
    if (law.line.status != FitStatus::Ok) return law;
    law.S = law.line.slope;
    law.sigmaS = law.line.sigmaSlope;
    law.lnCk = law.line.intercept;
    law.sigmaLnCk = law.line.sigmaIntercept;
    law.Ck = std::exp(law.lnCk);
    law.sigmaCk = law.Ck * law.sigmaLnCk;
    law.lambdaMean = std::exp(law.line.meanX);
    law.muMean = std::exp(law.line.valueAtMean);
    law.sigmaMuMean = law.muMean * law.line.sigmaValueAtMean;
    return law;
}

// --- absorption edge --------------------------------------------------------------

double edgeModel(double lambda, double edge, double width, double a0, double a1, double b0,
                 double b1) {
    const double x = lambda - edge;
    const double H = normalCdf(x / width);
    return (a0 + a1 * x) * (1 - H) + (b0 + b1 * x) * H;
}

namespace {

// Parameters: edge, ln width, a0, a1, b0, b1.
constexpr std::size_t kEdgeParameters = 6;

double edgeWithGradient(double lambda, std::span<const double> p, std::span<double> d) {
    const double width = std::exp(p[1]);
    const double x = lambda - p[0];
    const double z = x / width;
    const double H = normalCdf(z), phi = normalDensity(z);
    const double A = p[2] + p[3] * x, B = p[4] + p[5] * x;
    d[0] = -p[3] * (1 - H) - p[5] * H - (B - A) * phi / width;
    d[1] = -(B - A) * phi * z;
    d[2] = 1 - H;
    d[3] = x * (1 - H);
    d[4] = H;
    d[5] = x * H;
    return A * (1 - H) + B * H;
}

// The four line parameters by linear least squares at a given edge and
// width; false when they are not determined.
bool edgeLines(const std::vector<Point>& points, double edge, double width,
               std::vector<double>& p) {
    const FitReport lines =
        linearLeastSquares(observations(points), true, 4,
                           [&](std::size_t k, std::span<const double>, std::span<double> f) {
                               const double x = points[k].x - edge, H = normalCdf(x / width);
                               f[0] = 1 - H;
                               f[1] = x * (1 - H);
                               f[2] = H;
                               f[3] = x * H;
                               return 0.0;
                           });
    if (!lines.ok()) return false;
    p = {edge, std::log(width), lines.values[0], lines.values[1], lines.values[2], lines.values[3]};
    return true;
}

}  // namespace

EdgeFitResult fitEdge(std::span<const float> lambda, std::span<const float> T,
                      std::span<const double> sigmaT) {
    EdgeFitResult fit;
    bool weighted = false;
    std::vector<Point> points = usablePoints(lambda, T, sigmaT, weighted);
    // T <= 0 is no transmission: left out whether or not its sigma would
    // have left it out already.
    for (std::size_t k = 0; k < lambda.size() && k < T.size(); ++k)
        if (std::isfinite(lambda[k]) && std::isfinite(T[k]) && !(T[k] > 0)) ++fit.nonPositive;
    std::erase_if(points, [](const Point& p) { return !(p.y > 0); });
    fit.weighted = weighted;
    fit.points = static_cast<int>(points.size());
    if (points.size() < kEdgeParameters) return fit;
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x < b.x; });
    const std::size_t n = points.size();
    const double first = points.front().x, last = points.back().x;
    if (!(last > first)) {
        fit.status = FitStatus::Singular;
        return fit;
    }

    // The edge starts at the steepest change of T, smoothed over three
    // points, in the direction of the whole step (from the first third of
    // the points to the last).
    std::vector<double> smooth(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t lo = k == 0 ? 0 : k - 1, hi = std::min(n - 1, k + 1);
        double s = 0;
        for (std::size_t j = lo; j <= hi; ++j) s += points[j].y;
        smooth[k] = s / static_cast<double>(hi - lo + 1);
    }
    double head = 0, tail = 0;
    const std::size_t third = std::max<std::size_t>(1, n / 3);
    for (std::size_t k = 0; k < third; ++k) {
        head += points[k].y;
        tail += points[n - 1 - k].y;
    }
    const double direction = tail >= head ? 1 : -1;
    std::size_t steepest = 0;
    double best = -HUGE_VAL;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double change = direction * (smooth[k + 1] - smooth[k]);
        if (change > best) {
            best = change;
            steepest = k;
        }
    }
    const double edge0 = (points[steepest].x + points[steepest + 1].x) / 2;
    const double width0 = 2 * (last - first) / static_cast<double>(n - 1);
    std::vector<double> start;
    if (!edgeLines(points, edge0, width0, start)) {
        fit.status = FitStatus::Singular;
        return fit;
    }
    // Lines that are one to working precision (a transmission that is one
    // straight line) leave the edge and the width undetermined: their
    // derivatives are rounding noise, which no fit should place.
    double scale = 0, step = 0;
    for (const Point& p : points) scale = std::max(scale, std::fabs(p.y));
    for (const double x : {first - edge0, last - edge0})
        step = std::max(step, std::fabs(start[4] + start[5] * x - start[2] - start[3] * x));
    if (!(step > 1e-10 * scale)) {
        fit.status = FitStatus::Singular;
        return fit;
    }

    fit.report =
        levenbergMarquardt(observations(points), weighted, start,
                           [&](std::size_t k, std::span<const double> p, std::span<double> d) {
                               return edgeWithGradient(points[k].x, p, d);
                           });
    const FitReport& o = fit.report;
    fit.iterations = o.iterations;
    fit.status = o.status;
    // An edge outside the stretch is no edge of it.
    if (o.ok() && !(o.values[0] >= first && o.values[0] <= last))
        fit.status = FitStatus::NoConvergence;
    if (fit.status != FitStatus::Ok) return fit;
    fit.edge = o.values[0];
    fit.sigmaEdge = o.sigma(0);
    fit.width = std::exp(o.values[1]);
    fit.sigmaWidth = fit.width * o.sigma(1);
    fit.a0 = o.values[2];
    fit.sigmaA0 = o.sigma(2);
    fit.a1 = o.values[3];
    fit.sigmaA1 = o.sigma(3);
    fit.b0 = o.values[4];
    fit.sigmaB0 = o.sigma(4);
    fit.b1 = o.values[5];
    fit.sigmaB1 = o.sigma(5);
    fit.chi2 = o.chi2;
    fit.ndf = o.ndf;
    fit.chi2PerNdf = o.chi2PerNdf();
    return fit;
}

// --- Gaussian peak -----------------------------------------------------------------

namespace {

// Parameters: centre, ln width, amplitude, c0, c1; xm fixed.
constexpr std::size_t kPeakParameters = 5;

}  // namespace

PeakFitResult fitGaussianPeak(std::span<const float> x, std::span<const float> y,
                              std::span<const double> sigmaY) {
    PeakFitResult fit;
    bool weighted = false;
    std::vector<Point> points = usablePoints(x, y, sigmaY, weighted);
    fit.weighted = weighted;
    fit.points = static_cast<int>(points.size());
    if (points.size() < kPeakParameters) return fit;
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.x < b.x; });
    const std::size_t n = points.size();
    const Point& a = points.front();
    const Point& b = points.back();
    if (!(b.x > a.x)) {
        fit.status = FitStatus::Singular;
        return fit;
    }
    const double xm = (a.x + b.x) / 2;
    fit.xm = xm;

    // Start: the straight line through the end points as the background,
    // the highest point above it as the peak, and the width that gives a
    // Gaussian of that height the area above the line.
    const double slope = (b.y - a.y) / (b.x - a.x);
    auto background = [&](double xv) { return a.y + slope * (xv - a.x); };
    std::size_t top = 0;
    double height = -HUGE_VAL, area = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const double above = points[k].y - background(points[k].x);
        if (above > height) {
            height = above;
            top = k;
        }
        if (k + 1 < n) {
            const double next = points[k + 1].y - background(points[k + 1].x);
            area += std::max(0.0, (above + next) / 2) * (points[k + 1].x - points[k].x);
        }
    }
    const double spacing = (b.x - a.x) / static_cast<double>(n - 1);
    double width0 = height > 0 ? area / (height * std::sqrt(2 * std::numbers::pi)) : spacing;
    width0 = std::clamp(width0, spacing / 2, (b.x - a.x) / 2);
    const std::vector<double> start{points[top].x, std::log(width0), std::max(height, 0.0),
                                    background(xm), slope};

    fit.report =
        levenbergMarquardt(observations(points), weighted, start,
                           [&](std::size_t k, std::span<const double> p, std::span<double> d) {
                               const double xv = points[k].x;
                               const double width = std::exp(p[1]);
                               const double z = (xv - p[0]) / width;
                               const double g = std::exp(-0.5 * z * z);
                               d[0] = p[2] * g * z / width;
                               d[1] = p[2] * g * z * z;
                               d[2] = g;
                               d[3] = 1;
                               d[4] = xv - xm;
                               return p[2] * g + p[3] + p[4] * (xv - xm);
                           });
    const FitReport& o = fit.report;
    fit.iterations = o.iterations;
    fit.status = o.status;
    // A centre outside the stretch is no peak of it.
    if (o.ok() && !(o.values[0] >= a.x && o.values[0] <= b.x))
        fit.status = FitStatus::NoConvergence;
    if (fit.status != FitStatus::Ok) return fit;
    fit.centre = o.values[0];
    fit.sigmaCentre = o.sigma(0);
    fit.width = std::exp(o.values[1]);
    fit.sigmaWidth = fit.width * o.sigma(1);
    fit.amplitude = o.values[2];
    fit.sigmaAmplitude = o.sigma(2);
    fit.c0 = o.values[3];
    fit.sigmaC0 = o.sigma(3);
    fit.c1 = o.values[4];
    fit.sigmaC1 = o.sigma(4);
    fit.chi2 = o.chi2;
    fit.ndf = o.ndf;
    fit.chi2PerNdf = o.chi2PerNdf();
    return fit;
}

}  // namespace science
