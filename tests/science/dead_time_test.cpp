// The dead-time fit on points made from its own model: a non-paralysable
// counter (n = m / (1 - tau m)) behind and without a foil of thickness d,
// the measured rates m = n / (1 + tau n) worked out from chosen true rates.
#include "science/dead_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using science::DeadTimePoint;
using science::FitStatus;

// A line at 71 pm (true rate up to 2000 1/s without the foil) on a
// continuum of 400 1/s, through a foil with mu = 450 (lambda / 71)^2.7 1/cm;
// the counting sigmas of dt seconds, and (noise) Poisson-like scatter of
// that size.
std::vector<DeadTimePoint> linePoints(double tau, double d, double dt, int group,
                                      std::mt19937* noise = nullptr, double f1 = 0, double f2 = 0) {
    std::vector<DeadTimePoint> points;
    std::normal_distribution<double> gauss;
    for (double l = 67; l <= 75.01; l += 0.5) {
        const double mu = 450 * std::pow(l / 71, 2.7);
        const double nU = 400 + 1600 * std::exp(-0.5 * std::pow((l - 71) / 1.0, 2));
        const double nA = std::exp(-mu * d) * nU;
        // What the counter shows of the true rate and the background.
        double R = (nU + f1) / (1 + tau * (nU + f1)), r = (nA + f2) / (1 + tau * (nA + f2));
        if (noise) {
            R += std::sqrt(R / dt) * gauss(*noise);
            r += std::sqrt(r / dt) * gauss(*noise);
        }
        points.push_back({r, std::sqrt(r / dt), R, std::sqrt(R / dt), mu, group});
    }
    return points;
}

TEST(DeadTime, RecoversTheModelsTauAndThickness) {
    const struct {
        double tau, d, f1, f2;
    } cases[] = {
        {120e-6, 0.0065, 0, 0}, {0, 0.0065, 0, 0}, {400e-6, 0.004, 0, 0}, {120e-6, 0.0065, 3, 1.5}};
    for (const auto& c : cases) {
        const std::vector<DeadTimePoint> pts = linePoints(c.tau, c.d, 10, 0, nullptr, c.f1, c.f2);
        const science::DeadTimeFit f = science::fitDeadTime(pts, c.f1, c.f2);
        ASSERT_EQ(f.status, FitStatus::Ok) << c.tau;
        EXPECT_TRUE(f.weighted);
        EXPECT_EQ(f.points, static_cast<int>(pts.size()));
        EXPECT_EQ(f.ndf, f.points - 2);
        EXPECT_NEAR(f.tau, c.tau, 1e-10) << c.tau;
        ASSERT_EQ(f.d.size(), 1u);
        EXPECT_NEAR(f.d[0], c.d, 1e-9) << c.tau;
        EXPECT_LT(f.chi2, 1e-12);
        EXPECT_FALSE(f.scaled);
        EXPECT_GT(f.sigma, 0);
    }
}

TEST(DeadTime, EachGroupHasItsOwnThickness) {
    std::vector<DeadTimePoint> pts = linePoints(150e-6, 0.006, 10, 0);
    for (const DeadTimePoint& p : linePoints(150e-6, 0.003, 10, 1)) pts.push_back(p);
    const science::DeadTimeFit f = science::fitDeadTime(pts, 0, 0);
    ASSERT_EQ(f.status, FitStatus::Ok);
    EXPECT_NEAR(f.tau, 150e-6, 1e-10);
    ASSERT_EQ(f.d.size(), 2u);
    EXPECT_NEAR(f.d[0], 0.006, 1e-9);
    EXPECT_NEAR(f.d[1], 0.003, 1e-9);
}

// With counting noise the spread of tau over many scans is its sigma.
TEST(DeadTime, SigmaIsTheSpreadOverScans) {
    std::mt19937 gen(7);
    double sum2 = 0;
    int n = 0;
    for (int scan = 0; scan < 300; ++scan) {
        const std::vector<DeadTimePoint> pts = linePoints(120e-6, 0.0065, 10, 0, &gen);
        const science::DeadTimeFit f = science::fitDeadTime(pts, 0, 0);
        ASSERT_EQ(f.status, FitStatus::Ok) << scan;
        const double pull = (f.tau - 120e-6) / f.formalSigma;
        sum2 += pull * pull;
        ++n;
        // The sigma given is the formal one unless chi2/ndf is above 1.
        EXPECT_EQ(f.scaled, f.chi2PerNdf > 1);
        EXPECT_DOUBLE_EQ(f.sigma, f.formalSigma * (f.scaled ? std::sqrt(f.chi2PerNdf) : 1));
    }
    const double rms = std::sqrt(sum2 / n);
    EXPECT_GT(rms, 0.85);
    EXPECT_LT(rms, 1.15);
}

TEST(DeadTime, UnweightedWithoutSigmasAndRefusedWithoutPoints) {
    std::vector<DeadTimePoint> pts = linePoints(120e-6, 0.0065, 10, 0);
    pts[3].sigmaR = 0;  // one point without its counting time: no weights
    const science::DeadTimeFit u = science::fitDeadTime(pts, 0, 0);
    ASSERT_EQ(u.status, FitStatus::Ok);
    EXPECT_FALSE(u.weighted);
    EXPECT_NEAR(u.tau, 120e-6, 1e-10);
    EXPECT_TRUE(std::isnan(u.chi2PerNdf));
    // Two points for two parameters and no degree of freedom.
    const std::vector<DeadTimePoint> two(pts.begin(), pts.begin() + 2);
    EXPECT_EQ(science::fitDeadTime(two, 0, 0).status, FitStatus::TooFewPoints);
    // A group numbered past one without points.
    std::vector<DeadTimePoint> gap = pts;
    for (DeadTimePoint& p : gap) p.group = 1;
    EXPECT_EQ(science::fitDeadTime(gap, 0, 0).status, FitStatus::TooFewPoints);
    EXPECT_TRUE(std::isnan(science::fitDeadTime(gap, 0, 0).tau));
}

}  // namespace
