/*
 * Fits straight lines or counter models to tables of rates and derives dead time, onset voltage
 * and attenuation from the parameters. Each fit first drops unusable points, then keeps its
 * abscissae and its observations in step, because the solver's callback gets only an index into
 * them. The dead-time models are not linear in tau and are iterated from a starting guess; the
 * other two fits are solved directly as lines with the basis 1 and x. A failed solve returns early
 * with the derived values unset, so ok() has to be checked before they are read. The wavelength
 * search at the end fits nothing and scans a tabulated curve for crossings.
 */
#include "science/rate_fits.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace science {

namespace {

constexpr double kElementaryCharge = 1.602176634e-19;  // C
constexpr double kSpeedOfLight = 299792458.0;          // m/s

}  // namespace

// --- dead time --------------------------------------------------------------------------

double counterModel(CounterModel m, double aI, double tau) {
    return m == CounterModel::NonParalysable ? aI / (1 + aI * tau) : aI * std::exp(-aI * tau);
}

bool CurrentDeadTime::ok() const {
    return nonParalysable.fit.ok() && paralysable.fit.ok() && nonParalysableWeighted.fit.ok() &&
           paralysableWeighted.fit.ok();
}

namespace {

CounterModelFit fitCounter(CounterModel m, const std::vector<double>& I,
                           const std::vector<double>& N, bool weighted) {
    std::vector<Observation> obs;
    double a0 = 0;
    for (std::size_t i = 0; i < I.size(); ++i) {
        // A rate N counted for one second has variance N, hence the weight 1/N: N = 400 gives
        // 0.0025, a sigma of 20. The division needs N > 0, which the caller's filter ensures.
        obs.push_back({N[i], weighted ? 1 / N[i] : 1.0});
        // Dead time only lowers N/I below a, so the largest ratio is the nearest start. Ratios of
        // 1000 at low current and 800 at high current start the fit at 1000.
        a0 = std::max(a0, N[i] / I[i]);
    }
    // Returns the model's rate and fills g with its analytic derivatives, by a first and then by
    // tau. That order must match the starting values and the value(0), value(1) reads below.
    const FitModel model = [&](std::size_t i, std::span<const double> p, std::span<double> g) {
        const double x = p[0] * I[i], tau = p[1];
        if (m == CounterModel::NonParalysable) {
            const double q = 1 + x * tau;
            g[0] = I[i] / (q * q);
            g[1] = -x * x / (q * q);
            return x / q;
        }
        const double e = std::exp(-x * tau);
        // This derivative changes sign at x tau = 1, the peak of the paralysable curve: beyond a I
        // = 1/tau more current gives a lower rate.
        g[0] = I[i] * e * (1 - x * tau);
        g[1] = -x * x * e;
        return x * e;
    };
    CounterModelFit out;
    // At tau = 0 both models reduce to N = a I, yet the derivative by tau is -x^2 there and not
    // zero, so the fit can leave this start.
    out.fit = levenbergMarquardt(obs, weighted, {a0, 0.0}, model);
    if (!out.fit.ok()) return out;
    out.scale = weighted ? out.fit.errorScale() : 1.0;
    out.a = out.fit.value(0);
    out.sigmaA = out.fit.sigma(0) * out.scale;
    out.tau = out.fit.value(1);
    out.sigmaTau = out.fit.sigma(1) * out.scale;
    // The residuals are summed without weights for both kinds of fit, so every rms is in 1/s and
    // can be compared. With ndf = 0 it stays unset.
    double ss = 0;
    for (std::size_t i = 0; i < I.size(); ++i) {
        const double r = N[i] - counterModel(m, out.a * I[i], out.tau);
        ss += r * r;
    }
    if (out.fit.ndf > 0) out.rms = std::sqrt(ss / out.fit.ndf);
    return out;
}

}  // namespace

