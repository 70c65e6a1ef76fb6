/*
 * Finds the angle of an absorption edge in a scan and evaluates edge energies by Moseley's law.
 * fitStepEdge picks the steepest rise and fits a smoothed step around it, and stepEdgeAt gives the
 * fitted curve for drawing. edgeEnergy turns an edge angle into wavelength and energy; screeningOf
 * uses one such energy, fitMoseley a series over several elements, and doubletScreening the
 * distance of two L edges. The functions share no state: the caller hands the results of one to
 * the next.
 */
#include "science/moseley.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "science/reference_data.h"

namespace science {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kWindow = 0.6;  // degrees either side of the steepest rise
// A line's own rise: from kBeforeLine below it to kAfterLine above it, degrees.
constexpr double kBeforeLine = 0.45, kAfterLine = 0.3;

// Both ends belong to the range: a line at 10 degrees covers 9.55 to 10.3.
bool nearLine(double theta, const std::vector<double>& lines) {
    return std::any_of(lines.begin(), lines.end(), [theta](double l) {
        return theta >= l - kBeforeLine && theta <= l + kAfterLine;
    });
}

}  // namespace

StepEdge fitStepEdge(const EdgeSearch& s) {
    StepEdge e;
    const bool bounded = std::isfinite(s.expected);
    // Without a finite expected angle the whole scan is in reach.
    auto inReach = [&](double t) { return !bounded || std::fabs(t - s.expected) <= s.reach; };
    // The points of the scan; a rate of 0 or below is no reading (a point
    // without counts), left out as the fit on the wavelengths leaves out
    // T <= 0: else its neighbour's rise from it would pass for the edge.
    std::vector<double> angle, rate, empty;
    for (std::size_t i = 0; i < std::min(s.angle.size(), s.rate.size()); ++i) {
        if (!std::isfinite(s.angle[i]) || !std::isfinite(s.rate[i])) continue;
        if (s.rate[i] > 0) {
            angle.push_back(s.angle[i]);
            rate.push_back(s.rate[i]);
        } else {
            empty.push_back(s.angle[i]);
        }
    }
    const std::size_t n = angle.size();
    // The steepest rise between neighbours.
    double best = 0;
    // n stands for no rise found. As best starts at 0, flat or falling pairs are never taken, and
    // of equal rises the first wins. The rise is taken from each point to the next, so the angles
    // have to go upwards.
    std::size_t at = n;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double mid = 0.5 * (angle[i] + angle[i + 1]);
        if (!inReach(angle[i]) || !inReach(angle[i + 1]) || nearLine(mid, s.lineAngles)) continue;
        const double rise = rate[i + 1] - rate[i];
        if (rise > best) {
            best = rise;
            at = i;
        }
    }
    if (at == n) {
        e.problem = bounded ? "no rise within reach of the tabulated edge" : "no rise";
        return e;
    }
    e.start = 0.5 * (angle[at] + angle[at + 1]);
    e.leftOut = static_cast<int>(std::count_if(empty.begin(), empty.end(), [&](double t) {
        return std::fabs(t - e.start) <= kWindow && !nearLine(t, s.lineAngles);
    }));

    std::vector<double> t;
    std::vector<Observation> obs;
    const bool weighted = std::isfinite(s.countingTime) && s.countingTime > 0;
    double below = 0, above = 0;
    int nb = 0, na = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::fabs(angle[i] - e.start) > kWindow || nearLine(angle[i], s.lineAngles)) continue;
        // Measured from the start, so that the fitted edge position begins at 0 and stays small.
        t.push_back(angle[i] - e.start);
        // The variance of a rate R is R / dt, so the weight is dt / R: 0.04 for a rate of 50 over
        // 2 seconds. The floor of 1 keeps very low rates from dominating the fit.
        const double w = weighted ? s.countingTime / std::max(rate[i], 1.0) : 1;
        obs.push_back({rate[i], w});
        if (angle[i] < e.start) {
            below += rate[i];
            ++nb;
        } else {
            above += rate[i];
            ++na;
        }
    }
    // The step has five parameters, so six points leave one degree of freedom, and the means used
    // as start values need points on both sides.
    if (nb == 0 || na == 0 || obs.size() < 6) {
        e.problem = "fewer than 6 points around the edge";
        return e;
    }
    below /= nb;
    above /= na;
    // p: a, b, c, theta0 (from the start), w.
    const FitModel model = [&t](std::size_t i, std::span<const double> p, std::span<double> g) {
        const double x = t[i] - p[3];
        // The width enters by its size, so the fit may pass through negative values; the small
        // addition prevents a division by 0. The last factor of g[4] carries the sign back into
        // the derivative.
        const double w = std::fabs(p[4]) + 1e-9;
        const double u = x / w;
        // The normal distribution function: near 0 well below the edge, 0.5 at it and near 1 well
        // above, so the curve there is a + c / 2.
        const double phi = 0.5 * (1 + std::erf(u / std::numbers::sqrt2));
        const double dens = std::exp(-0.5 * u * u) / std::sqrt(2 * std::numbers::pi);
        g[0] = 1;
        g[1] = x;
        g[2] = phi;
        g[3] = -p[1] - p[2] * dens / w;
        g[4] = -p[2] * dens * u / w * (p[4] < 0 ? -1 : 1);
        return p[0] + p[1] * x + p[2] * phi;
    };
    FitReport f = levenbergMarquardt(obs, weighted, {below, 0, above - below, 0, 0.05}, model);
    if (!f.ok()) {
        // A step sharper than the points resolve drives the width to 0:
        // the width is then held at a quarter of the step between them.
        const double held = 0.25 * std::fabs(angle[at + 1] - angle[at]);
        // Wraps the five-parameter model: the held width fills the fifth place, and its derivative
        // is dropped so that the fit sees four parameters.
        const FitModel heldWidth = [&model, held](std::size_t i, std::span<const double> p,
                                                  std::span<double> g) {
            const double q[5] = {p[0], p[1], p[2], p[3], held};
            double g5[5];
            const double v = model(i, q, g5);
            for (int j = 0; j < 4; ++j) g[static_cast<std::size_t>(j)] = g5[j];
            return v;
        };
        f = levenbergMarquardt(obs, weighted, {below, 0, above - below, 0}, heldWidth);
        // Puts the width back as the fifth value, which e.width and stepEdgeAt read. It was not
        // fitted, and no sigma is asked of it.
        if (f.ok()) f.values.push_back(held);
    }
    e.weighted = weighted;
    e.points = static_cast<int>(obs.size());
    e.from = e.start - kWindow;
    e.to = e.start + kWindow;
    if (!f.ok()) {
        e.problem = "the step fit failed";
        return e;
    }
    const double theta0 = e.start + f.value(3);
    // A converged fit is still refused when the step goes down or its edge has moved out of reach,
    // out of the window or onto a line.
    if (!(f.value(2) > 0) || !inReach(theta0) || std::fabs(f.value(3)) > kWindow ||
        nearLine(theta0, s.lineAngles)) {
        e.problem = "the step fit left the edge";
        return e;
    }
    e.ok = true;
    e.angle = theta0;
    e.errorScale = weighted ? f.errorScale() : 1;
    e.sigma = f.sigma(3) * e.errorScale;
    e.width = std::fabs(f.value(4));
    e.height = f.value(2);
    e.chi2PerNdf = f.ndf > 0 ? f.chi2 / f.ndf : kNoFitValue;
    e.fit = std::move(f);
    return e;
}

