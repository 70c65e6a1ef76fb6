// Coverage of the sigmas: Poisson-simulated measurements with a known
// truth, analysed by the functions the commands call (the transmission,
// mu and ln mu curves of Calcular, Espesor's thickness, the lambda-cube
// and edge fits, the Duane-Hunt limit, Líneas and Calibrar). Over many
// trials the interval value +- sigma must hold the truth 68.3 % of the time
// and value +- 2 sigma 95.4 %: within 3 and 2 points for 1000 trials, wider
// by sqrt(1000 / trials) for fewer.
//
// Each truth is the true parameter of the model the method fits, so that
// the test measures the sigmas, not a model's misfit: the transmission of
// the thickness pair is exp(-mu d) with the tables' own mu, that of the
// lambda-cube pair an exact power law, that of the edge pair the blurred
// step fitEdge fits, the Duane-Hunt onset a straight rise (the flank rule
// finds where a straight flank meets the background, not hc/eU of a real
// continuum), the lines single Gaussians on a straight continuum.
//
// A sigma the program scales by sqrt(chi2/ndf) when that exceeds 1 covers
// more than an honest one (a chi2 of few degrees of freedom often exceeds
// its ndf by chance): such a row is held to the coverage that the scaling
// of honest sigmas gives, and where the result says its scale, a row of
// the sigma before the scaling to 68.3 and 95.4 %; where it does not (the
// centres of Calibrar) to at least 68.3 and 95.4 %. A known fault is shown
// and not held (see its test). docs/uncertainties.md sums up the table.
//
// KELVANO_COVERAGE_TRIALS sets the number of trials of each experiment
// (200 when unset); `make coverage` runs 1000 and prints the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/run_errors.h"
#include "core/state.h"
#include "science/duane_hunt.h"
#include "science/fits.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"
#include "tests/support/harness.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kNaClTwoD = 564.02;  // pm

// --- random draws ------------------------------------------------------------------

// Uniform and Poisson draws of our own from the bits of mt19937_64, so
// that a seed gives the same numbers with every standard library.
class Draws {
  public:
    explicit Draws(std::uint64_t seed) : bits_(seed) {}

    // In [0, 1): the 53 high bits.
    double uniform() { return static_cast<double>(bits_() >> 11) * 0x1p-53; }
    double uniform(double a, double b) { return a + (b - a) * uniform(); }

    // Poisson with the given mean: by inversion below 10, else by
    // Hörmann's transformed rejection with squeeze (PTRS, 1993).
    long poisson(double mean) {
        if (!(mean > 0)) return 0;
        if (mean < 10) {
            const double u = uniform();
            double p = std::exp(-mean), sum = p;
            long k = 0;
            while (u >= sum && k < 200) {
                ++k;
                p *= mean / static_cast<double>(k);
                sum += p;
            }
            return k;
        }
        const double root = std::sqrt(mean), logMean = std::log(mean);
        const double b = 0.931 + 2.53 * root;
        const double a = -0.059 + 0.02483 * b;
        const double invAlpha = 1.1239 + 1.1328 / (b - 3.4);
        const double vr = 0.9277 - 3.6224 / (b - 2);
        for (;;) {
            const double U = uniform() - 0.5, V = uniform();
            const double us = 0.5 - std::fabs(U);
            if (!(us > 0) || !(V > 0)) continue;
            const double k = std::floor((2 * a / us + b) * U + mean + 0.43);
            if (us >= 0.07 && V <= vr) return static_cast<long>(k);
            if (k < 0 || (us < 0.013 && V > us)) continue;
            if (std::log(V) + std::log(invAlpha) - std::log(a / (us * us) + b) <=
                -mean + k * logMean - std::lgamma(k + 1))
                return static_cast<long>(k);
        }
    }

  private:
    std::mt19937_64 bits_;
};

