/*
 * Solves least-squares problems through the normal equations and reports values, covariance and
 * chi2 in a FitReport. The linear fit solves them once, while the Levenberg-Marquardt fit repeats
 * damped solves until a step no longer matters. Both obtain the inverse from invertNormal, which
 * scales the matrix to a unit diagonal and leaves the elimination to invertMatrix, and both end in
 * finish, which sets the status to Ok. Thus values and covariance are filled only for a fit that
 * succeeded. The chi-square probability stands apart and uses none of this.
 */
#include "science/least_squares.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace science {

// --- the inverse ----------------------------------------------------------------

bool invertMatrix(std::span<double> a, int m) {
    // Gauss-Jordan elimination in place: step k replaces column k by a column of the inverse, so
    // no second matrix is needed. The rows (2, 1) and (1, 1) become (1, -1) and (-1, 2). When a
    // pivot fails later on, the elements are left half transformed and must not be used.
    if (m < 1 || a.size() < static_cast<std::size_t>(m) * static_cast<std::size_t>(m)) return false;
    // Element (i, j), 0-based, of the matrix stored column by column.
    auto at = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i + m * j)]; };

    double largest = 0;
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < m; ++i) largest = std::max(largest, std::fabs(at(i, j)));
    // A pivot counts as zero relative to the largest element: for m = 3 and a largest element of 1
    // the limit is about 6.7e-16. An all-zero matrix fails too, because the test for a pivot is
    // strict.
    const double zero = m * std::numeric_limits<double>::epsilon() * largest;

    // The interchanges; on the stack for the sizes the fits have.
    constexpr int kSmall = 16;
    std::array<int, 2 * kSmall> small{};
    std::vector<int> large(m > kSmall ? 2 * static_cast<std::size_t>(m) : 0);
    // One block holds both lists, the rows in its first m places and the columns in the next m.
    int* const pivotRow = m > kSmall ? large.data() : small.data();
    int* const pivotColumn = pivotRow + m;
    for (int k = 0; k < m; ++k) {
        // The largest element of the lower right block, column by column;
        // a later one wins only when strictly larger.
        int pr = k, pc = k;
        double pivot = at(k, k);
        for (int j = k; j < m; ++j) {
            for (int i = k; i < m; ++i) {
                if (std::fabs(pivot) < std::fabs(at(i, j))) {
                    pivot = at(i, j);
                    pr = i;
                    pc = j;
                }
            }
        }
        pivotRow[k] = pr;
        pivotColumn[k] = pc;

        // Bring the pivot to (k, k); what leaves row k and column k changes
        // sign.
        if (pr > k) {
            // Negating one of the two rows keeps the determinant's sign through the swap; the
            // undoing loop has to negate the matching side.
            for (int j = 0; j < m; ++j) {
                const double hold = -at(k, j);
                at(k, j) = at(pr, j);
                at(pr, j) = hold;
            }
        }
        if (pc > k) {
            for (int i = 0; i < m; ++i) {
                const double hold = -at(i, k);
                at(i, k) = at(i, pc);
                at(i, pc) = hold;
            }
        }
        // Written as a negation so that a NaN pivot is refused as well.
        if (!(std::fabs(pivot) > zero)) return false;

        // The order of the next three loops matters. Column k must be divided first, as it
        // supplies the multipliers, and row k must stay undivided until the other rows have been
        // updated with it.
        for (int i = 0; i < m; ++i)
            if (i != k) at(i, k) /= -pivot;
        for (int i = 0; i < m; ++i) {
            if (i == k) continue;
            const double hold = at(i, k);
            for (int j = 0; j < m; ++j)
                if (j != k) at(i, j) = hold * at(k, j) + at(i, j);
        }
        for (int j = 0; j < m; ++j)
            if (j != k) at(k, j) /= pivot;
        at(k, k) = 1.0 / pivot;
    }

    // Undo the interchanges, last first; what comes into column k or row k
    // changes sign.
    for (int k = m - 2; k >= 0; --k) {
        // Inverting exchanges the roles of rows and columns, so a row interchange is undone on
        // columns and a column interchange on rows. The loop starts at m - 2 because the last step
        // has a single element to choose from and never swaps.
        const int pr = pivotRow[k];
        if (pr > k) {
            for (int j = 0; j < m; ++j) {
                const double hold = at(j, k);
                at(j, k) = -at(j, pr);
                at(j, pr) = hold;
            }
        }
        const int pc = pivotColumn[k];
        if (pc > k) {
            for (int i = 0; i < m; ++i) {
                const double hold = at(k, i);
                at(k, i) = -at(pc, i);
                at(pc, i) = hold;
            }
        }
    }
    return true;
}