double stepEdgeAt(const StepEdge& e, double theta) {
    if (!e.ok || e.fit.values.size() < 5) return kNoFitValue;
    // e.angle already contains the fitted shift, so values[3] is not used again. The rest must
    // stay the same formula as the model in fitStepEdge.
    const double x = theta - e.angle;
    const double w = std::fabs(e.fit.values[4]) + 1e-9;
    return e.fit.values[0] + e.fit.values[1] * x +
           e.fit.values[2] * 0.5 * (1 + std::erf(x / w / std::numbers::sqrt2));
}

EdgeEnergy edgeEnergy(double angle, double sigmaAngle, double twoD, double offset) {
    EdgeEnergy e;
    const double t = (angle - offset) * kDeg;
    e.lambda = twoD * std::sin(t);
    e.sigmaLambda = twoD * std::cos(t) * sigmaAngle * kDeg;
    e.energy = energyForWavelength(e.lambda);
    // Energy goes as 1 / lambda, so both have the same relative error. Only the error of the angle
    // enters; 2d and the offset count as exact.
    e.sigmaEnergy = e.energy * e.sigmaLambda / e.lambda;
    return e;
}

// Moseley's law solved for the screening: sqrt(E / Ry) = Z - sigma. An energy of 400 Rydberg at Z
// = 24 gives 24 - 20 = 4.
double screeningOf(int Z, double energyKeV) {
    return Z - std::sqrt(energyKeV * 1000 / kRydbergEV);
}