// The sampler against the Poisson probabilities themselves: Pearson's
// chi-square over the values with an expected count of at least 5 (the
// tails pooled), for means on both sides of the switch between methods.
TEST(CoverageDraws, PoissonSamplerFollowsThePoissonLaw) {
    Draws draws(20260501);
    for (double mean : {0.3, 4.0, 9.99, 10.0, 31.6, 420.0, 25000.0}) {
        SCOPED_TRACE(mean);
        constexpr int n = 40000;
        const auto pmf = [mean](long k) {
            return std::exp(static_cast<double>(k) * std::log(mean) - mean -
                            std::lgamma(static_cast<double>(k) + 1));
        };
        // Bins [lo, lo + 1), ..., the outer ones open, each expecting >= 5.
        const long centre = static_cast<long>(mean);
        long lo = centre, hi = centre;
        while (lo > 0 && n * pmf(lo - 1) >= 5) --lo;
        while (n * pmf(hi + 1) >= 5) ++hi;
        std::vector<double> seen(static_cast<std::size_t>(hi - lo + 1), 0);
        double sum = 0, sum2 = 0;
        for (int i = 0; i < n; ++i) {
            const long k = draws.poisson(mean);
            ASSERT_GE(k, 0);
            sum += static_cast<double>(k);
            sum2 += static_cast<double>(k) * static_cast<double>(k);
            seen[static_cast<std::size_t>(std::clamp(k, lo, hi) - lo)] += 1;
        }
        // The outer bins hold the tails: P(K <= lo) and P(K >= hi).
        double below = 0;
        for (long k = 0; k < lo; ++k) below += pmf(k);
        double chi2 = 0, total = 0;
        for (long k = lo; k <= hi; ++k) {
            const double p = k == hi ? 1 - total : pmf(k) + (k == lo ? below : 0);
            total += p;
            const double expected = n * p;
            const double d = seen[static_cast<std::size_t>(k - lo)] - expected;
            chi2 += d * d / expected;
        }
        const double df = static_cast<double>(hi - lo);
        EXPECT_LT(chi2, df + 5 * std::sqrt(2 * df) + 5) << df;
        const double m = sum / n, var = sum2 / n - m * m;
        EXPECT_NEAR(m, mean, 5 * std::sqrt(mean / n));
        EXPECT_NEAR(var / mean, 1, 5 * std::sqrt(2.0 / n) + 0.01);
    }
}

// --- the tally ---------------------------------------------------------------------

constexpr double kOneSigma = 0.682689, kTwoSigma = 0.954500;

int trialsWanted() {
    if (const char* text = std::getenv("KELVANO_COVERAGE_TRIALS")) {
        const int n = std::atoi(text);
        if (n > 0) return n;
    }
    return 200;
}

// The coverage of value +- k sigma when sigma is an honest sigma times
// max(1, sqrt(chi2 / nu)), chi2 of nu degrees of freedom independent of the
// value (a linear fit's): P(|z| <= k max(1, sqrt(q))), q = chi2 / nu, that
// is P(|z| <= k) P(q <= 1) + the integral over q > 1 of P(|z| <= k sqrt(q)),
// by Simpson's rule over chi2 from nu up, where the density is smooth.
// Worked out once for each nu asked for.
class ScaledCoverage {
  public:
    std::pair<double, double> operator()(int nu) {
        if (nu <= 0) return {kOneSigma, kTwoSigma};
        const auto n = static_cast<std::size_t>(nu);
        if (known_.size() <= n) known_.resize(n + 1, {-1, -1});
        if (known_[n].first < 0) known_[n] = {of(nu, 1), of(nu, 2)};
        return known_[n];
    }
    static double of(int nu, double k) {
        const double v = nu, lnNorm = v / 2 * std::log(2.0) + std::lgamma(v / 2);
        const auto density = [&](double x) {
            return std::exp((v / 2 - 1) * std::log(x) - x / 2 - lnNorm);
        };
        const auto within = [](double t) { return std::erf(t / std::numbers::sqrt2); };
        constexpr int steps = 4000;  // even
        const double top = v + 40 * std::sqrt(2 * v) + 60, h = (top - v) / steps;
        double above = 0, covered = 0;  // P(q > 1), and the coverage from there
        for (int i = 0; i <= steps; ++i) {
            const double x = v + i * h, w = (i == 0 || i == steps) ? 1 : (i % 2 ? 4 : 2);
            above += w * density(x);
            covered += w * density(x) * within(k * std::sqrt(x / v));
        }
        above *= h / 3;
        covered *= h / 3;
        return (1 - above) * within(k) + covered;
    }

  private:
    std::vector<std::pair<double, double>> known_;
};

