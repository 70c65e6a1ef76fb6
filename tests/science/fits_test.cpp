// The fits with uncertainties: a straight line against its closed form, the
// lambda-cube law, a blurred edge and a Gaussian peak recovered from
// synthetic data with noise from fixed seeds. Beside "within sigma" on one
// data set, many data sets check that the sigmas are the spread the fits
// really have (the pulls have an rms near 1).
#include "science/fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/state.h"
#include "science/numerics.h"
#include "science/uncertainty.h"

namespace {

using science::FitStatus;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rms of (estimate - truth) / sigma over a set of fits.
struct Pulls {
    double sum2 = 0;
    int n = 0;
    void add(double estimate, double truth, double sigma) {
        const double p = (estimate - truth) / sigma;
        sum2 += p * p;
        ++n;
    }
    double rms() const { return std::sqrt(sum2 / n); }
};

// --- straight line ------------------------------------------------------------

// x = 0, 1, 2; y = 1, 3, 4; sigma = 1, 1, 0.5 (weights 1, 1, 4):
//   W = 6, mean x = 9/6 = 1.5, mean y = 20/6 = 10/3,
//   Sxx = 2.25 + 0.25 + 4 * 0.25 = 3.5, Sxy = 3.5 + 1/6 + 4/3 = 5,
//   slope = 10/7, intercept = 10/3 - 15/7 = 25/21,
//   var slope = 1/Sxx = 2/7, var intercept = 1/6 + 2.25/3.5 = 17/21,
//   cov = -1.5/3.5 = -3/7; residuals -4/21, 8/21, -1/21,
//   chi2 = (16 + 64 + 4 * 1)/441 = 4/21, ndf 1; at the mean, sigma = sqrt(1/6).
// Unweighted: mean x = 1, mean y = 8/3, Sxx = 2, Sxy = 3: slope 1.5,
//   intercept 7/6; residuals -1/6, 1/3, -1/6, s^2 = (1/36 + 4/36 + 1/36)/1 = 1/6;
//   var slope = s^2/Sxx = 1/12, var intercept = s^2 (1/3 + 1/2) = 5/36.
TEST(LineFit, WeightedAndUnweightedClosedForm) {
    const std::vector<double> x{0, 1, 2}, y{1, 3, 4}, s{1, 1, 0.5};
    const science::LineFitResult w = science::fitLine(x, y, s);
    ASSERT_EQ(w.status, FitStatus::Ok);
    EXPECT_TRUE(w.weighted);
    EXPECT_NEAR(w.slope, 10.0 / 7, 1e-12);
    EXPECT_NEAR(w.intercept, 25.0 / 21, 1e-12);
    EXPECT_NEAR(w.sigmaSlope, std::sqrt(2.0 / 7), 1e-12);
    EXPECT_NEAR(w.sigmaIntercept, std::sqrt(17.0 / 21), 1e-12);
    EXPECT_NEAR(w.covariance, -3.0 / 7, 1e-12);
    EXPECT_NEAR(w.chi2, 4.0 / 21, 1e-12);
    EXPECT_EQ(w.ndf, 1);
    EXPECT_NEAR(w.chi2PerNdf, 4.0 / 21, 1e-12);
    EXPECT_NEAR(w.meanX, 1.5, 1e-12);
    EXPECT_NEAR(w.valueAtMean, 10.0 / 3, 1e-12);
    EXPECT_NEAR(w.sigmaValueAtMean, std::sqrt(1.0 / 6), 1e-12);

    const science::LineFitResult u = science::fitLine(x, y, {});
    ASSERT_EQ(u.status, FitStatus::Ok);
    EXPECT_FALSE(u.weighted);
    EXPECT_NEAR(u.slope, 1.5, 1e-12);
    EXPECT_NEAR(u.intercept, 7.0 / 6, 1e-12);
    EXPECT_NEAR(u.sigmaSlope, std::sqrt(1.0 / 12), 1e-12);
    EXPECT_NEAR(u.sigmaIntercept, std::sqrt(5.0 / 36), 1e-12);
    EXPECT_TRUE(std::isnan(u.chi2PerNdf));
}

TEST(LineFit, PointsLeftOutAndFailures) {
    // A point without a value, and in a weighted fit one with sigma 0 or
    // none, are left out: the fit is that of the three others.
    const std::vector<double> x{0, 1, 5, 2, 7}, y{1, 3, 9, 4, kNaN}, s{1, 1, 0, 0.5, 1};
    const science::LineFitResult w = science::fitLine(x, y, s);
    EXPECT_EQ(w.points, 3);
    EXPECT_NEAR(w.slope, 10.0 / 7, 1e-12);

    struct Case {
        std::vector<double> x, y;
        FitStatus status;
    } cases[] = {
        {{1}, {2}, FitStatus::TooFewPoints},
        {{}, {}, FitStatus::TooFewPoints},
        {{3, 3, 3}, {1, 2, 3}, FitStatus::Singular},  // one abscissa
    };
    for (const Case& c : cases) {
        const science::LineFitResult f = science::fitLine(c.x, c.y, {});
        EXPECT_EQ(f.status, c.status);
        EXPECT_TRUE(std::isnan(f.slope));
    }
    // Two points: the line through them, with no sigma to give.
    const science::LineFitResult two =
        science::fitLine(std::vector<double>{0, 2}, std::vector<double>{1, 5}, {});
    EXPECT_EQ(two.status, FitStatus::Ok);
    EXPECT_NEAR(two.slope, 2, 1e-12);
    EXPECT_TRUE(std::isnan(two.sigmaSlope));
}

// --- lambda-cube law -----------------------------------------------------------

// mu = Ck lambda^S with S = 2.8 and ln Ck = -4.5 (mu in 1/cm, lambda in pm),
// 45 to 80 pm in 0.7 pm steps, sigma of ln mu growing with lambda.
struct LawData {
    std::vector<float> lnLambda, lnMu;
    std::vector<double> sigma;
    static constexpr double S = 2.8, lnCk = -4.5;
    explicit LawData(unsigned seed) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> noise;
        for (double l = 45; l <= 80; l += 0.7) {
            const double s = 0.01 + 0.001 * (l - 45);
            lnLambda.push_back(static_cast<float>(std::log(l)));
            lnMu.push_back(static_cast<float>(S * std::log(l) + lnCk + s * noise(gen)));
            sigma.push_back(s);
        }
    }
};