CurrentDeadTime fitDeadTimeFromCurrent(std::span<const double> current,
                                       std::span<const double> rate) {
    std::vector<double> I, N;
    for (std::size_t i = 0; i < current.size() && i < rate.size(); ++i)
        if (current[i] > 0 && rate[i] > 0 && std::isfinite(current[i]) && std::isfinite(rate[i])) {
            I.push_back(current[i]);
            N.push_back(rate[i]);
        }
    CurrentDeadTime out;
    out.points = static_cast<int>(I.size());
    out.nonParalysable = fitCounter(CounterModel::NonParalysable, I, N, false);
    out.paralysable = fitCounter(CounterModel::Paralysable, I, N, false);
    out.nonParalysableWeighted = fitCounter(CounterModel::NonParalysable, I, N, true);
    out.paralysableWeighted = fitCounter(CounterModel::Paralysable, I, N, true);
    // The comparison needs all four fits to have succeeded, the unweighted ones too; otherwise,
    // and on a tie, the default NonParalysable stands.
    if (out.ok() && out.paralysableWeighted.fit.chi2 < out.nonParalysableWeighted.fit.chi2)
        out.better = CounterModel::Paralysable;
    return out;
}

// --- voltage scan -----------------------------------------------------------------------

VoltageOnset fitVoltageOnset(std::span<const double> voltage, std::span<const double> rate) {
    VoltageOnset out;
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < voltage.size() && i < rate.size(); ++i)
        if (std::isfinite(voltage[i]) && std::isfinite(rate[i]) && rate[i] >= 0) order.push_back(i);
    // Sorting indices leaves the caller's columns untouched and each rate with its voltage.
    // Repeated voltages keep their table order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return voltage[a] < voltage[b]; });
    if (order.size() < 4) return out;
    double lowest = rate[order[0]], highest = rate[order[0]];
    for (std::size_t i : order) {
        lowest = std::min(lowest, rate[i]);
        highest = std::max(highest, rate[i]);
    }
    std::size_t k = 0;
    double sum = 0;
    while (k < order.size() && rate[order[k]] <= 2 * lowest) sum += rate[order[k++]];
    // No background when the first rate is already above twice the lowest; no onset when no rate
    // ever rises above it.
    if (k == 0 || k == order.size()) return out;
    out.backgroundPoints = static_cast<int>(k);
    out.background = sum / static_cast<double>(k);
    // Rates 5, 6, 8, 30, 100, 200: the limit 2 * 5 = 10 takes three background points with mean
    // 6.33, and the threshold is 6.33 + 0.1 * 193.67 = 25.7, so the line starts at 30. Only
    // leading points are skipped; a later dip below the threshold stays in the line.
    const double threshold = out.background + 0.1 * (highest - out.background);
    while (k < order.size() && rate[order[k]] <= threshold) ++k;
    std::vector<double> U;
    std::vector<Observation> obs;
    for (; k < order.size(); ++k) {
        const double N = rate[order[k]];
        // A zero rate after the rise has no finite weight 1/N.
        if (!(N > 0)) continue;
        U.push_back(voltage[order[k]]);
        obs.push_back({N, 1 / N});
    }
    out.linePoints = static_cast<int>(U.size());
    if (U.size() < 3) return out;
    out.firstLineVoltage = U.front();
    out.line = linearLeastSquares(obs, true, 2,
                                  [&](std::size_t i, std::span<const double>, std::span<double> g) {
                                      g[0] = 1;
                                      g[1] = U[i];
                                      return 0.0;
                                  });
    out.status = out.line.status;
    if (!out.line.ok()) return out;
    const double p0 = out.line.value(0), p1 = out.line.value(1);
    // Without a rising slope the crossing with the background is no onset. The negated test also
    // catches a NaN slope.
    if (!(p1 > 0)) {
        out.status = FitStatus::Singular;
        return out;
    }
    out.scale = out.line.errorScale();
    out.U0 = (out.background - p0) / p1;
    // Derivatives of U0 = (b - p0) / p1 by p0 and p1. The covariance term between them matters: at
    // positive voltages intercept and slope are anticorrelated, and leaving it out would overstate
    // the sigma.
    const double g0 = -1 / p1, g1 = -(out.background - p0) / (p1 * p1);
    const SquareMatrix& c = out.line.covariance;
    const double var = g0 * g0 * c(0, 0) + 2 * g0 * g1 * c(0, 1) + g1 * g1 * c(1, 1);
    // Rounding can bring a tiny variance just below zero, and its root would be NaN.
    out.sigmaU0 = std::sqrt(std::max(var, 0.0)) * out.scale;
    return out;
}

