// The Duane-Hunt limits and the line analysis on synthetic spectra made
// here from the formulas (a blurred straight onset, Bragg's law with the
// tabulated Mo lines) with Poisson noise from a fixed seed.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "science/duane_hunt.h"
#include "science/line_spectrum.h"
#include "science/onset.h"
#include "science/reference_data.h"

namespace {

using science::LimitProblem;
using science::LineName;

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kHcKeVpm = 1239.84198;
constexpr double kPlanck = 6.62607015e-34;

// A ramp u >= 0 blurred by a Gaussian of standard deviation b.
double blurredRamp(double u, double b) {
    const double z = u / b;
    const double Phi = 0.5 * std::erfc(-z / std::sqrt(2.0));
    const double phi = std::exp(-z * z / 2) / std::sqrt(2 * std::numbers::pi);
    return u * Phi + b * phi;
}

struct Series {
    std::vector<double> lambda, rate;
};

// Background bg, then a straight rise from lambda0 to the plateau H over
// width W, blurred by 1 pm; counted for dt seconds per point.
Series onset(std::mt19937& rng, double lambda0, double first, double last, double step, double dt,
             double bg = 2, double H = 500, double W = 10) {
    Series s;
    for (double l = first; l <= last + 1e-9; l += step) {
        const double r =
            bg + H * (blurredRamp(l - lambda0, 1) - blurredRamp(l - lambda0 - W, 1)) / W;
        std::poisson_distribution<int> counts(r * dt);
        s.lambda.push_back(l);
        s.rate.push_back(counts(rng) / dt);
    }
    return s;
}

TEST(DuaneHunt, SyntheticLimitsGivePlanckWithinTheirSigmas) {
    std::mt19937 rng(15);
    const double l0 = -1.7;  // pm: what a zero offset of the goniometer shifts every limit by
    std::vector<double> kV, lambda, sigma;
    for (double U : {22.0, 24.0, 26.0, 28.0, 30.0, 32.0, 35.0}) {
        const double truth = kHcKeVpm / U + l0;
        const Series s = onset(rng, truth, truth - 12, truth + 16, 1, 10);
        const auto lim = science::findShortWavelengthLimit(s.lambda, s.rate, 10, 63.2);
        ASSERT_EQ(lim.problem, LimitProblem::None) << U;
        EXPECT_TRUE(lim.line.weighted);
        EXPECT_GE(lim.flankPoints, 3);
        EXPECT_GT(lim.sigma, 0.01) << U;
        EXPECT_LT(lim.sigma, 0.5) << U;
        EXPECT_NEAR(lim.lambdaMin, truth, 3 * lim.sigma) << U;
        EXPECT_NEAR(lim.background, 2, 0.5) << U;
        kV.push_back(U);
        lambda.push_back(lim.lambdaMin);
        sigma.push_back(lim.sigma);
    }
    const science::PlanckFit p = science::fitPlanck(kV, lambda, sigma);
    ASSERT_EQ(p.used, 7);
    EXPECT_NEAR(p.h, kPlanck, 2 * p.sigmaH);
    EXPECT_LT(p.sigmaH, 0.02 * kPlanck);
    EXPECT_NEAR(p.l0, l0, 2 * p.sigmaL0);
    // From one series alone h reads low by the offset: e U (lambda_min) / c
    // with lambda_min 1.7 pm short.
    EXPECT_LT(science::planckFromLimit(35, lambda.back()), 0.97 * kPlanck);
}

// The onset model against an independent integration: the Kramers shape
// by scipy's quad (to a part in a million: the model's Simpson rule), the
// straight one in closed form (blurredRamp).
TEST(Onset, TheModelIsTheBlurredShape) {
    using science::OnsetShape;
    // tools/onset_expect.py --synthetic: B 5, A 20 /pm, lambda_min 40 pm, blur 0.8 pm
    const double kramers[][2] = {
        {38.0, 5.031317487}, {40.0, 11.077666547}, {41.5, 32.521436171}, {44.0, 70.699583690}};
    for (const auto& [l, mu] : kramers)
        EXPECT_NEAR(science::onsetModel(l, 5, 20, 40, 0.8, OnsetShape::Kramers), mu, 1e-6 * mu)
            << l;
    for (const double l : {37.0, 40.0, 42.5})
        EXPECT_NEAR(science::onsetModel(l, 5, 20, 40, 0.8, OnsetShape::Linear),
                    5 + 20 * blurredRamp(l - 40, 0.8), 1e-9)
            << l;
    EXPECT_EQ(science::onsetModel(39.0, 5, 20, 40, 0, OnsetShape::Kramers), 5);
}

TEST(Onset, ASyntheticSeriesGivesItsLimitBack) {
    // Without noise: the Kramers onset of the test above, 0.5 pm steps.
    Series s;
    for (int i = 0; i < 60; ++i) {
        s.lambda.push_back(30 + 0.5 * i);
        s.rate.push_back(
            science::onsetModel(s.lambda.back(), 5, 20, 40, 0.8, science::OnsetShape::Kramers));
    }
    const science::OnsetLimit o = science::fitOnset(s.lambda, s.rate, 1e6, 63.2);
    ASSERT_EQ(o.problem, science::OnsetProblem::None);
    EXPECT_NEAR(o.lambdaMin, 40, 1e-4);
    EXPECT_NEAR(o.blur, 0.8, 1e-4);
    EXPECT_NEAR(o.background, 5, 1e-4);
    // With Poisson noise, the straight shape (blurred by 1 pm) at several
    // voltages: each limit within its sigmas, and h.
    std::mt19937 rng(21);
    std::vector<double> kV, lambda, sigma;
    for (double U : {22.0, 25.0, 28.0, 31.0, 35.0}) {
        const double truth = kHcKeVpm / U;
        const Series n = onset(rng, truth, truth - 12, truth + 16, 1, 10);
        const science::OnsetLimit on =
            science::fitOnset(n.lambda, n.rate, 10, 63.2, {science::OnsetShape::Linear, 0.6});
        ASSERT_EQ(on.problem, science::OnsetProblem::None) << U;
        EXPECT_NEAR(on.lambdaMin, truth, 3 * on.sigma) << U;
        EXPECT_LT(on.sigma, 0.5) << U;
        EXPECT_NEAR(on.blur, 1, 0.5) << U;
        kV.push_back(U);
        lambda.push_back(on.lambdaMin);
        sigma.push_back(on.sigma);
    }
    const science::PlanckFit p = science::fitPlanck(kV, lambda, sigma);
    EXPECT_NEAR(p.h, kPlanck, 2.5 * p.sigmaH);
    // A rise within 1 pm: the window (four points of background and one of
    // the rise) too short for four parameters.
    const Series few = onset(rng, 40, 36, 50, 1, 10, 2, 500, 1);
    EXPECT_EQ(science::fitOnset(few.lambda, few.rate, 10, 63.2).problem,
              science::OnsetProblem::TooFewPoints);
}

TEST(DuaneHunt, WithoutCountingTimeTheFitIsUnweighted) {
    std::mt19937 rng(7);
    const Series s = onset(rng, 40, 28, 56, 1, 10);
    const auto lim = science::findShortWavelengthLimit(s.lambda, s.rate, std::nan(""), 63.2);
    ASSERT_EQ(lim.problem, LimitProblem::None);
    EXPECT_FALSE(lim.line.weighted);
    EXPECT_NEAR(lim.lambdaMin, 40, 3 * lim.sigma);
}

TEST(DuaneHunt, SeriesWithoutALimitSayWhy) {
    std::mt19937 rng(3);
    struct Case {
        const char* what;
        Series s;
        LimitProblem problem;
    };
    const std::vector<Case> cases{
        {"four points", onset(rng, 40, 38, 41, 1, 10), LimitProblem::TooFewPoints},
        {"starts on the rise", onset(rng, 40, 43, 60, 1, 10), LimitProblem::NoBackground},
        // A rise of 1 pm over points 1 pm apart leaves no three between 15 and 65 %.
        {"a step", onset(rng, 40, 30, 50, 1, 10, 2, 500, 1), LimitProblem::ShortFlank},
    };
    for (const Case& c : cases) {
        const auto lim = science::findShortWavelengthLimit(c.s.lambda, c.s.rate, 10, 63.2);
        EXPECT_EQ(lim.problem, c.problem) << c.what;
        EXPECT_TRUE(std::isnan(lim.lambdaMin)) << c.what;
    }
    // Past 97 % of the shortest line nothing is looked at: the same rise
    // seen only beyond it is too few points.
    const Series s = onset(rng, 40, 30, 56, 1, 10);
    EXPECT_EQ(science::findShortWavelengthLimit(s.lambda, s.rate, 10, 30).problem,
              LimitProblem::TooFewPoints);
}

// --- lines -------------------------------------------------------------------------

struct Line {
    double lambda;  // pm
    int order;
    double height, width;  // 1/s, degrees
};

// A falling continuum with Gaussian lines at delta + asin(n lambda / 2d).
Series lineSpectrum(std::mt19937& rng, const std::vector<Line>& lines, double twoD, double delta,
                    double first, double last, double step, double dt, double continuum = 1) {
    Series s;
    for (double a = first; a <= last + 1e-9; a += step) {
        double r = continuum * (20 + 300 * std::exp(-(a - first) / 5));
        for (const Line& l : lines) {
            const double c = delta + std::asin(l.order * l.lambda / twoD) / kDeg;
            r += l.height * std::exp(-(a - c) * (a - c) / (2 * l.width * l.width));
        }
        std::poisson_distribution<int> counts(r * dt);
        s.lambda.push_back(a);  // the angle
        s.rate.push_back(counts(rng) / dt);
    }
    return s;
}

science::AnodeLines mo() {
    const auto l = science::anodeLines(42);
    EXPECT_TRUE(l.has_value());
    return l.value_or(science::AnodeLines{});
}

TEST(Lines, ThreeOrdersOnNaClGiveTheOffsetAndTheWavelengths) {
    std::mt19937 rng(42);
    const science::AnodeLines m = mo();
    std::vector<Line> lines;
    for (int n = 1; n <= 3; ++n) {
        lines.push_back({m.kAlpha, n, 3000.0 / (n * n), 0.1});
        lines.push_back({m.kBeta1, n, 700.0 / (n * n), 0.1});
    }
    const Series s = lineSpectrum(rng, lines, 564.02, -0.2, 3, 25, 0.1, 5);
    const auto a =
        science::analyseLines(s.lambda, s.rate, 5, m, 564.02, science::LineFitMode::Wavelengths);
    ASSERT_TRUE(a.ok) << a.problem;
    ASSERT_EQ(a.lines.size(), 6u);
    const int orders[] = {1, 1, 2, 2, 3, 3};
    const LineName names[] = {LineName::KBeta,  LineName::KAlpha, LineName::KBeta,
                              LineName::KAlpha, LineName::KBeta,  LineName::KAlpha};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(a.lines[i].order, orders[i]) << i;
        EXPECT_EQ(a.lines[i].line, names[i]) << i;
        EXPECT_NEAR(a.lines[i].lambda, a.lines[i].tabulated, 4 * a.lines[i].sigma) << i;
    }
    ASSERT_TRUE(a.offsetFitted);
    EXPECT_NEAR(a.offset, -0.2, 3 * a.sigmaOffset);
    EXPECT_LT(a.sigmaOffset, 0.02);
    ASSERT_EQ(a.fitted.size(), 2u);
    for (const auto& f : a.fitted) {
        EXPECT_EQ(f.peaks, 3);
        EXPECT_NEAR(f.lambda, f.tabulated, 3 * f.sigma) << science::lineNameText(f.line);
    }
}