TEST(LambdaLaw, ExactPowerLawAndItsCorrelation) {
    LawData d(1);
    // Without noise: S, Ck and mu at the mean come back exactly, chi2 = 0.
    for (std::size_t k = 0; k < d.lnMu.size(); ++k)
        d.lnMu[k] = static_cast<float>(LawData::S * d.lnLambda[k] + LawData::lnCk);
    const science::LambdaLawFit f = science::fitLambdaLaw(d.lnLambda, d.lnMu, d.sigma);
    ASSERT_EQ(f.line.status, FitStatus::Ok);
    EXPECT_NEAR(f.S, LawData::S, 1e-5);
    EXPECT_NEAR(f.lnCk, LawData::lnCk, 1e-4);
    EXPECT_NEAR(f.Ck, std::exp(LawData::lnCk), 1e-4 * std::exp(LawData::lnCk));
    EXPECT_NEAR(f.sigmaCk, f.Ck * f.sigmaLnCk, 1e-12 * f.Ck);
    EXPECT_NEAR(f.line.chi2PerNdf, 0, 1e-6);
    EXPECT_NEAR(f.muMean, std::exp(LawData::lnCk) * std::pow(f.lambdaMean, LawData::S),
                1e-4 * f.muMean);
    // ln lambda near 4 is far from 0: slope and intercept nearly one quantity.
    EXPECT_LT(f.line.correlation, -0.99);
    // At the weighted mean of ln lambda the value is known better than at
    // any single point (sigma of a weighted mean: 1 / sqrt(sum of weights)).
    double sumW = 0;
    for (double s : d.sigma) sumW += 1 / (s * s);
    EXPECT_NEAR(f.line.sigmaValueAtMean, 1 / std::sqrt(sumW), 1e-12);
    EXPECT_NEAR(f.sigmaMuMean, f.muMean / std::sqrt(sumW), 1e-9 * f.muMean);
}