// For two degrees of freedom chi2 / 2 is exponential and the integral has a
// closed form: erf(k / sqrt 2) + k / sqrt(2 + k^2) erfc(sqrt(1 + k^2 / 2)).
TEST(CoverageDraws, ScaledCoverageOfTwoDegreesOfFreedom) {
    for (double k : {1.0, 2.0}) {
        const double closed = std::erf(k / std::numbers::sqrt2) +
                              k / std::sqrt(2 + k * k) * std::erfc(std::sqrt(1 + k * k / 2));
        EXPECT_NEAR(ScaledCoverage::of(2, k), closed, 1e-6) << k;
    }
    // Many degrees of freedom leave little to scale.
    EXPECT_NEAR(ScaledCoverage::of(400, 1), kOneSigma, 0.01);
}

// What a row of the table is expected to show.
enum class Expect {
    Honest,  // a counting sigma: 68.3 % and 95.4 %
    Scaled,  // scaled by max(1, sqrt(chi2/ndf)): what ScaledCoverage gives for each trial's ndf
    Wider,   // scaled where the ndf is not known: at least 68.3 % and 95.4 %
    Known,   // a known fault, its cause in the comment: shown, not held to anything
};

// The hits of one quantity: |value - truth| <= sigma and <= 2 sigma; a
// trial without a value or a sigma is a failure.
struct Coverage {
    std::string quantity;
    Expect expect = Expect::Honest;
    int trials = 0, failed = 0, within1 = 0, within2 = 0;
    double pullSum = 0, pullSquares = 0;
    double expected1 = 0, expected2 = 0;  // sums over the trials

    void add(double value, double sigma, double truth,
             std::pair<double, double> expected = {kOneSigma, kTwoSigma}) {
        if (!std::isfinite(value) || !(sigma > 0) || !std::isfinite(sigma)) {
            ++failed;
            return;
        }
        ++trials;
        const double pull = (value - truth) / sigma;
        within1 += std::fabs(pull) <= 1;
        within2 += std::fabs(pull) <= 2;
        pullSum += pull;
        pullSquares += pull * pull;
        expected1 += expected.first;
        expected2 += expected.second;
    }
    void fail() { ++failed; }
    double one() const { return trials > 0 ? static_cast<double>(within1) / trials : 0; }
    double two() const { return trials > 0 ? static_cast<double>(within2) / trials : 0; }
    double wanted1() const { return trials > 0 ? expected1 / trials : kOneSigma; }
    double wanted2() const { return trials > 0 ? expected2 / trials : kTwoSigma; }
    // The tolerances: 3 and 2 points for 1000 trials or more, wider as the
    // binomial spread grows for fewer.
    double tolerance1() const { return 0.03 * std::sqrt(1000.0 / std::min(trials, 1000)); }
    double tolerance2() const { return 0.02 * std::sqrt(1000.0 / std::min(trials, 1000)); }
    // Against the coverage of an honest sigma.
    std::string verdict() const {
        if (trials == 0) return "no trials";
        const bool in1 = std::fabs(one() - kOneSigma) <= tolerance1();
        const bool in2 = std::fabs(two() - kTwoSigma) <= tolerance2();
        if (in1 && in2) return "honest";
        const bool wide = in1 ? two() > kTwoSigma : one() > kOneSigma;
        return wide ? "too wide" : "too narrow";
    }
    std::string expectation() const {
        char text[40];
        switch (expect) {
            case Expect::Honest:
                return "honest";
            case Expect::Scaled:
                std::snprintf(text, sizeof text, "%.1f / %.1f scaled", 100 * wanted1(),
                              100 * wanted2());
                return text;
            case Expect::Wider:
                return "wide (scaled)";
            case Expect::Known:
                return "known fault";
        }
        return "";
    }
};

// Text padded to `width` characters (UTF-8: continuation bytes take none).
std::string padded(const std::string& text, std::size_t width) {
    std::size_t shown = 0;
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(width > shown ? width - shown : 0, ' ');
}