// Fits the straight line sqrt(E) = a Z + b with E in eV. Then a^2 is the Rydberg energy and -b / a
// the screening. If sigmaKeV is not empty it needs a value for each point used.
MoseleyFit fitMoseley(std::span<const int> Z, std::span<const double> energyKeV,
                      std::span<const double> sigmaKeV) {
    MoseleyFit m;
    const bool weighted = !sigmaKeV.empty();
    std::vector<Observation> obs;
    std::vector<double> z;
    for (std::size_t i = 0; i < Z.size() && i < energyKeV.size(); ++i) {
        const double y = std::sqrt(energyKeV[i] * 1000);
        double w = 1;
        if (weighted) {
            // The error carried over to the square root: 10 keV with a sigma of 0.02 keV gives y =
            // 100, sy = 0.1 and a weight of 100. Points whose sigma is 0, negative or NaN are
            // skipped.
            const double sy = sigmaKeV[i] * 1000 / (2 * y);
            if (!(sy > 0)) continue;
            w = 1 / (sy * sy);
        }
        obs.push_back({y, w});
        z.push_back(Z[i]);
    }
    m.points = static_cast<int>(obs.size());
    m.weighted = weighted;
    if (obs.size() < 2) return m;
    const FitReport f = linearLeastSquares(
        obs, weighted, 2, [&z](std::size_t i, std::span<const double>, std::span<double> g) {
            g[0] = z[i];
            g[1] = 1;
            return 0.0;
        });
    if (!f.ok()) return m;
    const double a = f.value(0), b = f.value(1);
    m.errorScale = weighted ? f.errorScale() : 1;
    const double caa = f.covariance(0, 0), cab = f.covariance(0, 1), cbb = f.covariance(1, 1);
    m.rydberg = a * a;
    m.sigmaRydberg = 2 * std::fabs(a) * std::sqrt(caa) * m.errorScale;
    m.screening = -b / a;
    // The derivatives of -b / a by a and by b. Slope and intercept are correlated, so the mixed
    // term with cab belongs in the sum.
    const double ga = b / (a * a), gb = -1 / a;
    m.sigmaScreening = std::sqrt(ga * ga * caa + 2 * ga * gb * cab + gb * gb * cbb) * m.errorScale;
    m.chi2PerNdf = f.ndf > 0 ? f.chi2 / f.ndf : kNoFitValue;
    m.ok = std::isfinite(m.rydberg);
    return m;
}

double doubletScreening(int Z, double l2KeV, double l3KeV) {
    constexpr double kAlpha = 7.2973525693e-3;
    // The splitting in Rydberg units; it must be positive, so the L2 energy comes first.
    const double x = (l2KeV - l3KeV) * 1000 / kRydbergEV;
    if (!(x > 0)) return kNoFitValue;
    // This is (Z - sigma)^2, with 4 sqrt(x) / alpha as the leading term and the rest as
    // corrections. The term -5x wins for very large x, hence the check before the root.
    const double inner =
        (4 / kAlpha * std::sqrt(x) - 5 * x) * (1 + 19.0 / 32 * kAlpha * kAlpha * x);
    return inner > 0 ? Z - std::sqrt(inner) : kNoFitValue;
}

}  // namespace science