TEST(LambdaLaw, SigmasAreTheSpreadOfTheFits) {
    Pulls S, lnCk, mu, chi2;
    double chi2Sum = 0;
    for (unsigned seed = 1; seed <= 400; ++seed) {
        const LawData d(seed);
        const science::LambdaLawFit f = science::fitLambdaLaw(d.lnLambda, d.lnMu, d.sigma);
        ASSERT_EQ(f.line.status, FitStatus::Ok);
        S.add(f.S, LawData::S, f.sigmaS);
        lnCk.add(f.lnCk, LawData::lnCk, f.sigmaLnCk);
        mu.add(std::log(f.muMean), LawData::S * std::log(f.lambdaMean) + LawData::lnCk,
               f.sigmaMuMean / f.muMean);
        chi2Sum += f.line.chi2PerNdf;
    }
    for (const Pulls* p : {&S, &lnCk, &mu}) {
        EXPECT_GT(p->rms(), 0.9);
        EXPECT_LT(p->rms(), 1.1);
    }
    EXPECT_NEAR(chi2Sum / 400, 1, 0.05);
}

TEST(LambdaLaw, UnweightedIsTheProgramsFit) {
    const LawData d(7);
    core::PointArray x{}, y{};
    for (std::size_t k = 0; k < d.lnMu.size(); ++k) {
        x[k + 1] = d.lnLambda[k];
        y[k + 1] = d.lnMu[k];
    }
    const int n = static_cast<int>(d.lnMu.size());
    const science::LineFit program = science::leastSquaresLine(x, y, 1, n);
    const science::LambdaLawFit f = science::fitLambdaLaw(d.lnLambda, d.lnMu, {});
    ASSERT_EQ(f.line.status, FitStatus::Ok);
    EXPECT_FALSE(f.line.weighted);
    EXPECT_NEAR(f.S, program.slope, 1e-5 * std::fabs(program.slope));
    EXPECT_NEAR(f.lnCk, program.intercept, 1e-5 * std::fabs(program.intercept));
    EXPECT_NEAR(f.Ck, std::exp(program.intercept), 1e-4 * f.Ck);
    // The scatter stands in for the sigmas: about those of the data.
    const science::LambdaLawFit weighted = science::fitLambdaLaw(d.lnLambda, d.lnMu, d.sigma);
    EXPECT_GT(f.sigmaS, 0.5 * weighted.sigmaS);
    EXPECT_LT(f.sigmaS, 2 * weighted.sigmaS);
}

// --- absorption edge --------------------------------------------------------------

// A Zr-like edge at 68.9 pm blurred with s = 1.1 pm, 58 to 80 pm in 0.35 pm
// steps: T falls from 0.15 to 0.10 below the edge and from 0.62 to 0.50
// above it; sigma T from the counts of about 10 s per point.
struct EdgeData {
    static constexpr double edge = 68.9, width = 1.1;
    static constexpr double a0 = 0.12, a1 = -0.004, b0 = 0.58, b1 = -0.008;
    std::vector<float> lambda, T;
    std::vector<double> sigma;
    explicit EdgeData(unsigned seed, double scale = 1) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> noise;
        for (double l = 58; l <= 80; l += 0.35) {
            const double t = science::edgeModel(l, edge, width, a0, a1, b0, b1);
            const double s = scale * (0.004 + 0.01 * t);
            lambda.push_back(static_cast<float>(l));
            T.push_back(static_cast<float>(t + s * noise(gen)));
            sigma.push_back(s);
        }
    }
};

TEST(EdgeFit, ModelIsTheBlurredStep) {
    // Far from the edge the lines alone; at the edge their mean.
    EXPECT_NEAR(science::edgeModel(50, 69, 1, 0.1, 0.01, 0.5, 0.02), 0.1 + 0.01 * -19, 1e-12);
    EXPECT_NEAR(science::edgeModel(90, 69, 1, 0.1, 0.01, 0.5, 0.02), 0.5 + 0.02 * 21, 1e-12);
    EXPECT_NEAR(science::edgeModel(69, 69, 1, 0.1, 0.01, 0.5, 0.02), 0.3, 1e-12);
    // One width above the edge: H = Phi(1) = 0.8413447.
    const double H = 0.8413447461;
    EXPECT_NEAR(science::edgeModel(70, 69, 1, 0.1, 0, 0.5, 0), 0.1 * (1 - H) + 0.5 * H, 1e-9);
}