TEST(Lines, TwoDOfAnUnknownCrystalFromTheKnownLines) {
    std::mt19937 rng(111);
    const science::AnodeLines m = mo();
    // Si(111): the second order is forbidden.
    std::vector<Line> lines;
    for (int n : {1, 3, 4}) {
        lines.push_back({m.kAlpha, n, 2000.0 / (n * n), 0.09});
        lines.push_back({m.kBeta1, n, 400.0 / (n * n), 0.09});
    }
    const Series s = lineSpectrum(rng, lines, 627.1, 0.1, 3, 30, 0.1, 4);
    // The 2d handed in is not used: it comes from the strongest peak.
    const auto a =
        science::analyseLines(s.lambda, s.rate, 4, m, 564.02, science::LineFitMode::TwoD);
    ASSERT_TRUE(a.ok) << a.problem;
    EXPECT_GE(a.lines.size(), 5u);
    EXPECT_NEAR(a.twoD, 627.1, 3 * a.sigmaTwoD);
    EXPECT_LT(a.sigmaTwoD, 1);
    EXPECT_NEAR(a.offset, 0.1, 3 * a.sigmaOffset);
}

TEST(Lines, TheDoubletInFourthOrderIsTwoLines) {
    std::mt19937 rng(4);
    const science::AnodeLines m = mo();
    const Series s = lineSpectrum(rng, {{m.kAlpha1, 4, 4.5, 0.05}, {m.kAlpha2, 4, 2.3, 0.05}},
                                  564.02, 0, 28.5, 32, 0.01, 120, 0.005);
    // The counting time left to the scatter of the points, as for a text file.
    const auto a = science::analyseLines(s.lambda, s.rate, std::nan(""), m, 564.02,
                                         science::LineFitMode::Wavelengths);
    ASSERT_TRUE(a.ok) << a.problem;
    ASSERT_EQ(a.lines.size(), 2u);
    EXPECT_EQ(a.lines[0].line, LineName::KAlpha1);
    EXPECT_EQ(a.lines[1].line, LineName::KAlpha2);
    EXPECT_EQ(a.lines[0].order, 4);
    EXPECT_FALSE(a.offsetFitted);  // one order: the offset is held at 0
    ASSERT_EQ(a.fitted.size(), 2u);
    const double apart = a.fitted[1].lambda - a.fitted[0].lambda;
    EXPECT_NEAR(apart, m.kAlpha2 - m.kAlpha1, 3 * std::hypot(a.fitted[0].sigma, a.fitted[1].sigma));
}

TEST(Lines, AFlatSpectrumHasNoLines) {
    std::mt19937 rng(9);
    const Series s = lineSpectrum(rng, {}, 564.02, 0, 3, 25, 0.1, 5);
    const auto a =
        science::analyseLines(s.lambda, s.rate, 5, mo(), 564.02, science::LineFitMode::Wavelengths);
    EXPECT_FALSE(a.ok);
    EXPECT_FALSE(a.problem.empty());
}

}  // namespace
