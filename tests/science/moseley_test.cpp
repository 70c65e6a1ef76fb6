// The absorption edge of an absorber scan and Moseley's law over edges.
#include "science/moseley.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

double phi(double u) {
    return 0.5 * (1 + std::erf(u / std::numbers::sqrt2));
}

// A scan through a blurred step at `edge` on a straight trend, 0.1 degree
// steps, with an optional Gaussian line.
struct Scan {
    std::vector<double> angle, rate;
};
Scan stepScan(double from, double to, double edge, double line = 0, double lineHeight = 0) {
    Scan s;
    for (double t = from; t <= to + 1e-9; t += 0.1) {
        double r = 50 + 3 * (t - edge) + 40 * phi((t - edge) / 0.04);
        if (lineHeight > 0) r += lineHeight * std::exp(-0.5 * std::pow((t - line) / 0.12, 2));
        s.angle.push_back(t);
        s.rate.push_back(r);
    }
    return s;
}

TEST(StepEdge, FindsTheStepAndNeverAnAnodeLine) {
    // Noise-free: the fit gives the step's own angle.
    const Scan plain = stepScan(17.9, 19.4, 18.62);
    science::EdgeSearch s{plain.angle, plain.rate, 20, 18.58, 1.0, {}};
    science::StepEdge e = science::fitStepEdge(s);
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_NEAR(e.angle, 18.62, 1e-4);
    EXPECT_TRUE(e.weighted);

    // A scan that reaches Cu K beta (20.2 deg on LiF): the line's rise is far
    // steeper than the edge, and is never taken for it, whether the element
    // is known or the whole scan is searched.
    const Scan withLine = stepScan(17.9, 20.6, 18.62, 20.2, 900);
    for (double expected : {18.58, std::nan("")}) {
        science::EdgeSearch w{withLine.angle, withLine.rate, 20, expected, 1.0, {20.2, 22.5}};
        e = science::fitStepEdge(w);
        ASSERT_TRUE(e.ok) << e.problem;
        EXPECT_NEAR(e.angle, 18.62, 0.02);
    }
    // Without the line's angle, a whole-scan search takes the line's flank.
    science::EdgeSearch blind{withLine.angle, withLine.rate, 20, std::nan(""), 1.0, {}};
    e = science::fitStepEdge(blind);
    EXPECT_FALSE(e.ok && std::fabs(e.angle - 18.62) < 0.05);
}

TEST(StepEdge, RealZincScanAsTheScriptFitsIt) {
    // tests/data/real/labs/cu-lif-35kv-zn-absorber.dat, 20 s per step.
    const std::vector<double> angle{18.0, 18.1, 18.2, 18.3, 18.4, 18.5, 18.6, 18.7,
                                    18.8, 18.9, 19.0, 19.1, 19.2, 19.3, 19.4, 19.5};
    const std::vector<double> rate{58, 54,  55,  54,  54, 55,  65, 84,
                                   91, 100, 102, 100, 98, 100, 95, 98};
    const science::StepEdge e = science::fitStepEdge({angle, rate, 20, 18.58, 1.0, {20.2, 22.5}});
    ASSERT_TRUE(e.ok) << e.problem;
    // tools/moseley_expect.py: 18.6728 +- 0.0098 deg, steepest rise at 18.650.
    EXPECT_NEAR(e.start, 18.65, 1e-9);
    EXPECT_NEAR(e.angle, 18.6728, 2e-4);
    EXPECT_NEAR(e.sigma, 0.0098, 3e-4);
}

TEST(StepEdge, APointWithoutCountsIsLeftOut) {
    // tests/data/real/cu-lif-35kv-zr-absorber.dat, no counting time given,
    // its rate 0 at 9.40 deg: kept, the rise out of it would be the
    // steepest. tools/moseley_expect.py --zero: 9.7663 +- 0.0067 deg.
    const std::vector<double> angle{9.0, 9.1,  9.2,  9.3,  9.4,  9.5,  9.6,  9.7, 9.8,
                                    9.9, 10.0, 10.1, 10.2, 10.3, 10.4, 10.5, 10.6};
    const std::vector<double> rate{73,  69,  71,  71,  0,   69,  73,  87, 109,
                                   121, 128, 132, 131, 130, 139, 133, 132};
    const science::StepEdge e = science::fitStepEdge({angle, rate, std::nan(""), 9.847, 1.0, {}});
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_EQ(e.leftOut, 1);
    EXPECT_NEAR(e.start, 9.75, 1e-9);
    EXPECT_NEAR(e.angle, 9.7663, 2e-4);
    EXPECT_NEAR(e.sigma, 0.0067, 3e-4);
}

