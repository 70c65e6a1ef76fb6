#include "science/dead_time.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace science {

namespace {

bool known(double sigma) {
    return sigma > 0 && std::isfinite(sigma);
}

// a x = b for a small dense matrix (row by row) by Gaussian elimination
// with partial pivoting; false when a is singular.
bool solve(std::vector<double> a, std::vector<double>& b) {
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        if (!(std::fabs(a[p * n + c]) > 0) || !std::isfinite(a[p * n + c])) return false;
        if (p != c) {
            for (std::size_t k = 0; k < n; ++k) std::swap(a[c * n + k], a[p * n + k]);
            std::swap(b[c], b[p]);
        }
        for (std::size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const double f = a[r * n + c] / a[c * n + c];
            for (std::size_t k = c; k < n; ++k) a[r * n + k] -= f * a[c * n + k];
            b[r] -= f * b[c];
        }
    }
    for (std::size_t c = 0; c < n; ++c) b[c] /= a[c * n + c];
    return true;
}

struct Model {
    std::span<const DeadTimePoint> points;
    double f1, f2;
    bool weighted;

    // Whether tau keeps every true rate finite and positive: tau m < 0.9.
    bool allowed(const std::vector<double>& p) const {
        for (const DeadTimePoint& q : points)
            if (!(p[0] * std::max(q.r, q.unattenuated) < 0.9)) return false;
        return true;
    }

    // The weights 1 / sigma_e^2 at p (1 unweighted).
    std::vector<double> weights(const std::vector<double>& p) const {
        std::vector<double> w(points.size(), 1.0);
        if (!weighted) return w;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const DeadTimePoint& q = points[i];
            const double ur = 1 - p[0] * q.r, uR = 1 - p[0] * q.unattenuated;
            const double T = std::exp(-q.mu * p[1 + static_cast<std::size_t>(q.group)]);
            const double sr = q.sigmaR / (ur * ur), sR = T * q.sigmaUnatt / (uR * uR);
            w[i] = 1 / (sr * sr + sR * sR);
        }
        return w;
    }

    // chi2 at p with the weights w, and (when asked) the normal matrix J'WJ
    // and J'We.
    double normal(const std::vector<double>& p, const std::vector<double>& w,
                  std::vector<double>* A, std::vector<double>* g) const {
        const std::size_t P = p.size();
        if (A) A->assign(P * P, 0);
        if (g) g->assign(P, 0);
        std::vector<double> J(P);
        double chi2 = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const DeadTimePoint& q = points[k];
            const std::size_t dk = 1 + static_cast<std::size_t>(q.group);
            const double ur = 1 - p[0] * q.r, uR = 1 - p[0] * q.unattenuated;
            const double T = std::exp(-q.mu * p[dk]);
            const double e = (q.r / ur - f2) - T * (q.unattenuated / uR - f1);
            chi2 += w[k] * e * e;
            if (!A) continue;
            std::fill(J.begin(), J.end(), 0.0);
            J[0] = q.r * q.r / (ur * ur) - T * q.unattenuated * q.unattenuated / (uR * uR);
            J[dk] = q.mu * T * (q.unattenuated / uR - f1);
            for (std::size_t i = 0; i < P; ++i) {
                (*g)[i] += w[k] * J[i] * e;
                for (std::size_t j = 0; j < P; ++j) (*A)[i * P + j] += w[k] * J[i] * J[j];
            }
        }
        return chi2;
    }

    // The least squares with the weights w held fixed, from p: Gauss-Newton
    // steps, each halved while it raises chi2 or leaves the allowed tau.
    // False when no step can be taken or it does not settle.
    bool minimise(std::vector<double>& p, const std::vector<double>& w, int& iterations) const {
        const std::size_t P = p.size();
        std::vector<double> A, g;
        double chi2 = normal(p, w, &A, &g);
        for (int iteration = 0; iteration < 100; ++iteration) {
            ++iterations;
            std::vector<double> step(P);
            for (std::size_t i = 0; i < P; ++i) step[i] = -g[i];
            if (!solve(A, step)) return false;
            std::vector<double> trial(P);
            bool taken = false;
            for (int halving = 0; halving < 40 && !taken; ++halving) {
                for (std::size_t i = 0; i < P; ++i) trial[i] = p[i] + step[i];
                if (allowed(trial)) {
                    const double c = normal(trial, w, nullptr, nullptr);
                    taken = std::isfinite(c) && c <= chi2 * (1 + 1e-12);
                }
                if (!taken)
                    for (double& s : step) s /= 2;
            }
            if (!taken) return false;
            p = trial;
            chi2 = normal(p, w, &A, &g);
            if (settled(step, p)) return true;
        }
        return false;
    }

    // A step that moves tau by less than 1e-13 s and each d by less than
    // 1e-11 of itself.
    static bool settled(const std::vector<double>& step, const std::vector<double>& p) {
        if (!(std::fabs(step[0]) < 1e-13)) return false;
        for (std::size_t i = 1; i < p.size(); ++i)
            if (!(std::fabs(step[i]) <= 1e-11 * std::fabs(p[i]))) return false;
        return true;
    }
};

}  // namespace