TEST(EdgeFit, RecoversABlurredStepWithinSigma) {
    const EdgeData d(2026);
    const science::EdgeFitResult f = science::fitEdge(d.lambda, d.T, d.sigma);
    ASSERT_EQ(f.status, FitStatus::Ok);
    EXPECT_TRUE(f.weighted);
    EXPECT_EQ(f.points, static_cast<int>(d.T.size()));
    EXPECT_EQ(f.ndf, f.points - 6);
    EXPECT_LT(std::fabs(f.edge - EdgeData::edge), 3 * f.sigmaEdge);
    EXPECT_LT(f.sigmaEdge, 0.2);
    EXPECT_LT(std::fabs(f.width - EdgeData::width), 3 * f.sigmaWidth);
    EXPECT_LT(std::fabs(f.b0 - EdgeData::b0), 3 * f.sigmaB0);
    EXPECT_GT(f.chi2PerNdf, 0.5);
    EXPECT_LT(f.chi2PerNdf, 1.6);

    // Unweighted, the scatter gives sigmas of the same size.
    const science::EdgeFitResult u = science::fitEdge(d.lambda, d.T, {});
    ASSERT_EQ(u.status, FitStatus::Ok);
    EXPECT_FALSE(u.weighted);
    EXPECT_LT(std::fabs(u.edge - EdgeData::edge), 3 * u.sigmaEdge);
    EXPECT_GT(u.sigmaEdge, 0.5 * f.sigmaEdge);
    EXPECT_LT(u.sigmaEdge, 2 * f.sigmaEdge);
    EXPECT_TRUE(std::isnan(u.chi2PerNdf));

    // The points in descending order give the same fit.
    const std::vector<float> lr(d.lambda.rbegin(), d.lambda.rend()), tr(d.T.rbegin(), d.T.rend());
    const std::vector<double> sr(d.sigma.rbegin(), d.sigma.rend());
    EXPECT_NEAR(science::fitEdge(lr, tr, sr).edge, f.edge, 1e-6);
}

TEST(EdgeFit, SigmaIsTheSpreadOfTheFits) {
    Pulls edge, width;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const EdgeData d(seed, 3);
        const science::EdgeFitResult f = science::fitEdge(d.lambda, d.T, d.sigma);
        ASSERT_EQ(f.status, FitStatus::Ok) << seed;
        edge.add(f.edge, EdgeData::edge, f.sigmaEdge);
        width.add(f.width, EdgeData::width, f.sigmaWidth);
    }
    EXPECT_GT(edge.rms(), 0.85);
    EXPECT_LT(edge.rms(), 1.15);
    EXPECT_GT(width.rms(), 0.85);
    EXPECT_LT(width.rms(), 1.2);
}

TEST(EdgeFit, SaysWhenItCannotFit) {
    const EdgeData d(5);
    // Five points for six parameters.
    const std::vector<float> l5(d.lambda.begin() + 20, d.lambda.begin() + 25),
        t5(d.T.begin() + 20, d.T.begin() + 25);
    const science::EdgeFitResult few = science::fitEdge(l5, t5, {});
    EXPECT_EQ(few.status, FitStatus::TooFewPoints);
    EXPECT_TRUE(std::isnan(few.edge));
    // Points without values do not count.
    std::vector<float> gaps = d.T;
    for (std::size_t k = 5; k < gaps.size(); ++k) gaps[k] = core::noValue;
    EXPECT_EQ(science::fitEdge(d.lambda, gaps, {}).status, FitStatus::TooFewPoints);
    // A flat transmission has no step to place.
    const std::vector<float> flat(d.lambda.size(), 0.4f);
    const science::EdgeFitResult none = science::fitEdge(d.lambda, flat, {});
    EXPECT_NE(none.status, FitStatus::Ok);
    EXPECT_TRUE(std::isnan(none.edge));
    // One wavelength for all points.
    const std::vector<float> same(d.lambda.size(), 70.0f);
    EXPECT_NE(science::fitEdge(same, d.T, {}).status, FitStatus::Ok);
}