// Scaling each parameter by 1 / sqrt of its diagonal element makes the zero test of invertMatrix
// independent of units. Diagonals of 1e8 and 1e-4 get the factors 1e-4 and 100, and both become 1.
bool invertNormal(const SquareMatrix& a, SquareMatrix& inverse) {
    const int m = a.size();
    if (m < 1) return false;
    std::vector<double> scale(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) {
        const double d = a(i, i);
        // A zero here means that no observation responds to the parameter. `inverse` is still
        // untouched on this return, but not on the later ones.
        if (!(d > 0) || !std::isfinite(d)) return false;
        scale[static_cast<std::size_t>(i)] = 1 / std::sqrt(d);
    }
    const auto s = [&](int i) { return scale[static_cast<std::size_t>(i)]; };
    if (inverse.size() != m) inverse = SquareMatrix(m);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const double v = i == j ? 1.0 : a(i, j) * s(i) * s(j);
            if (!std::isfinite(v)) return false;
            inverse(i, j) = v;
        }
    }
    if (!invertMatrix(inverse.elements(), m)) return false;
    // The inverse of S A S is S^-1 A^-1 S^-1, so multiplying by the same factors again, not
    // dividing, gives the inverse of A.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j) inverse(i, j) *= s(i) * s(j);
    return true;
}

// --- the report of a fit -----------------------------------------------------------

double FitReport::chi2PerNdf() const {
    return weighted && ndf > 0 ? chi2 / ndf : kNoFitValue;
}

double FitReport::errorScale() const {
    const double c = chi2PerNdf();
    // A chi2/ndf of 4 gives 2, while 0.25 gives 1, so sigmas are never narrowed. NaN fails the
    // comparison, and an unweighted fit gets 1 as well.
    return c > 1 ? std::sqrt(c) : 1.0;
}

double FitReport::value(int i) const {
    return i >= 0 && static_cast<std::size_t>(i) < values.size()
               ? values[static_cast<std::size_t>(i)]
               : kNoFitValue;
}

double FitReport::sigma(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= values.size() || i >= covariance.size())
        return kNoFitValue;
    return std::sqrt(covariance(i, i));
}

double FitReport::correlation(int i, int j) const {
    if (i < 0 || j < 0 || i >= covariance.size() || j >= covariance.size() ||
        static_cast<std::size_t>(std::max(i, j)) >= values.size())
        return kNoFitValue;
    return covariance(i, j) / (sigma(i) * sigma(j));
}

// --- least squares -------------------------------------------------------------------

