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
    std::span<const double> w;  // 1 / sigma^2 of each point, fixed
    double f1, f2;

    // Whether tau keeps every true rate finite and positive, and no more
    // than ten times the measured one: |tau m| < 0.9.
    bool allowed(const std::vector<double>& p) const {
        for (const DeadTimePoint& q : points)
            if (!(std::fabs(p[0]) * std::max(q.r, q.unattenuated) < 0.9)) return false;
        return true;
    }

    // The rate through the foil the counter shows at p, and its
    // derivatives by tau and by d:
    //   X = f2 + exp(-mu d) (n(R) - f1),  r = X / (1 + tau X).
    double predicted(const DeadTimePoint& q, const std::vector<double>& p, double& dTau,
                     double& dD) const {
        const double tau = p[0], d = p[1 + static_cast<std::size_t>(q.group)];
        const double uR = 1 - tau * q.unattenuated;
        const double T = std::exp(-q.mu * d);
        const double nR = q.unattenuated / uR - f1;
        const double X = f2 + T * nR;
        const double den = 1 + tau * X;
        const double dXdTau = T * q.unattenuated * q.unattenuated / (uR * uR);
        dTau = (dXdTau - X * X) / (den * den);
        dD = -q.mu * T * nR / (den * den);
        return X / den;
    }

    // chi2 at p, and (when asked) the normal matrix J'WJ and J'We.
    double normal(const std::vector<double>& p, std::vector<double>* A,
                  std::vector<double>* g) const {
        const std::size_t P = p.size();
        if (A) A->assign(P * P, 0);
        if (g) g->assign(P, 0);
        std::vector<double> J(P);
        double chi2 = 0;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const DeadTimePoint& q = points[k];
            double dTau = 0, dD = 0;
            const double e = q.r - predicted(q, p, dTau, dD);
            chi2 += w[k] * e * e;
            if (!A) continue;
            std::fill(J.begin(), J.end(), 0.0);
            J[0] = dTau;
            J[1 + static_cast<std::size_t>(q.group)] = dD;
            for (std::size_t i = 0; i < P; ++i) {
                (*g)[i] += w[k] * J[i] * e;
                for (std::size_t j = 0; j < P; ++j) (*A)[i * P + j] += w[k] * J[i] * J[j];
            }
        }
        return chi2;
    }
};

}  // namespace

DeadTimeFit fitDeadTime(std::span<const DeadTimePoint> all, double f1, double f2) {
    DeadTimeFit fit;
    bool weighted = true;
    for (const DeadTimePoint& q : all)
        weighted = weighted && known(q.sigmaR) && known(q.sigmaUnatt);
    // The points, and their weights from the counts: sigma^2 = sigma_r^2 +
    // (T sigma_R)^2, T = (r - f2) / (R - f1) as measured.
    std::vector<DeadTimePoint> points;
    std::vector<double> w;
    int groups = 0;
    for (const DeadTimePoint& q : all) {
        if (!std::isfinite(q.r) || !std::isfinite(q.unattenuated) || !(q.mu > 0) ||
            !std::isfinite(q.mu) || q.group < 0)
            continue;
        double weight = 1;
        if (weighted) {
            const double T = std::max(0.0, (q.r - f2) / (q.unattenuated - f1));
            const double s2 = q.sigmaR * q.sigmaR + T * T * q.sigmaUnatt * q.sigmaUnatt;
            if (!(s2 > 0) || !std::isfinite(s2)) continue;
            weight = 1 / s2;
        }
        points.push_back(q);
        w.push_back(weight);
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

    // Gauss-Newton, each step halved while it raises chi2 or leaves the
    // allowed tau; settled when a step moves tau by less than 1e-13 s and
    // each d by less than 1e-11 of itself.
    const Model model{points, w, f1, f2};
    std::vector<double> A, g;
    double chi2 = model.normal(p, &A, &g);
    bool converged = false;
    int iteration = 0;
    while (!converged && iteration < 200) {
        ++iteration;
        std::vector<double> step(g);
        if (!solve(A, step)) {
            fit.status = FitStatus::Singular;
            return fit;
        }
        std::vector<double> trial(P);
        bool taken = false;
        for (int halving = 0; halving < 40 && !taken; ++halving) {
            for (std::size_t i = 0; i < P; ++i) trial[i] = p[i] + step[i];
            if (model.allowed(trial)) {
                const double c = model.normal(trial, nullptr, nullptr);
                taken = std::isfinite(c) && c <= chi2 * (1 + 1e-12);
            }
            if (!taken)
                for (double& s : step) s /= 2;
        }
        if (!taken) break;
        converged = std::fabs(step[0]) < 1e-13;
        for (std::size_t i = 1; i < P; ++i)
            if (!(std::fabs(step[i]) <= 1e-11 * std::fabs(trial[i]))) converged = false;
        p = trial;
        chi2 = model.normal(p, &A, &g);
    }
    fit.iterations = iteration;
    if (!converged) {
        fit.status = FitStatus::NoConvergence;
        return fit;
    }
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