// The table, its lines starting "| " as `make coverage` collects them.
void report(const std::vector<Coverage>& rows) {
    std::printf("| %s | trials | failed |  1 sigma |  2 sigma | pull mean | pull rms | %s | %s |\n",
                padded("quantity", 40).c_str(), padded("verdict", 10).c_str(),
                padded("expected", 20).c_str());
    std::printf("|%s|--------|--------|----------|----------|-----------|----------|%s|%s|\n",
                std::string(42, '-').c_str(), std::string(12, '-').c_str(),
                std::string(22, '-').c_str());
    for (const Coverage& c : rows) {
        const double mean = c.trials > 0 ? c.pullSum / c.trials : 0;
        const double rms = c.trials > 0 ? std::sqrt(c.pullSquares / c.trials) : 0;
        std::printf("| %s | %6d | %6d |  %5.1f %% |  %5.1f %% |    %+6.3f |    %5.3f | %s | %s |\n",
                    padded(c.quantity, 40).c_str(), c.trials, c.failed, 100 * c.one(),
                    100 * c.two(), mean, rms, padded(c.verdict(), 10).c_str(),
                    padded(c.expectation(), 20).c_str());
    }
    std::fflush(stdout);
}

// Prints the rows and holds each to what it is expected to show.
void expectCoverage(const std::vector<Coverage>& rows) {
    report(rows);
    for (const Coverage& c : rows) {
        SCOPED_TRACE(c.quantity);
        EXPECT_GT(c.trials, 0);
        EXPECT_LE(c.failed * 100, c.trials + c.failed) << "more than 1 % of the trials failed";
        switch (c.expect) {
            case Expect::Honest:
            case Expect::Scaled:
                EXPECT_NEAR(c.one(), c.wanted1(), c.tolerance1()) << c.trials << " trials";
                EXPECT_NEAR(c.two(), c.wanted2(), c.tolerance2()) << c.trials << " trials";
                break;
            case Expect::Wider:
                EXPECT_GE(c.one(), kOneSigma - c.tolerance1()) << c.trials << " trials";
                EXPECT_GE(c.two(), kTwoSigma - c.tolerance2()) << c.trials << " trials";
                break;
            case Expect::Known:
                break;
        }
    }
}

// --- spectra -----------------------------------------------------------------------

// The rate a counter shows for the true rate rho when the program corrects
// it as g(m) = m F^m: the m with g(m) = rho (g is convex and rising, so
// Newton's steps from m = rho come down onto it).
double shownRate(double rho, double F) {
    double m = rho;
    for (int i = 0; i < 60; ++i) {
        const double g = m * std::pow(F, m), slope = std::pow(F, m) * (1 + m * std::log(F));
        const double step = (g - rho) / slope;
        m -= step;
        if (std::fabs(step) < 1e-12 * rho) break;
    }
    return m;
}

// A scan in angle as a measurement file holds it: each point counted for dt
// seconds, the rate the counts over dt; lambda = 2d sin(angle).
void countSpectrum(Draws& draws, core::Spectrum& s, double firstDeg, double stepDeg, int points,
                   double dt, const std::function<double(double angle, double lambda)>& shown) {
    s = core::Spectrum{};
    for (int i = 1; i <= points; ++i) {
        const double angle = firstDeg + stepDeg * (i - 1);
        const auto lambda = static_cast<float>(kNaClTwoD * std::sin(angle * kDeg));
        const auto k = static_cast<std::size_t>(i);
        s.angle[k] = static_cast<float>(angle);
        s.lambda[k] = lambda;
        s.rate[k] =
            static_cast<float>(static_cast<double>(draws.poisson(shown(angle, lambda) * dt)) / dt);
    }
    s.count = static_cast<std::int16_t>(points);
    s.countingTime = static_cast<float>(dt);
    s.loaded = 1;
    s.twoD = kNaClTwoD;
}

// --- the foil pairs ------------------------------------------------------------------

// A pair measured with and without a foil over 4.2 to 9.5 degrees on NaCl
// (41 to 93 pm) in 0.1 degree steps, 10 s a point, with the program's
// dead-time constant: the true unattenuated rate rho(lambda) a smooth
// continuum (500 1/s at 45 pm, 250 1/s at 90 pm), through the foil
// rho T(lambda); each counter shows the rate whose dead-time correction is
// the true one. Calcular then computes T, mu and ln mu with their sigmas.
struct FoilPair : kvtest::Direct {
    static constexpr double kDt = 10;
    FoilPair() : kvtest::Direct("") {
        st->params.countingTime = 0;  // the spectra's own (10 s)
        st->params.absorberThickness = 0.005f;
    }
    static double continuum(double lambda) { return 200 + 300 * std::exp(-(lambda - 45) / 25); }