// A point with T <= 0 (a rate of zero counts, a background above the rate)
// is no transmission: left out of the fit, weighted or not, and counted, so
// that the fit is the one of the other points.
TEST(EdgeFit, LeavesOutPointsWithoutTransmission) {
    const EdgeData d(11);
    for (const float bad : {0.0f, -0.02f}) {
        std::vector<float> glitch = d.T;
        glitch[12] = bad;  // below the edge, where it pulls hardest
        std::vector<float> lambda = d.lambda, T = d.T;
        lambda.erase(lambda.begin() + 12);
        T.erase(T.begin() + 12);
        std::vector<double> sigma = d.sigma;
        sigma.erase(sigma.begin() + 12);
        const science::EdgeFitResult plain = science::fitEdge(d.lambda, glitch, {});
        const science::EdgeFitResult without = science::fitEdge(lambda, T, {});
        ASSERT_EQ(plain.status, FitStatus::Ok) << bad;
        EXPECT_EQ(plain.nonPositive, 1);
        EXPECT_EQ(plain.points, static_cast<int>(T.size()));
        EXPECT_EQ(plain.edge, without.edge) << bad;
        EXPECT_EQ(plain.sigmaEdge, without.sigmaEdge) << bad;
        EXPECT_EQ(without.nonPositive, 0);
        // Weighted, even with a sigma of its own.
        const science::EdgeFitResult weighted = science::fitEdge(d.lambda, glitch, d.sigma);
        EXPECT_EQ(weighted.nonPositive, 1);
        EXPECT_EQ(weighted.edge, science::fitEdge(lambda, T, sigma).edge) << bad;
    }
}

// --- Gaussian peak -----------------------------------------------------------------

// Mo K-alpha-like: centre 71.1 pm, sigma 0.9 pm, height 1500 1/s on a
// background 120 - 2 (x - 71), 64 to 78 pm in 0.35 pm steps, the counting
// sigma of 10 s per point.
struct PeakData {
    static constexpr double centre = 71.1, width = 0.9, amplitude = 1500;
    std::vector<float> x, y;
    std::vector<double> sigma;
    explicit PeakData(unsigned seed) {
        std::mt19937 gen(seed);
        std::normal_distribution<double> noise;
        for (double l = 64; l <= 78; l += 0.35) {
            const double r =
                amplitude * std::exp(-0.5 * std::pow((l - centre) / width, 2)) + 120 - 2 * (l - 71);
            const double s = std::sqrt(r / 10);
            x.push_back(static_cast<float>(l));
            y.push_back(static_cast<float>(r + s * noise(gen)));
            sigma.push_back(s);
        }
    }
};

TEST(PeakFit, RecoversAGaussianOnItsBackground) {
    const PeakData d(11);
    const science::PeakFitResult f = science::fitGaussianPeak(d.x, d.y, d.sigma);
    ASSERT_EQ(f.status, FitStatus::Ok);
    EXPECT_TRUE(f.weighted);
    EXPECT_LT(std::fabs(f.centre - PeakData::centre), 3 * f.sigmaCentre);
    EXPECT_LT(f.sigmaCentre, 0.05);
    EXPECT_LT(std::fabs(f.width - PeakData::width), 3 * f.sigmaWidth);
    EXPECT_LT(std::fabs(f.amplitude - PeakData::amplitude), 3 * f.sigmaAmplitude);
    EXPECT_NEAR(f.xm, 71, 0.01);
    EXPECT_LT(std::fabs(f.c1 + 2), 3 * f.sigmaC1);

    const science::PeakFitResult u = science::fitGaussianPeak(d.x, d.y, {});
    ASSERT_EQ(u.status, FitStatus::Ok);
    EXPECT_LT(std::fabs(u.centre - PeakData::centre), 3 * u.sigmaCentre);
}