TEST(StepEdge, AnEdgeSeenThroughAWideSlitIsTheMiddleOfItsRise) {
    // The spectrometer sees a line as a box some 0.45 deg wide, higher on
    // its low-angle side (Cu K beta in the Dortmund emission scan; tools/
    // edge_estimators_expect.py). A sharp step at 11.10 deg seen through a
    // trapezoid 0.45 deg wide, 1.26 : 1 from its low side to its high side,
    // its mean there, rises as a ramp whose steepest pair of points lies at
    // its foot. Its half height lies at the trapezoid's median: with u the
    // place across the box, the share below u is (1.26 u - 0.13 u^2) / 1.13,
    // one half at u = 0.4713; the mean lies at u = 0.4808, so the half
    // height 0.0095 x 0.45 = 0.0043 deg before the edge: 11.096 deg (a
    // blurred step fitted with scipy to the same points: 11.0964).
    constexpr double kEdge = 11.10, kWidth = 0.45, kRatio = 1.26;
    const double mean = (kRatio / 2 - (kRatio - 1) / 3) / ((kRatio + 1) / 2);
    auto below = [&](double x) {  // the share of the box below x (deg from the edge)
        const double u = std::clamp(x / kWidth + mean, 0.0, 1.0);
        return (kRatio * u - (kRatio - 1) * u * u / 2) / ((kRatio + 1) / 2);
    };
    std::vector<double> angle, rate;
    for (int i = 0; i <= 15; ++i) {
        angle.push_back(10.5 + 0.1 * i);
        rate.push_back(45 + 145 * below(angle.back() - kEdge));
    }
    const science::StepEdge e = science::fitStepEdge({angle, rate, 20, 11.02, 1.0, {}});
    ASSERT_TRUE(e.ok) << e.problem;
    EXPECT_LT(e.start, kEdge - 0.1);  // the foot of the ramp
    EXPECT_NEAR(e.angle, 11.096, 0.01);
}

TEST(Moseley, EnergiesScreeningAndTheFit) {
    // E = hc / (2d sin theta): 2d 402.8 pm, 18.6728 deg -> 128.962 pm,
    // 9.6140 keV (tools/moseley_expect.py); with an offset of 0.1 deg the
    // angle used is 18.5728.
    science::EdgeEnergy e = science::edgeEnergy(18.6728, 0.0098, 402.8, 0);
    EXPECT_NEAR(e.lambda, 128.962, 2e-3);
    EXPECT_NEAR(e.energy, 9.6140, 2e-4);
    EXPECT_NEAR(e.sigmaEnergy, 0.0049, 1e-4);
    EXPECT_NEAR(science::edgeEnergy(18.6728, 0, 402.8, 0.1).lambda,
                402.8 * std::sin(18.5728 * std::numbers::pi / 180), 1e-9);
    // sigma_K = Z - sqrt(E / R): Zn at 9.6140 keV, 30 - 26.582 = 3.418.
    EXPECT_NEAR(science::screeningOf(30, 9.6140), 3.418, 1e-3);

    // Energies that follow the law exactly give its constants back, weighted
    // or not.
    const std::vector<int> Z{30, 31, 35, 37, 38, 40};
    std::vector<double> E, sE;
    for (int z : Z) {
        E.push_back(13.0 * (z - 2.5) * (z - 2.5) / 1000);
        sE.push_back(0.01);
    }
    for (bool weighted : {true, false}) {
        const science::MoseleyFit m = science::fitMoseley(
            Z, E, weighted ? std::span<const double>(sE) : std::span<const double>());
        ASSERT_TRUE(m.ok);
        EXPECT_NEAR(m.rydberg, 13.0, 1e-9);
        EXPECT_NEAR(m.screening, 2.5, 1e-9);
    }
    // The six Dortmund edges (tools/moseley_expect.py): R_inf 12.563 +-
    // 0.057 eV (sigma x 1.8 from the scatter), screening 2.331 +- 0.070.
    const std::vector<double> dE{9.6140, 10.3315, 13.4637, 15.0904, 16.0165, 17.8088};
    const std::vector<double> dS{0.0049, 0.0085, 0.0231, 0.0233, 0.0172, 0.0116};
    const science::MoseleyFit d = science::fitMoseley(Z, dE, dS);
    EXPECT_NEAR(d.rydberg, 12.563, 0.003);
    EXPECT_NEAR(d.sigmaRydberg, 0.057, 0.002);
    EXPECT_NEAR(d.screening, 2.331, 0.004);
    EXPECT_GT(d.errorScale, 1);
    // One element fixes no line.
    EXPECT_FALSE(science::fitMoseley(std::vector<int>{30}, std::vector<double>{9.6}, {}).ok);
    // The Bi doublet at 15.7540 / 13.3267 keV: sigma_L 2.5905 (the script).
    EXPECT_NEAR(science::doubletScreening(83, 15.7540, 13.3267), 2.5905, 1e-4);
}

}  // namespace
