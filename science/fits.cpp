#include "science/fits.h"

#include <algorithm>
#include <array>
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

// --- small dense linear algebra ---------------------------------------------------

// The Cholesky factor L (lower, row by row) of the symmetric m x m matrix a;
// false when a is not positive definite to working precision.
template <std::size_t M>
bool cholesky(const std::array<double, M * M>& a, std::array<double, M * M>& L) {
    L.fill(0);
    for (std::size_t i = 0; i < M; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = a[i * M + j];
            for (std::size_t k = 0; k < j; ++k) sum -= L[i * M + k] * L[j * M + k];
            if (i == j) {
                if (!(sum > 1e-14 * std::fabs(a[i * M + i])) || !std::isfinite(sum)) return false;
                L[i * M + i] = std::sqrt(sum);
            } else {
                L[i * M + j] = sum / L[j * M + j];
            }
        }
    }
    return true;
}

// Solves L L' x = b in place.
template <std::size_t M>
void choleskySolve(const std::array<double, M * M>& L, std::array<double, M>& b) {
    for (std::size_t i = 0; i < M; ++i) {
        for (std::size_t k = 0; k < i; ++k) b[i] -= L[i * M + k] * b[k];
        b[i] /= L[i * M + i];
    }
    for (std::size_t i = M; i-- > 0;) {
        for (std::size_t k = i + 1; k < M; ++k) b[i] -= L[k * M + i] * b[k];
        b[i] /= L[i * M + i];
    }
}

// The inverse of a symmetric positive definite matrix; false when it is not.
template <std::size_t M>
bool symmetricInverse(const std::array<double, M * M>& a, std::array<double, M * M>& inverse) {
    std::array<double, M * M> L{};
    if (!cholesky<M>(a, L)) return false;
    for (std::size_t j = 0; j < M; ++j) {
        std::array<double, M> e{};
        e[j] = 1;
        choleskySolve<M>(L, e);
        for (std::size_t i = 0; i < M; ++i) inverse[i * M + j] = e[i];
    }
    return true;
}

// --- Levenberg-Marquardt ------------------------------------------------------------

template <std::size_t P>
struct Outcome {
    FitStatus status = FitStatus::NoConvergence;
    int iterations = 0;
    std::array<double, P> p{};
    std::array<double, P * P> covariance{};  // scaled by s^2 when unweighted
    double chi2 = 0;
};

// model(x, p, gradient) returns the model at x and writes its derivatives by
// the parameters.
template <std::size_t P, class Model>
Outcome<P> levenbergMarquardt(const std::vector<Point>& points, bool weighted,
                              std::array<double, P> start, Model model) {
    constexpr int kMaxIterations = 200;
    Outcome<P> out;
    out.p = start;
    std::array<double, P> gradient{};

    // chi2, and the normal matrix J'WJ and J'Wr at p.
    auto normal = [&](const std::array<double, P>& p, std::array<double, P * P>& A,
                      std::array<double, P>& g) {
        A.fill(0);
        g.fill(0);
        double chi2 = 0;
        for (const Point& pt : points) {
            const double r = pt.y - model(pt.x, p, gradient);
            chi2 += pt.w * r * r;
            for (std::size_t i = 0; i < P; ++i) {
                const double wi = pt.w * gradient[i];
                g[i] += wi * r;
                for (std::size_t j = 0; j <= i; ++j) A[i * P + j] += wi * gradient[j];
            }
        }
        for (std::size_t i = 0; i < P; ++i)
            for (std::size_t j = 0; j < i; ++j) A[j * P + i] = A[i * P + j];
        return chi2;
    };
    std::array<double, P * P> A{};
    std::array<double, P> g{};
    double chi2 = normal(out.p, A, g);
    if (!std::isfinite(chi2)) return out;
    double lambda = 1e-3;
    bool converged = false;
    int iteration = 0;
    while (!converged && iteration < kMaxIterations) {
        ++iteration;
        std::array<double, P* P> damped = A;
        for (std::size_t i = 0; i < P; ++i) damped[i * P + i] *= 1 + lambda;
        std::array<double, P * P> L{};
        if (!cholesky<P>(damped, L)) {
            out.status = FitStatus::Singular;
            return out;
        }
        std::array<double, P> step = g;
        choleskySolve<P>(L, step);
        std::array<double, P> trial = out.p;
        for (std::size_t i = 0; i < P; ++i) trial[i] += step[i];
        // The normal matrix at the trial point comes with its chi2, ready
        // for the next step when the trial is taken.
        std::array<double, P * P> trialA{};
        std::array<double, P> trialG{};
        const double trialChi2 = normal(trial, trialA, trialG);
        // The step is small when it moves every parameter by far less than
        // the least sigma the curvature allows it.
        bool small = true;
        for (std::size_t i = 0; i < P; ++i)
            if (std::fabs(step[i]) * std::sqrt(A[i * P + i]) > 1e-7) small = false;
        if (std::isfinite(trialChi2) && trialChi2 <= chi2) {
            out.p = trial;
            const double previous = chi2;
            chi2 = trialChi2;
            A = trialA;
            g = trialG;
            lambda = std::max(lambda / 10, 1e-12);
            if (small || previous - chi2 <= 1e-13 * previous) converged = true;
        } else {
            // At the minimum to working precision no step lowers chi2.
            if (small && std::isfinite(trialChi2) && trialChi2 - chi2 <= 1e-12 * chi2)
                converged = true;
            lambda *= 10;
            if (lambda > 1e12) break;
        }
    }
    out.iterations = iteration;
    out.chi2 = chi2;
    if (!converged) return out;
    if (!symmetricInverse<P>(A, out.covariance)) {
        out.status = FitStatus::Singular;
        return out;
    }
    if (!weighted) {
        const double ndf = static_cast<double>(points.size()) - static_cast<double>(P);
        const double s2 = ndf > 0 ? chi2 / ndf : kNoFitValue;
        for (double& c : out.covariance) c *= s2;
    }
    out.status = FitStatus::Ok;
    return out;
}