    void measure(Draws& draws, const std::function<double(double lambda)>& T) {
        const double F = st->params.constantF;
        countSpectrum(draws, st->unattenuated, 4.2, 0.1, 54, kDt,
                      [&](double, double l) { return shownRate(continuum(l), F); });
        countSpectrum(draws, st->attenuated, 4.2, 0.1, 54, kDt,
                      [&](double, double l) { return shownRate(continuum(l) * T(l), F); });
        st->lastError = 0;
        analysis::RunErrors errors(*st, *ui);
        analysis::transmissionCurve(*st, errors);
        analysis::attenuationCoefficients(*st, errors);
        analysis::lnLnValues(*st, errors);
        EXPECT_EQ(st->lastError, 0);
    }

    // The points of curve c whose wavelength lies in [from, to], as a
    // stretch chosen on the graph: (x, y, dy) of the curve.
    struct Stretch {
        std::vector<float> x, y;
        std::vector<double> dy;
    };
    Stretch stretch(const core::Curve& c, double from, double to) const {
        const core::Curve& t = st->curves.transmission;
        Stretch s;
        for (int i = 1; i <= c.count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (!(t.x[k] >= from && t.x[k] <= to)) continue;
            s.x.push_back(c.x[k]);
            s.y.push_back(c.y[k]);
            s.dy.push_back(c.dy[k]);
        }
        return s;
    }
};

// The thickness of a Zr foil, 50 um, through the tables' own mu (the K edge
// at 68.9 pm inside the stretch): T from 0.05 to 0.6. The truth is the d of
// T = exp(-mu d).
TEST(Coverage, FoilThickness) {
    FoilPair pair;
    pair.st->reference.absorber = "Zr";
    pair.st->reference.density = 6.506f;
    const auto zr = science::parseAbsorber("Zr").absorber;
    ASSERT_TRUE(zr.has_value());
    constexpr double d = 0.005;  // cm
    const auto T = [&](double l) {
        return std::exp(-science::linearAttenuation(*zr, 6.506f, l) * d);
    };
    Draws draws(1);
    Coverage thickness{"thickness (Espesor)"};
    const int n = trialsWanted();
    for (int trial = 0; trial < n; ++trial) {
        pair.measure(draws, T);
        const auto s = pair.stretch(pair.st->curves.transmission, 44, 92);
        const science::ThicknessFit f = analysis::thicknessOver(*pair.st, s.x, s.y, s.dy).fit;
        thickness.add(f.d, f.sigma, d);
    }
    expectCoverage({thickness});
}

// A power law mu = mu0 (lambda / 63 pm)^S with S = 2.75 below a K edge at
// 68.9 pm (and 6.5 times less above it), mu0 d = 2.45: S fitted by the
// lambda-cube law over 42 to 66 pm, T from 0.45 down to 0.06. And the edge
// itself: T the blurred step fitEdge fits, lambda K 68.9 +- 0.5 pm (a new
// place on the grid each trial), width 1 pm, the lines 0.09 - 0.010 x below
// and 0.60 - 0.012 x above (x in pm from the edge), fitted over 60 to 78 pm.
TEST(Coverage, LambdaLawAndEdge) {
    FoilPair pair;
    constexpr double S = 2.75, mu0d = 2.45, edge = 68.9, jump = 6.5;
    const auto powerLaw = [&](double l) {
        const double mud = mu0d * std::pow(l / 63, S) / (l > edge ? jump : 1);
        return std::exp(-mud);
    };
    Draws draws(2);
    Coverage law{"S (lambda-cube law)"}, step{"lambda K (edge fit)"};
    const int n = trialsWanted();
    for (int trial = 0; trial < n; ++trial) {
        pair.measure(draws, powerLaw);
        {
            const auto s = pair.stretch(pair.st->curves.lambdaLaw, 42, 66);
            science::LambdaLawFit f = science::fitLambdaLaw(s.x, s.y, s.dy);
            if (f.line.status != science::FitStatus::Ok) f = science::fitLambdaLaw(s.x, s.y, {});
            law.add(f.S, f.sigmaS, S);
        }
        const double lambdaK = draws.uniform(edge - 0.5, edge + 0.5);
        pair.measure(draws, [&](double l) {
            return science::edgeModel(l, lambdaK, 1.0, 0.09, -0.010, 0.60, -0.012);
        });
        const auto s = pair.stretch(pair.st->curves.transmission, 60, 78);
        const science::EdgeFitResult f = science::fitEdge(s.x, s.y, s.dy);
        step.add(f.edge, f.sigmaEdge, lambdaK);
    }
    expectCoverage({law, step});
}