DeadTimeFit fitDeadTime(std::span<const DeadTimePoint> all, double f1, double f2) {
    DeadTimeFit fit;
    std::vector<DeadTimePoint> points;
    bool weighted = true;
    int groups = 0;
    for (const DeadTimePoint& q : all) {
        if (!std::isfinite(q.r) || !std::isfinite(q.unattenuated) || !(q.mu > 0) ||
            !std::isfinite(q.mu) || q.group < 0)
            continue;
        points.push_back(q);
        weighted = weighted && known(q.sigmaR) && known(q.sigmaUnatt);
        groups = std::max(groups, q.group + 1);
    }
    fit.weighted = weighted;
    fit.points = static_cast<int>(points.size());
    const std::size_t P = 1 + static_cast<std::size_t>(groups);
    if (groups == 0 || points.size() < P + 1) return fit;

    // Start: no dead time, each group's thickness through the origin.
    std::vector<double> p(P, 0);
    for (int k = 0; k < groups; ++k) {
        double sxx = 0, sxy = 0;
        for (const DeadTimePoint& q : points) {
            const double T = (q.r - f2) / (q.unattenuated - f1);
            if (q.group != k || !(T > 0 && T < 1)) continue;
            sxx += q.mu * q.mu;
            sxy += -q.mu * std::log(T);
        }
        if (!(sxx > 0)) return fit;
        p[1 + static_cast<std::size_t>(k)] = sxy / sxx;
    }

    // The least squares with the weights of the parameters found, again
    // until the parameters no longer move.
    const Model model{points, f1, f2, weighted};
    std::vector<double> w = model.weights(p);
    bool converged = false;
    int iterations = 0;
    for (int round = 0; round < 50 && !converged; ++round) {
        const std::vector<double> before = p;
        if (!model.minimise(p, w, iterations)) break;
        w = model.weights(p);
        std::vector<double> moved(P);
        for (std::size_t i = 0; i < P; ++i) moved[i] = p[i] - before[i];
        converged = !weighted || Model::settled(moved, p);
    }
    fit.iterations = iterations;
    if (!converged) {
        fit.status = FitStatus::NoConvergence;
        return fit;
    }
    std::vector<double> A, g;
    const double chi2 = model.normal(p, w, &A, &g);
    // The covariance (J'WJ)^-1, column by column.
    std::vector<double> covariance(P * P);
    for (std::size_t j = 0; j < P; ++j) {
        std::vector<double> e(P, 0);
        e[j] = 1;
        if (!solve(A, e)) {
            fit.status = FitStatus::Singular;
            return fit;
        }
        for (std::size_t i = 0; i < P; ++i) covariance[i * P + j] = e[i];
    }
    fit.ndf = fit.points - static_cast<int>(P);
    const double perNdf = chi2 / fit.ndf;
    const double scale = weighted ? 1 : perNdf;
    fit.status = FitStatus::Ok;
    fit.chi2 = chi2;
    fit.tau = p[0];
    fit.formalSigma = std::sqrt(scale * covariance[0]);
    fit.sigma = fit.formalSigma;
    if (weighted) {
        fit.chi2PerNdf = perNdf;
        if (perNdf > 1) {
            fit.scaled = true;
            fit.sigma = fit.formalSigma * std::sqrt(perNdf);
        }
    }
    for (std::size_t k = 1; k < P; ++k) {
        fit.d.push_back(p[k]);
        fit.sigmaD.push_back(std::sqrt(scale * covariance[k * P + k]));
    }
    return fit;
}

}  // namespace science
