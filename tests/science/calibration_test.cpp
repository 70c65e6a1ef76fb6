// The thickness and angle-offset fits on hand-worked cases and on synthetic
// data made here from the formulas (Beer-Lambert, the Bragg law) with
// tabulated values written into the test; the offset as Calibrar fits it
// to the lines the line analysis finds.
#include "science/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

#include "science/line_spectrum.h"
#include "science/reference_data.h"

namespace {

using science::LinePeak;
using science::ThicknessPoint;

constexpr double kDeg = std::numbers::pi / 180;

// --- thickness ----------------------------------------------------------------

// A point with -ln T = y, and sigma(ln T) = sigmaY when given.
ThicknessPoint point(double mu, double y, double sigmaY = 0) {
    const double T = std::exp(-y);
    return {T, sigmaY * T, mu};
}

TEST(ThicknessFit, HandWorkedWeightedAndUnweighted) {
    // mu = 1, 2 and -ln T = 1.1, 1.9. With sigma(ln T) = 0.1, 0.2 the weights
    // are 100, 25: d = (110 + 95) / (100 + 100) = 1.025, sigma 1 / sqrt(200),
    // chi^2 = 100 * 0.075^2 + 25 * 0.15^2 = 1.125 over one degree of freedom.
    const std::vector<ThicknessPoint> weighted{point(1, 1.1, 0.1), point(2, 1.9, 0.2)};
    science::ThicknessFit f = science::fitThickness(weighted);
    EXPECT_TRUE(f.weighted);
    EXPECT_EQ(f.used, 2);
    EXPECT_NEAR(f.d, 1.025, 1e-12);
    EXPECT_NEAR(f.chi2, 1.125, 1e-9);
    EXPECT_EQ(f.ndf, 1);
    EXPECT_NEAR(f.chi2PerNdf, 1.125, 1e-9);
    EXPECT_NEAR(f.sigma, 1 / std::sqrt(200.0), 1e-12);

    // Unweighted (one sigma missing is as none): d = 4.9 / 5 = 0.98,
    // residuals 0.12 and -0.06, sigma = sqrt(0.018 / 1 / 5) = 0.06.
    const std::vector<ThicknessPoint> plain{point(1, 1.1, 0.1), point(2, 1.9)};
    f = science::fitThickness(plain);
    EXPECT_FALSE(f.weighted);
    EXPECT_NEAR(f.d, 0.98, 1e-12);
    EXPECT_NEAR(f.sigma, 0.06, 1e-12);
    EXPECT_TRUE(std::isnan(f.chi2PerNdf));
}

TEST(ThicknessFit, OnlyPointsWithATransmissionAndATabulatedValueCount) {
    std::vector<ThicknessPoint> pts{{0.5, 0, 2.0},
                                    {0, 0, 1.0},             // T = 0
                                    {1, 0, 1.0},             // T = 1
                                    {1.2, 0, 1.0},           // T above 1
                                    {0.5, 0, std::nan("")},  // no table
                                    {0.5, 0, 0},             // no attenuation
                                    {std::nan(""), 0, 1.0}};
    science::ThicknessFit f = science::fitThickness(pts);
    EXPECT_EQ(f.used, 1);
    EXPECT_NEAR(f.d, std::log(2.0) / 2, 1e-12);
    EXPECT_TRUE(std::isnan(f.sigma));  // one point, no scatter

    f = science::fitThickness(std::vector<ThicknessPoint>{{1, 0, 1}});
    EXPECT_EQ(f.used, 0);
    EXPECT_TRUE(std::isnan(f.d));
}

TEST(ThicknessFit, RecoversACopperFoilFromTabulatedAttenuation) {
    // Cu, rho = 8.96 g/cm^3, mu/rho (Hubbell and Seltzer, NISTIR 5632) at 10,
    // 15 and 20 keV: 215.9, 74.05, 33.79 cm^2/g. A 63 um foil, T = exp(-mu d),
    // each T measured 2 % high or low with sigma T = 3 % of T.
    const double d = 63e-4;  // cm
    const double muRho[] = {215.9, 74.05, 33.79};
    const double err[] = {+0.02, -0.02, +0.02};
    std::vector<ThicknessPoint> pts;
    for (int i = 0; i < 3; ++i) {
        const double mu = 8.96 * muRho[i];
        const double T = std::exp(-mu * d) * (1 + err[i]);
        pts.push_back({T, 0.03 * T, mu});
    }
    const science::ThicknessFit f = science::fitThickness(pts);
    EXPECT_TRUE(f.weighted);
    EXPECT_EQ(f.used, 3);
    EXPECT_LT(std::fabs(f.d - d), f.sigma);
    EXPECT_LT(f.sigma, 0.03 * d);

    // Without the errors the fit gives the foil exactly.
    for (int i = 0; i < 3; ++i) pts[i].T = std::exp(-8.96 * muRho[i] * d);
    EXPECT_NEAR(science::fitThickness(pts).d, d, 1e-12);
}

// --- angle offset ----------------------------------------------------------------

TEST(BraggAngle, LawAndItsLimits) {
    // sin(theta) = n lambda / 2d: 282.01 / 564.02 = 1/2 gives 30 degrees.
    EXPECT_NEAR(science::braggAngle(282.01, 1, 564.02), 30, 1e-12);
    EXPECT_NEAR(science::braggAngle(141.005, 2, 564.02), 30, 1e-12);
    EXPECT_NEAR(science::braggAngle(564.02, 1, 564.02), 90, 1e-12);
    EXPECT_TRUE(std::isnan(science::braggAngle(71.07, 8, 564.02)));  // 568.56 > 2d
    EXPECT_TRUE(std::isnan(science::braggAngle(71.07, 1, 0)));
}

TEST(AngleOffset, HandWorked) {
    // Two lines 0.1 and 0.3 degrees above the law, sigma 0.1 and 0.2:
    // weights 100 and 25, delta = (10 + 7.5) / 125 = 0.14, sigma
    // 1 / sqrt(125), chi^2 = 100 * 0.04^2 + 25 * 0.16^2 = 0.8.
    const double t1 = std::asin(71.07 / 564.02) / kDeg;
    const double t2 = std::asin(2 * 63.23 / 564.02) / kDeg;
    std::vector<LinePeak> lines{{t1 + 0.1, 0.1, 1, 71.07}, {t2 + 0.3, 0.2, 2, 63.23}};
    science::OffsetFit f = science::fitAngleOffset(lines, 564.02);
    EXPECT_TRUE(f.weighted);
    EXPECT_NEAR(f.delta, 0.14, 1e-9);
    EXPECT_NEAR(f.chi2, 0.8, 1e-9);
    EXPECT_NEAR(f.chi2PerNdf, 0.8, 1e-9);
    EXPECT_NEAR(f.sigma, 1 / std::sqrt(125.0), 1e-9);

    // Unweighted: the mean 0.2, sigma = sqrt(0.02 / 1) / sqrt(2) = 0.1.
    lines[1].sigma = 0;
    f = science::fitAngleOffset(lines, 564.02);
    EXPECT_FALSE(f.weighted);
    EXPECT_NEAR(f.delta, 0.2, 1e-9);
    EXPECT_NEAR(f.sigma, 0.1, 1e-9);
}

TEST(AngleOffset, RecoversAKnownOffsetOverTheOrdersOfMoLines) {
    // Mo K alpha 71.07 pm and K beta 63.23 pm on NaCl (2d = 564.02 pm) in
    // orders 1..8, read 0.85 degrees high, each centre off by +-0.01 degrees
    // and given sigma 0.02. Orders past 2d / lambda do not exist and are
    // left out (K alpha reaches order 7, K beta order 8).
    const double delta = 0.85;
    std::vector<LinePeak> lines;
    int k = 0;
    for (int n = 1; n <= 8; ++n)
        for (double lambda : {71.07, 63.23}) {
            const double s = n * lambda / 564.02;
            const double angle = s <= 1 ? std::asin(s) / kDeg + delta : 45.0;
            lines.push_back({angle + (k++ % 2 ? 0.01 : -0.01), 0.02, n, lambda});
        }
    const science::OffsetFit f = science::fitAngleOffset(lines, 564.02);
    EXPECT_EQ(f.used, 15);
    EXPECT_LT(std::fabs(f.delta - delta), f.sigma);
    EXPECT_GT(f.sigma, 0);
}

TEST(AngleOffset, NoLinesNoOffset) {
    EXPECT_EQ(science::fitAngleOffset({}, 564.02).used, 0);
    EXPECT_TRUE(std::isnan(science::fitAngleOffset({}, 564.02).delta));
    const std::vector<LinePeak> one{{8.0, 0, 1, 71.07}};
    const science::OffsetFit f = science::fitAngleOffset(one, 564.02);
    EXPECT_EQ(f.used, 1);
    EXPECT_TRUE(std::isnan(f.sigma));
}

TEST(ZeroError, TheWavelengthShiftOfAnAngleOffset) {
    // At Mo K alpha on NaCl: theta = 7.23886 degrees; 0.85 degrees more
    // reads 564.02 * sin(8.08886 degrees) = 79.3626 pm, 8.2926 pm high;
    // sigma 0.01 degree is 564.02 * cos(8.08886 deg) * 0.01 * pi / 180 =
    // 0.09746 pm. An offset of -0.2 degrees reads 1.9535 pm low.
    science::ZeroError z = science::zeroErrorAt(0.85, 0.01, 564.02, 71.07);
    EXPECT_NEAR(z.value, 8.2926, 1e-4);
    EXPECT_NEAR(z.sigma, 0.09746, 1e-5);
    z = science::zeroErrorAt(-0.2, std::nan(""), 564.02, 71.07);
    EXPECT_NEAR(z.value, -1.9535, 1e-4);
    EXPECT_TRUE(std::isnan(z.sigma));
    EXPECT_TRUE(std::isnan(science::zeroErrorAt(0.85, 0.01, 564.02, 600).value));
}

// --- the anode's lines in a scan ------------------------------------------------------

// A scan made from the Bragg law: Gaussian peaks (standard deviation 0.08
// degrees) on a flat background of 20 1/s at the Bragg angles of Mo K alpha
// (71.073 pm, K alpha1 and alpha2 weighted 2 : 1) and K beta1 (63.2288 pm,
// Bearden) on NaCl (2d = 564.02 pm), read `delta` degrees high; counts for
// 10 s a point, drawn from a Poisson law with a fixed seed.
struct Scan {
    std::vector<double> angle, rate;
};
Scan syntheticScan(double delta, double betaAmplitude, unsigned seed) {
    Scan s;
    std::mt19937 random(seed);
    const double twoD = 564.02;
    for (double a = 2.5; a <= 25.0 + 1e-9; a += 0.05) {
        double r = 20;
        for (int n = 1; n <= 3; ++n) {
            for (const auto& [lambda, amplitude] :
                 {std::pair{71.073, 1000.0}, std::pair{63.2288, betaAmplitude}}) {
                const double centre = std::asin(n * lambda / twoD) / kDeg + delta;
                r += amplitude / (n * n) * std::exp(-0.5 * std::pow((a - centre) / 0.08, 2));
            }
        }
        std::poisson_distribution<long> counts(r * 10);
        s.angle.push_back(a);
        s.rate.push_back(static_cast<double>(counts(random)) / 10);
    }
    return s;
}

// The same lines as the tables the analysis is given.
science::AnodeLines bearden() {
    science::AnodeLines mo;
    mo.kAlpha1 = 70.93;
    mo.kAlpha2 = 71.359;
    mo.kBeta1 = 63.2288;
    mo.kAlpha = 71.073;
    return mo;
}

science::LineAnalysis offsetOf(const Scan& s, double twoD) {
    return science::analyseLines(s.angle, s.rate, 10, bearden(), twoD,
                                 science::LineFitMode::Offset);
}

TEST(LineSearch, FoundInEveryOrderAndTheOffsetRecoveredWithinSigma) {
    for (const double delta : {0.85, -0.42, 0.0}) {
        SCOPED_TRACE(delta);
        const Scan s = syntheticScan(delta, 200, 7);
        const science::LineAnalysis a = offsetOf(s, 564.02);
        ASSERT_TRUE(a.ok) << a.problem;
        // Orders 1..3 of both lines lie in 2.5..25 degrees; order 4 of K
        // alpha (30.3 degrees) lies beyond the scan.
        ASSERT_EQ(a.lines.size(), 6u);
        for (const science::AssignedLine& l : a.lines) {
            const double theta = std::asin(l.order * l.tabulated / 564.02) / kDeg;
            EXPECT_LT(std::fabs(l.peak.centre - (theta + delta)), 3 * l.peak.sigmaCentre)
                << l.order << science::lineNameText(l.line);
            EXPECT_NEAR(l.peak.width, 0.08, 0.01);
        }
        // The offset alone is fitted, with the tables' wavelengths and the
        // 2d given: it is that of fitAngleOffset over the centres.
        EXPECT_TRUE(a.offsetFitted);
        EXPECT_TRUE(a.fitted.empty());
        EXPECT_EQ(a.twoD, 564.02);
        EXPECT_LT(std::fabs(a.offset - delta), 3 * a.sigmaOffset);
        EXPECT_LT(a.sigmaOffset, 0.005);
        std::vector<LinePeak> peaks;
        for (const science::AssignedLine& l : a.lines)
            peaks.push_back({l.peak.centre, l.peak.sigmaCentre, l.order, l.tabulated});
        const science::OffsetFit f = science::fitAngleOffset(peaks, 564.02);
        EXPECT_NEAR(a.offset, f.delta, 1e-12);
        EXPECT_NEAR(a.sigmaOffset, f.sigma * std::max(1.0, std::sqrt(f.chi2PerNdf)), 1e-12);
    }
}

TEST(LineSearch, APeakThatIsNotThereIsLeftOut) {
    // A filter took K beta away: only the three orders of K alpha are found.
    const Scan s = syntheticScan(0.3, 0, 11);
    const science::LineAnalysis a = offsetOf(s, 564.02);
    ASSERT_TRUE(a.ok) << a.problem;
    ASSERT_EQ(a.lines.size(), 3u);
    for (const science::AssignedLine& l : a.lines) EXPECT_EQ(l.line, science::LineName::KAlpha);
    // No scan, or no 2d: nothing is found.
    EXPECT_FALSE(offsetOf(Scan{}, 564.02).ok);
    EXPECT_FALSE(offsetOf(s, 0).ok);
}

}  // namespace