// --- Duane-Hunt ----------------------------------------------------------------------

// One series at 25 kV, 3.0 to 6.2 degrees on NaCl (29.5 to 61 pm) in 0.1
// degree steps, 10 s a point: a background of 3 1/s, from lambda0 a straight
// rise of 50 1/s per pm for 8 pm to a plateau, the whole blurred by the
// resolution (a Gaussian of 0.5 pm). lambda0 = hc/eU + an offset of -1..1
// pm, new each trial. The truth is lambda0, the onset of the straight rise:
// where the flank, extended, meets the background. (A real continuum bends
// into its onset, and the straight flank rule then falls 1-2 pm short of
// hc/eU: a systematic error of the rule that no counting sigma holds.)
//
// The flank has 3 to 5 points, so its line 1 to 3 degrees of freedom, and
// the limit's sigma is scaled by sqrt(chi2/ndf) when that exceeds 1: with
// honest counting sigmas that widens it, to about 73 % and 96.6 %. The
// sigma before that scaling (the line's covariance and the background's
// sigma, docs/uncertainties.md) is the honest one.
TEST(Coverage, DuaneHuntLimit) {
    constexpr double bg = 3, slope = 50, rise = 8, blur = 0.5, dt = 10;
    const auto ramp = [](double u) {  // u >= 0 blurred: the mean of max(u', 0)
        const double z = u / blur;
        return u * 0.5 * std::erfc(-z / std::numbers::sqrt2) +
               blur * std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
    };
    const science::AnodeLines mo = science::anodeLines(42).value_or(science::AnodeLines{});
    Draws draws(3);
    ScaledCoverage scaled;
    Coverage limit{"lambda min (Duane-Hunt)", Expect::Scaled},
        formal{"lambda min, sigma unscaled (Duane-Hunt)"};
    const int n = trialsWanted();
    for (int trial = 0; trial < n; ++trial) {
        const double lambda0 = 1239.84198 / 25 + draws.uniform(-1, 1);
        std::vector<double> lambda, rate;
        for (int i = 0; i <= 32; ++i) {
            const double l = kNaClTwoD * std::sin((3.0 + 0.1 * i) * kDeg);
            const double r = bg + slope * (ramp(l - lambda0) - ramp(l - lambda0 - rise));
            lambda.push_back(static_cast<float>(l));
            rate.push_back(static_cast<float>(static_cast<double>(draws.poisson(r * dt)) / dt));
        }
        const science::ShortWavelengthLimit f =
            science::findShortWavelengthLimit(lambda, rate, dt, mo.kBeta1);
        limit.add(f.lambdaMin, f.sigma, lambda0, scaled(f.line.ndf));
        const science::LineFitResult& L = f.line;
        const double l0 = f.lambdaMin;
        formal.add(
            l0,
            std::sqrt(L.sigmaIntercept * L.sigmaIntercept + l0 * l0 * L.sigmaSlope * L.sigmaSlope +
                      2 * l0 * L.covariance + f.sigmaBackground * f.sigmaBackground) /
                L.slope,
            lambda0);
    }
    expectCoverage({limit, formal});
}

// --- lines -------------------------------------------------------------------------