namespace {

// chi2 at p, and the normal matrix J'WJ with J'Wr.
double normalEquations(std::span<const Observation> obs, const FitModel& model,
                       std::span<const double> p, SquareMatrix& A, std::vector<double>& g,
                       std::vector<double>& gradient) {
    const int m = A.size();
    std::fill(A.elements().begin(), A.elements().end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    double chi2 = 0;
    for (std::size_t k = 0; k < obs.size(); ++k) {
        // The model call also fills `gradient`, so it must come before the sums below. With r as
        // data minus model, the solved step is added to the parameters.
        const double r = obs[k].y - model(k, p, gradient);
        chi2 += obs[k].w * r * r;
        for (int i = 0; i < m; ++i) {
            const double wi = obs[k].w * gradient[static_cast<std::size_t>(i)];
            g[static_cast<std::size_t>(i)] += wi * r;
            // Only the lower triangle is summed; the loop after the observations mirrors it.
            for (int j = 0; j <= i; ++j) A(i, j) += wi * gradient[static_cast<std::size_t>(j)];
        }
    }
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < i; ++j) A(j, i) = A(i, j);
    return chi2;
}

// out = a v.
void times(const SquareMatrix& a, const std::vector<double>& v, std::vector<double>& out) {
    // `out` must not be the same vector as `v`, which would be cleared before it is read.
    out.assign(v.size(), 0.0);
    for (int i = 0; i < a.size(); ++i) {
        double s = 0;
        for (int j = 0; j < a.size(); ++j) s += a(i, j) * v[static_cast<std::size_t>(j)];
        out[static_cast<std::size_t>(i)] = s;
    }
}

// The covariance from the inverse of J'WJ, and what goes with it.
void finish(FitReport& out, std::vector<double> p, const SquareMatrix& inverse, double chi2) {
    // Expects `weighted` and `points` to be set already.
    const int m = static_cast<int>(p.size());
    out.values = std::move(p);
    out.covariance = inverse;
    out.chi2 = chi2;
    out.ndf = out.points - m;
    if (!out.weighted) {
        // Without sigmas the scatter sets the scale: chi2 = 12 with ndf = 3 multiplies the
        // covariance by 4 and so doubles the sigmas. At ndf = 0 the covariance becomes NaN, yet
        // the values stand and the status is Ok.
        const double s2 = out.ndf > 0 ? chi2 / out.ndf : kNoFitValue;
        for (double& c : out.covariance.elements()) c *= s2;
    }
    out.status = FitStatus::Ok;
}

}  // namespace

FitReport linearLeastSquares(std::span<const Observation> obs, bool weighted, int parameters,
                             const FitModel& basis) {
    FitReport out;
    out.weighted = weighted;
    out.points = static_cast<int>(obs.size());
    if (parameters < 1 || obs.size() < static_cast<std::size_t>(parameters)) return out;
    const auto m = static_cast<std::size_t>(parameters);
    // The basis at every observation, row by row.
    const std::vector<double> zero(m, 0.0);
    std::vector<double> f(obs.size() * m);
    // Only the gradient that `basis` writes is used and its return value is dropped. The model
    // must therefore be linear in its parameters, with no constant term of its own.
    for (std::size_t k = 0; k < obs.size(); ++k)
        basis(k, zero, std::span<double>(f.data() + k * m, m));
    std::vector<double> g(m, 0.0);
    SquareMatrix A(parameters), inverse;
    for (std::size_t k = 0; k < obs.size(); ++k) {
        const double* fk = f.data() + k * m;
        for (std::size_t i = 0; i < m; ++i) {
            const double wi = obs[k].w * fk[i];
            g[i] += wi * obs[k].y;
            for (std::size_t j = 0; j <= i; ++j)
                A(static_cast<int>(i), static_cast<int>(j)) += wi * fk[j];
        }
    }
    for (int i = 0; i < parameters; ++i)
        for (int j = 0; j < i; ++j) A(j, i) = A(i, j);
    if (!invertNormal(A, inverse)) {
        out.status = FitStatus::Singular;
        return out;
    }
    std::vector<double> p;
    times(inverse, g, p);
    double chi2 = 0;
    for (std::size_t k = 0; k < obs.size(); ++k) {
        double v = 0;
        for (std::size_t j = 0; j < m; ++j) v += p[j] * f[k * m + j];
        chi2 += obs[k].w * (obs[k].y - v) * (obs[k].y - v);
    }
    finish(out, std::move(p), inverse, chi2);
    return out;
}