// The factors 1e3 and 1e-12 turn kV and pm into V and m: 20 kV at 62 pm gives about 6.627e-34 J s.
double planckFromOnset(double U0kV, double lambdaPm) {
    return kElementaryCharge * U0kV * 1e3 * lambdaPm * 1e-12 / kSpeedOfLight;
}

// --- Beer-Lambert -----------------------------------------------------------------------

Attenuation fitAttenuation(std::span<const double> thickness, std::span<const double> rate,
                           std::span<const double> norm, double time) {
    Attenuation out;
    if (!(time > 0)) time = 1;
    std::vector<double> d;
    std::vector<Observation> obs;
    for (std::size_t i = 0; i < thickness.size() && i < rate.size(); ++i) {
        // A norm column shorter than the table yields 0 for the missing rows, which the next test
        // drops; an empty one means no normalisation.
        const double I = norm.empty() ? 1.0 : i < norm.size() ? norm[i] : 0.0;
        if (!(rate[i] > 0) || !(I > 0) || !std::isfinite(thickness[i]) || !std::isfinite(rate[i]))
            continue;
        d.push_back(thickness[i]);
        // The variance of a logarithm is one over the counts: 50 per second for 10 s is 500
        // counts, a sigma of 0.045 in ln N.
        obs.push_back({std::log(rate[i] / I), rate[i] * time});
    }
    out.points = static_cast<int>(d.size());
    out.line = linearLeastSquares(obs, true, 2,
                                  [&](std::size_t i, std::span<const double>, std::span<double> g) {
                                      g[0] = 1;
                                      g[1] = d[i];
                                      return 0.0;
                                  });
    if (!out.line.ok()) return out;
    out.scale = out.line.errorScale();
    out.mu = -out.line.value(1);
    out.sigmaMu = out.line.sigma(1) * out.scale;
    return out;
}

std::vector<double> wavelengthsOfMassAttenuation(const Absorber& absorber, double muOverRho,
                                                 double fromPm, double toPm) {
    constexpr double kHcKeVPm = 1239.84198;
    constexpr double kStep = 0.05;
    std::vector<double> out;
    if (!(muOverRho > 0) || !(fromPm > 0) || !(toPm > fromPm)) return out;
    const auto steps = static_cast<long>((toPm - fromPm) / kStep);
    double prevL = fromPm, prev = massAttenuation(absorber, kHcKeVPm / fromPm) - muOverRho;
    for (long k = 1; k <= steps; ++k) {
        // Computed from the index and not by adding steps, so rounding does not build up along the
        // scan.
        const double l = fromPm + static_cast<double>(k) * kStep;
        const double v = massAttenuation(absorber, kHcKeVPm / l) - muOverRho;
        // A sample exactly on the value counts as the end of one step and not again as the start
        // of the next, so it is reported once. Differences 0.3 and then -0.1 put the crossing at
        // 0.3 / 0.4, three quarters of the step. A NaN at either end gives no crossing.
        if (std::isfinite(prev) && std::isfinite(v) && prev != v &&
            ((prev < 0 && v >= 0) || (prev > 0 && v <= 0)))
            out.push_back(prevL + (l - prevL) * prev / (prev - v));
        prev = v;
        prevL = l;
    }
    return out;
}

}  // namespace science