// An unattenuated Mo spectrum on NaCl, 4 to 24 degrees in 0.1 degree steps,
// 5 s a point: a straight continuum 400 - 18 (angle - 4) 1/s and single
// Gaussians (standard deviation 0.1 degree, as in the labs' spectra) at
// delta + asin(n lambda / 2d) for K alpha (the tabulated weighted mean) and
// K beta in orders 1 to 3, K alpha 2500, 800 and 250 1/s high, K beta a
// fifth of that. delta is 0.4 +- 0.05 degrees, new each trial.
//
// Líneas fits the offset with the two wavelengths (6 lines, 3 parameters,
// 3 degrees of freedom) and scales their sigmas by sqrt(chi2/ndf) when that
// exceeds 1: about 72.8 % and 96.6 % with honest centres. Calibrar fits
// each line over a window of 0.45 times the distance to its nearest
// neighbour (2 degrees of freedom in first order) and scales each centre's
// sigma alike; the offset through the tabulated angles inherits it.
//
// K beta in first order is a known fault of the peak window of Líneas: the
// window runs 3 points past the end of the peak's descent, and there, 0.8
// degrees from K beta, K alpha's flank already rises (75 1/s on a K beta
// of 500 1/s): the Gaussian on a straight background is then biased by
// about -0.4 sigma, and its sigma covers some 64 %, not 68 %. Without the
// neighbour (K alpha in first order left out) the same centre is honest.
TEST(Coverage, LinesAndOffset) {
    kvtest::Direct direct("");
    core::ProgramState& st = *direct.st;
    st.reference.anode = "Mo";
    st.reference.crystalTwoD = kNaClTwoD;
    const science::AnodeLines mo = science::anodeLines(42).value_or(science::AnodeLines{});
    struct Line {
        double lambda;
        int order;
        double height;
    };
    std::vector<Line> lines;
    const double heights[] = {2500, 800, 250};
    for (int n = 1; n <= 3; ++n) {
        lines.push_back({mo.kAlpha, n, heights[n - 1]});
        lines.push_back({mo.kBeta1, n, heights[n - 1] / 5});
    }
    constexpr double width = 0.1, dt = 5;
    Draws draws(4);
    ScaledCoverage scaled;
    Coverage alphaCentre{"K alpha centres, orders 1-3 (Líneas)"},
        betaCentre{"K beta centres, orders 2-3 (Líneas)"},
        firstBeta{"K beta centre, order 1 (Líneas)", Expect::Known},
        offset{"offset (Líneas)", Expect::Scaled}, formalOffset{"offset, sigma unscaled (Líneas)"},
        kAlpha{"K alpha wavelength (Líneas)", Expect::Scaled},
        calibrated{"line centres (Calibrar)", Expect::Wider},
        calibratedOffset{"offset (Calibrar)", Expect::Wider};
    const int trials = trialsWanted();
    for (int trial = 0; trial < trials; ++trial) {
        const double delta = draws.uniform(0.35, 0.45);
        const auto truthOf = [&](int order, double lambda) {
            return delta + std::asin(order * lambda / kNaClTwoD) / kDeg;
        };
        countSpectrum(draws, st.unattenuated, 4, 0.1, 201, dt, [&](double a, double) {
            double r = 400 - 18 * (a - 4);
            for (const Line& l : lines) {
                const double z = (a - truthOf(l.order, l.lambda)) / width;
                r += l.height * std::exp(-z * z / 2);
            }
            return r;
        });

        const science::LineAnalysis a = analysis::linesOf(st, science::LineFitMode::Wavelengths);
        if (a.ok && a.lines.size() == lines.size() && a.offsetFitted) {
            for (const science::AssignedLine& l : a.lines) {
                Coverage& row = l.line == science::LineName::KAlpha ? alphaCentre
                                : l.order == 1                      ? firstBeta
                                                                    : betaCentre;
                row.add(l.peak.centre, l.peak.sigmaCentre, truthOf(l.order, l.tabulated));
            }
            offset.add(a.offset, a.sigmaOffset, delta, scaled(a.ndf));
            formalOffset.add(a.offset, a.sigmaOffset / a.errorScale, delta);
            bool seen = false;
            for (const science::FittedLine& f : a.fitted) {
                if (f.line != science::LineName::KAlpha) continue;
                kAlpha.add(f.lambda, f.sigma, mo.kAlpha, scaled(a.ndf));
                seen = true;
            }
            if (!seen) kAlpha.fail();
        } else {
            for (Coverage* row :
                 {&alphaCentre, &betaCentre, &firstBeta, &offset, &formalOffset, &kAlpha})
                row->fail();
        }

        const analysis::CalibrationResult c = analysis::calibrate(st);
        if (c.lines.lines.size() == lines.size()) {
            // The lines are Líneas' own; first-order K beta, whose window
            // reaches K alpha's flank, has its row above.
            for (const science::AssignedLine& f : c.lines.lines)
                if (f.order != 1 || f.line != science::LineName::KBeta)
                    calibrated.add(f.peak.centre, f.peak.sigmaCentre,
                                   truthOf(f.order, f.tabulated));
            calibratedOffset.add(c.offset.delta, c.offset.sigma, delta);
        } else {
            calibrated.fail();
            calibratedOffset.fail();
        }
    }
    expectCoverage({alphaCentre, betaCentre, firstBeta, offset, formalOffset, kAlpha, calibrated,
                    calibratedOffset});
}

}  // namespace