FitReport levenbergMarquardt(std::span<const Observation> obs, bool weighted,
                             std::vector<double> start, const FitModel& model) {
    constexpr int kMaxIterations = 200;
    FitReport out;
    out.weighted = weighted;
    out.points = static_cast<int>(obs.size());
    const int m = static_cast<int>(start.size());
    if (m < 1 || obs.size() < start.size()) return out;
    // From here on, a return that sets no other status means no convergence.
    out.status = FitStatus::NoConvergence;

    std::vector<double> p = std::move(start), gradient(p.size()), g(p.size()), trialG(p.size()),
                        step, trial;
    SquareMatrix A(m), trialA(m), damped(m), inverse(m);
    double chi2 = normalEquations(obs, model, p, A, g, gradient);
    // A start where the model has no value ends the fit at once, since there is no chi2 to compare
    // trials with.
    if (!std::isfinite(chi2)) return out;
    double lambda = 1e-3;
    bool converged = false;
    int iteration = 0;
    while (!converged && iteration < kMaxIterations) {
        ++iteration;
        damped = A;
        // Little damping gives nearly the full Gauss-Newton step, much damping a short one down
        // the gradient. As the factor multiplies the diagonal, it cannot lift a zero element, and
        // such a matrix is reported as singular.
        for (int i = 0; i < m; ++i) damped(i, i) *= 1 + lambda;
        if (!invertNormal(damped, inverse)) {
            out.status = FitStatus::Singular;
            out.iterations = iteration;
            return out;
        }
        times(inverse, g, step);
        trial = p;
        for (std::size_t i = 0; i < trial.size(); ++i) trial[i] += step[i];
        // The normal matrix at the trial point comes with its chi2, ready
        // for the next step when the trial is taken.
        const double trialChi2 = normalEquations(obs, model, trial, trialA, trialG, gradient);
        // The step is small when it moves every parameter by far less than
        // the least sigma the curvature allows it.
        bool small = true;
        // 1 / sqrt(A(i, i)) is the sigma with the other parameters held: at A(i, i) = 1e4 it is
        // 0.01, and a step counts as small up to 1e-9.
        for (int i = 0; i < m; ++i)
            if (std::fabs(step[static_cast<std::size_t>(i)]) * std::sqrt(A(i, i)) > 1e-7)
                small = false;
        // The parameters, chi2, A and g must change together, because the next step is solved from
        // A and g at the current point.
        if (std::isfinite(trialChi2) && trialChi2 <= chi2) {
            std::swap(p, trial);
            const double previous = chi2;
            chi2 = trialChi2;
            std::swap(A, trialA);
            std::swap(g, trialG);
            lambda = std::max(lambda / 10, 1e-12);
            if (small || previous - chi2 <= 1e-13 * previous) converged = true;
        } else {
            // At the minimum to working precision no step lowers chi2.
            if (small && std::isfinite(trialChi2) && trialChi2 - chi2 <= 1e-12 * chi2)
                converged = true;
            // After a rejected trial, including one with a NaN chi2, p, A and g are unchanged, so
            // the next round solves the same equations with ten times the damping.
            lambda *= 10;
            if (lambda > 1e12) break;
        }
    }
    out.iterations = iteration;
    out.chi2 = chi2;
    // The report then carries chi2 and the iterations but no values.
    if (!converged) return out;
    // The inverse left from the loop contains the damping, which would make the sigmas too small;
    // the covariance needs the plain matrix at the final point.
    if (!invertNormal(A, inverse)) {
        out.status = FitStatus::Singular;
        return out;
    }
    finish(out, std::move(p), inverse, chi2);
    return out;
}

// The chance of a chi2 at least this large, as the upper incomplete gamma function Q(ndf/2,
// chi2/2). For ndf = 2 and chi2 = 2 it is exp(-1) = 0.368.
double chiSquarePValue(double chi2, int ndf) {
    if (ndf < 1 || !(chi2 >= 0) || !std::isfinite(chi2)) return kNoFitValue;
    const double a = 0.5 * ndf, x = 0.5 * chi2;
    // Returned before the logarithm below, which has no finite value at 0.
    if (x == 0) return 1;
    // Combined as logarithms, since the power and the gamma function could each overflow for a
    // large ndf.
    const double front = std::exp(-x + a * std::log(x) - std::lgamma(a));
    // The series converges quickly for small x and the continued fraction for large x, so they
    // share the range at a + 1.
    if (x < a + 1) {
        // The series of the lower function P, and Q = 1 - P.
        double term = 1 / a, sum = term;
        for (int n = 1; n < 1000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (std::fabs(term) < std::fabs(sum) * 1e-16) break;
        }
        return std::max(0.0, 1 - sum * front);
    }
    // The continued fraction of Q (modified Lentz).
    const double tiny = 1e-300;
    // In this branch x >= a + 1, so b starts at 2 or more and 1 / b is finite. The huge c stands
    // for infinity and makes an / c vanish in the first round.
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int n = 1; n < 1000; ++n) {
        const double an = -n * (n - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return front * h;
}

}  // namespace science