template <std::size_t P>
double sigmaOf(const Outcome<P>& o, std::size_t i) {
    return std::sqrt(o.covariance[i * P + i]);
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
    if (points.size() < 2) return fit;
    double W = 0, sx = 0, sy = 0;
    bool oneAbscissa = true;
    for (const Point& p : points) {
        W += p.w;
        sx += p.w * p.x;
        sy += p.w * p.y;
        if (p.x != points.front().x) oneAbscissa = false;
    }
    if (oneAbscissa) {
        fit.status = FitStatus::Singular;
        return fit;
    }
    const double mx = sx / W, my = sy / W;
    double sxx = 0, sxy = 0;
    for (const Point& p : points) {
        sxx += p.w * (p.x - mx) * (p.x - mx);
        sxy += p.w * (p.x - mx) * (p.y - my);
    }
    fit.status = FitStatus::Ok;
    fit.slope = sxy / sxx;
    fit.intercept = my - fit.slope * mx;
    double chi2 = 0;
    for (const Point& p : points) {
        const double r = p.y - (fit.slope * p.x + fit.intercept);
        chi2 += p.w * r * r;
    }
    fit.chi2 = chi2;
    fit.ndf = fit.points - 2;
    // The covariance (X'WX)^-1, scaled by the residual variance when the
    // weights are not the points' own.
    double scale = 1;
    if (weighted)
        fit.chi2PerNdf = fit.ndf > 0 ? chi2 / fit.ndf : kNoFitValue;
    else
        scale = fit.ndf > 0 ? chi2 / fit.ndf : kNoFitValue;
    const double varSlope = scale / sxx;
    const double varIntercept = scale * (1 / W + mx * mx / sxx);
    fit.sigmaSlope = std::sqrt(varSlope);
    fit.sigmaIntercept = std::sqrt(varIntercept);
    fit.covariance = -scale * mx / sxx;
    fit.correlation = fit.covariance / (fit.sigmaSlope * fit.sigmaIntercept);
    fit.meanX = mx;
    fit.valueAtMean = my;
    fit.sigmaValueAtMean = std::sqrt(scale / W);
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
using EdgeParameters = std::array<double, kEdgeParameters>;

double edgeWithGradient(double lambda, const EdgeParameters& p, EdgeParameters& d) {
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
bool edgeLines(const std::vector<Point>& points, double edge, double width, EdgeParameters& p) {
    constexpr std::size_t M = 4;
    std::array<double, M * M> A{};
    std::array<double, M> b{};
    for (const Point& pt : points) {
        const double x = pt.x - edge, H = normalCdf(x / width);
        const std::array<double, M> f{1 - H, x * (1 - H), H, x * H};
        for (std::size_t i = 0; i < M; ++i) {
            b[i] += pt.w * f[i] * pt.y;
            for (std::size_t j = 0; j < M; ++j) A[i * M + j] += pt.w * f[i] * f[j];
        }
    }
    std::array<double, M * M> L{};
    if (!cholesky<M>(A, L)) return false;
    choleskySolve<M>(L, b);
    p = {edge, std::log(width), b[0], b[1], b[2], b[3]};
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
    EdgeParameters start{};
    if (!edgeLines(points, edge0, width0, start)) {
        fit.status = FitStatus::Singular;
        return fit;
    }

    const Outcome<kEdgeParameters> o =
        levenbergMarquardt<kEdgeParameters>(points, weighted, start, edgeWithGradient);
    fit.iterations = o.iterations;
    fit.status = o.status;
    // An edge outside the stretch is no edge of it.
    if (o.status == FitStatus::Ok && !(o.p[0] >= first && o.p[0] <= last))
        fit.status = FitStatus::NoConvergence;
    if (fit.status != FitStatus::Ok) return fit;
    fit.edge = o.p[0];
    fit.sigmaEdge = sigmaOf(o, 0);
    fit.width = std::exp(o.p[1]);
    fit.sigmaWidth = fit.width * sigmaOf(o, 1);
    fit.a0 = o.p[2];
    fit.sigmaA0 = sigmaOf(o, 2);
    fit.a1 = o.p[3];
    fit.sigmaA1 = sigmaOf(o, 3);
    fit.b0 = o.p[4];
    fit.sigmaB0 = sigmaOf(o, 4);
    fit.b1 = o.p[5];
    fit.sigmaB1 = sigmaOf(o, 5);
    fit.chi2 = o.chi2;
    fit.ndf = fit.points - static_cast<int>(kEdgeParameters);
    if (weighted && fit.ndf > 0) fit.chi2PerNdf = o.chi2 / fit.ndf;
    return fit;
}

// --- Gaussian peak -----------------------------------------------------------------

namespace {

// Parameters: centre, ln width, amplitude, c0, c1; xm fixed.
constexpr std::size_t kPeakParameters = 5;
using PeakParameters = std::array<double, kPeakParameters>;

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
    const PeakParameters start{points[top].x, std::log(width0), std::max(height, 0.0),
                               background(xm), slope};

    auto model = [xm](double xv, const PeakParameters& p, PeakParameters& d) {
        const double width = std::exp(p[1]);
        const double z = (xv - p[0]) / width;
        const double g = std::exp(-0.5 * z * z);
        d[0] = p[2] * g * z / width;
        d[1] = p[2] * g * z * z;
        d[2] = g;
        d[3] = 1;
        d[4] = xv - xm;
        return p[2] * g + p[3] + p[4] * (xv - xm);
    };
    const Outcome<kPeakParameters> o =
        levenbergMarquardt<kPeakParameters>(points, weighted, start, model);
    fit.iterations = o.iterations;
    fit.status = o.status;
    // A centre outside the stretch is no peak of it.
    if (o.status == FitStatus::Ok && !(o.p[0] >= a.x && o.p[0] <= b.x))
        fit.status = FitStatus::NoConvergence;
    if (fit.status != FitStatus::Ok) return fit;
    fit.centre = o.p[0];
    fit.sigmaCentre = sigmaOf(o, 0);
    fit.width = std::exp(o.p[1]);
    fit.sigmaWidth = fit.width * sigmaOf(o, 1);
    fit.amplitude = o.p[2];
    fit.sigmaAmplitude = sigmaOf(o, 2);
    fit.c0 = o.p[3];
    fit.sigmaC0 = sigmaOf(o, 3);
    fit.c1 = o.p[4];
    fit.sigmaC1 = sigmaOf(o, 4);
    fit.chi2 = o.chi2;
    fit.ndf = fit.points - static_cast<int>(kPeakParameters);
    if (weighted && fit.ndf > 0) fit.chi2PerNdf = o.chi2 / fit.ndf;
    return fit;
}

}  // namespace science