TEST(PeakFit, SigmaIsTheSpreadOfTheFits) {
    Pulls centre, width, amplitude;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        const PeakData d(seed);
        const science::PeakFitResult f = science::fitGaussianPeak(d.x, d.y, d.sigma);
        ASSERT_EQ(f.status, FitStatus::Ok) << seed;
        centre.add(f.centre, PeakData::centre, f.sigmaCentre);
        width.add(f.width, PeakData::width, f.sigmaWidth);
        amplitude.add(f.amplitude, PeakData::amplitude, f.sigmaAmplitude);
    }
    for (const Pulls* p : {&centre, &width, &amplitude}) {
        EXPECT_GT(p->rms(), 0.85);
        EXPECT_LT(p->rms(), 1.15);
    }
}

TEST(PeakFit, SaysWhenItCannotFit) {
    const PeakData d(3);
    const std::vector<float> x4(d.x.begin(), d.x.begin() + 4), y4(d.y.begin(), d.y.begin() + 4);
    EXPECT_EQ(science::fitGaussianPeak(x4, y4, {}).status, FitStatus::TooFewPoints);
    // A straight line has no peak.
    std::vector<float> line;
    for (float v : d.x) line.push_back(100 - 2 * v);
    const science::PeakFitResult none = science::fitGaussianPeak(d.x, line, {});
    EXPECT_NE(none.status, FitStatus::Ok);
    EXPECT_TRUE(std::isnan(none.centre));
}

// --- the edge of the demo pair and of a real pair ------------------------------------

struct Spectrum {
    std::vector<double> lambda, rate;
};

// The wavelength and rate columns of a spectrum file (two heading lines).
Spectrum readSpectrum(const std::string& path) {
    std::ifstream in(path);
    Spectrum s;
    std::string line;
    for (int k = 0; k < 2 && std::getline(in, line); ++k) {
    }
    float angle = 0, rate = 0, lambda = 0;
    while (in >> angle >> rate >> lambda) {
        s.lambda.push_back(lambda);
        s.rate.push_back(rate);
    }
    return s;
}

// The transmission points inside lo..hi with their counting sigmas, written
// out from the formulas: the unattenuated rate interpolated linearly at each
// attenuated wavelength, both rates corrected as R F^R, no backgrounds; the
// curve's wavelength is the attenuated one less the zero error.
void transmission(const Spectrum& att, const Spectrum& unatt, double dt, double zero, double lo,
                  double hi, std::vector<float>& l, std::vector<float>& T,
                  std::vector<double>& sigmaT) {
    const double F = 1.00068f;
    auto g = [&](double R) { return R * std::pow(F, R); };
    for (std::size_t i = 0; i < att.lambda.size(); ++i) {
        const double v = att.lambda[i];
        for (std::size_t j = 1; j < unatt.lambda.size(); ++j) {
            if (!(unatt.lambda[j - 1] <= v && v <= unatt.lambda[j])) continue;
            const double w = (v - unatt.lambda[j - 1]) / (unatt.lambda[j] - unatt.lambda[j - 1]);
            const double R = (1 - w) * unatt.rate[j - 1] + w * unatt.rate[j];
            const double t = g(att.rate[i]) / g(R);
            const double lambda = v - zero;
            if (t >= 0 && t < 1 && lambda >= lo && lambda <= hi) {
                science::TransmissionInputs in;
                in.attRate = att.rate[i];
                in.sigmaAttRate = science::rateSigma(att.rate[i], dt);
                in.unattRate = R;
                in.weight = w;
                in.sigmaUnatt1 = science::rateSigma(unatt.rate[j - 1], dt);
                in.sigmaUnatt2 = science::rateSigma(unatt.rate[j], dt);
                in.F = F;
                l.push_back(static_cast<float>(lambda));
                T.push_back(static_cast<float>(t));
                sigmaT.push_back(science::transmissionPointSigma(in));
            }
            break;
        }
    }
}

// Expected values from tools/uncertainty_expect.py (scipy's curve_fit on the
// same model, weighted with the same sigmas): demo pair, 10 s per point,
// 58 to 80 pm: 67.1039 +- 0.0714 pm; the real Cu/LiF + Zr pair, 1 s per
// point, zero error -1.04 pm, 58 to 80 pm: 69.2716 +- 0.4528 pm, its point of
// zero counts (sigma 0) left out.
TEST(EdgeFit, DemoAndRealPairs) {
    struct Case {
        std::string att, unatt;
        double dt, zero, edge, sigma;
        int points;
    } cases[] = {
        {std::string(KV_SOURCE_DIR) + "/demo/MO_ZR.DAT",
         std::string(KV_SOURCE_DIR) + "/demo/MO_SIN.DAT", 10, 0, 67.1039, 0.0714, 22},
        {std::string(KV_REAL_DATA_DIR) + "/cu-lif-35kv-zr-absorber.dat",
         std::string(KV_REAL_DATA_DIR) + "/cu-lif-35kv-nofilter.dat", 1, -1.04, 69.2716, 0.4528,
         31},
    };
    for (const Case& c : cases) {
        const Spectrum att = readSpectrum(c.att), unatt = readSpectrum(c.unatt);
        ASSERT_FALSE(att.lambda.empty()) << c.att;
        std::vector<float> l, T;
        std::vector<double> s;
        transmission(att, unatt, c.dt, c.zero, 58, 80, l, T, s);
        const science::EdgeFitResult f = science::fitEdge(l, T, s);
        ASSERT_EQ(f.status, FitStatus::Ok) << c.att;
        EXPECT_EQ(f.points, c.points) << c.att;
        EXPECT_NEAR(f.edge, c.edge, 0.0002) << c.att;
        EXPECT_NEAR(f.sigmaEdge, c.sigma, 0.0002) << c.att;
    }
}

// The weighted lambda-cube law of the demo pair over 45 to 65 pm, 10 s per
// point, d = 0.005 cm; expected from tools/uncertainty_expect.py (numpy's
// weighted least squares): S = 2.63059 +- 0.0900388, Ck = 0.00898014 +-
// 0.00327859, chi2/ndf = 0.722486 on 21 points, mu at the mean 383.955 +-
// 3.53059 1/cm; unweighted S = 2.59913 +- 0.0760119.
TEST(LambdaLaw, DemoPair) {
    const Spectrum att = readSpectrum(std::string(KV_SOURCE_DIR) + "/demo/MO_ZR.DAT");
    const Spectrum unatt = readSpectrum(std::string(KV_SOURCE_DIR) + "/demo/MO_SIN.DAT");
    std::vector<float> l, T;
    std::vector<double> sigmaT;
    transmission(att, unatt, 10, 0, 45, 65, l, T, sigmaT);
    std::vector<float> lnLambda, lnMu;
    std::vector<double> sigma;
    for (std::size_t k = 0; k < T.size(); ++k) {
        lnLambda.push_back(std::log(l[k]));
        lnMu.push_back(static_cast<float>(std::log(-std::log(static_cast<double>(T[k])) / 0.005)));
        sigma.push_back(science::lnAttenuationSigma(T[k], sigmaT[k]));
    }
    const science::LambdaLawFit f = science::fitLambdaLaw(lnLambda, lnMu, sigma);
    ASSERT_EQ(f.line.status, FitStatus::Ok);
    EXPECT_EQ(f.line.points, 21);
    struct Expect {
        double got, want;
    } expect[] = {{f.S, 2.63059},          {f.sigmaS, 0.0900388},         {f.Ck, 0.00898014},
                  {f.sigmaCk, 0.00327859}, {f.line.chi2PerNdf, 0.722486}, {f.muMean, 383.955},
                  {f.sigmaMuMean, 3.53059}};
    for (const Expect& e : expect) EXPECT_NEAR(e.got, e.want, 2e-4 * e.want);
    const science::LambdaLawFit u = science::fitLambdaLaw(lnLambda, lnMu, {});
    EXPECT_NEAR(u.S, 2.59913, 2e-4 * 2.59913);
    EXPECT_NEAR(u.sigmaS, 0.0760119, 2e-4 * 0.0760119);
}

}  // namespace
