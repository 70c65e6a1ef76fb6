// Counting-statistics sigmas through the transmission chain and the peak
// sums, on pairs small enough to work by hand. The hand computations are
// written out beside each case.
#include "science/uncertainty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <vector>

#include "core/state.h"
#include "science/numerics.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(RateSigma, CountingStatisticsAndUnknownTime) {
    EXPECT_DOUBLE_EQ(science::rateSigma(90, 10), 3);     // N = 900 counts, sigma 30 counts
    EXPECT_DOUBLE_EQ(science::rateSigma(40, 40), 1);     // N = 1600, sigma 40
    EXPECT_DOUBLE_EQ(science::rateSigma(0, 10), 0);      // no counts
    EXPECT_TRUE(std::isnan(science::rateSigma(90, 0)));  // counting time unknown
    EXPECT_TRUE(std::isnan(science::rateSigma(90, -1)));
    EXPECT_TRUE(std::isnan(science::rateSigma(kNaN, 10)));  // a point without a value
    EXPECT_TRUE(std::isnan(science::rateSigma(-5, 10)));
}

TEST(DeadTime, SlopeOfTheCorrection) {
    // ln F = 0.001 exactly: g'(100) = e^0.1 (1 + 0.1) = 1.105170918 * 1.1.
    const double F = std::exp(0.001);
    EXPECT_NEAR(science::deadTimeSlope(100, F), 1.2156880099, 1e-9);
    EXPECT_NEAR(science::correctedRateSigma(100, 3, F), 3 * 1.2156880099, 1e-8);
    // Without dead time the corrected rate is the rate.
    EXPECT_DOUBLE_EQ(science::correctedRateSigma(250, 5, 1), 5);
    // The program's default constant, against a central difference of R F^R.
    const double F0 = 1.00068, R = 2000, h = 1e-3;
    const double numeric =
        ((R + h) * std::pow(F0, R + h) - (R - h) * std::pow(F0, R - h)) / (2 * h);
    EXPECT_NEAR(science::deadTimeSlope(R, F0), numeric, 1e-6 * numeric);
}

TEST(Interpolation, WeightsTheTwoSigmas) {
    EXPECT_DOUBLE_EQ(science::interpolatedSigma(0, 3, 4), 3);
    EXPECT_DOUBLE_EQ(science::interpolatedSigma(1, 3, 4), 4);
    EXPECT_DOUBLE_EQ(science::interpolatedSigma(0.5, 3, 4), 2.5);  // sqrt(9/4 + 16/4)
    EXPECT_TRUE(std::isnan(science::interpolatedSigma(0.5, kNaN, 4)));
}

// The three-point pair, F = 1, backgrounds f1 = 10 (without absorber) and
// f2 = 4 (through it), d = 0.005 cm.
//   without absorber, 10 s per point: lambda 50, 60, 70; R 90, 160, 250;
//     sigma R = sqrt(R / 10) = 3, 4, 5
//   through the absorber, 40 s per point: lambda 50, 55, 70; r 40, 10, 160;
//     sigma r = sqrt(r / 40) = 1, 0.5, 2
// Point 1 (50 pm, w = 0): R = 90, sigma 3. T = 36/80 = 0.45;
//   (sigma T/T)^2 = (1/36)^2 + (3/80)^2 = 0.000771605 + 0.00140625 = 0.002177855,
//   sigma T = 0.45 * 0.0466675 = 0.0210004;
//   mu = -ln 0.45 / 0.005 = 159.7015, sigma mu = 0.0210004 / (0.45 * 0.005) = 9.33350;
//   sigma ln mu = 0.0210004 / (0.45 * 0.7985077) = 0.0584434.
// Point 2 (55 pm, w = 0.5 between 50 and 60): R = 125,
//   sigma R = sqrt(0.25 * 9 + 0.25 * 16) = 2.5. T = 6/115 = 0.0521739;
//   (sigma T/T)^2 = (0.5/6)^2 + (2.5/115)^2 = 0.00694444 + 0.00047259 = 0.00741704,
//   sigma T = 0.0521739 * 0.0861223 = 0.00449333;
//   sigma mu = 0.00449333 / (0.0521739 * 0.005) = 17.2244;
//   sigma ln mu = 0.00449333 / (0.0521739 * 2.953173) = 0.0291626.
// Point 3 (70 pm, w = 1 in the interval 60..70): R = 250, sigma 5.
//   T = 156/240 = 0.65; sigma T = sqrt(2^2 + 0.65^2 * 5^2) / 240
//   = sqrt(14.5625) / 240 = 3.816084 / 240 = 0.0159004;
//   sigma mu = 0.0159004 / (0.65 * 0.005) = 4.89242;
//   sigma ln mu = 0.0159004 / (0.65 * 0.4307829) = 0.0567852.
TEST(TransmissionChain, ThreePointPairByHand) {
    struct Case {
        double r, R, w, R1, R2;  // R interpolated between R1 and R2 with weight w
        double T, sigmaT, sigmaMu, sigmaLnMu;
    } cases[] = {
        {40, 90, 0, 90, 160, 0.45, 0.0210004, 9.33350, 0.0584434},
        {10, 125, 0.5, 90, 160, 6.0 / 115, 0.00449333, 17.2244, 0.0291626},
        {160, 250, 1, 160, 250, 0.65, 0.0159004, 4.89242, 0.0567852},
    };
    for (const Case& c : cases) {
        science::TransmissionInputs in;
        in.attRate = c.r;
        in.sigmaAttRate = science::rateSigma(c.r, 40);
        in.unattRate = c.R;
        in.weight = c.w;
        in.sigmaUnatt1 = science::rateSigma(c.R1, 10);
        in.sigmaUnatt2 = science::rateSigma(c.R2, 10);
        in.F = 1;
        in.f1 = 10;
        in.f2 = 4;
        const double sigmaT = science::transmissionPointSigma(in);
        EXPECT_NEAR(sigmaT, c.sigmaT, 1e-5 * c.sigmaT) << c.r;
        EXPECT_NEAR(science::attenuationSigma(c.T, sigmaT, 0.005), c.sigmaMu, 1e-5 * c.sigmaMu);
        EXPECT_NEAR(science::lnAttenuationSigma(c.T, sigmaT), c.sigmaLnMu, 1e-5 * c.sigmaLnMu);
    }
}

TEST(TransmissionChain, NoSigmaWithoutCountingTimeOrValue) {
    science::TransmissionInputs in;
    in.attRate = 40;
    in.sigmaAttRate = science::rateSigma(40, 0);  // time unknown
    in.unattRate = 90;
    in.sigmaUnatt1 = in.sigmaUnatt2 = 3;
    EXPECT_TRUE(std::isnan(science::transmissionPointSigma(in)));
    EXPECT_TRUE(std::isnan(science::attenuationSigma(kNaN, 0.01, 0.005)));
    EXPECT_TRUE(std::isnan(science::attenuationSigma(0.5, kNaN, 0.005)));
    EXPECT_TRUE(std::isnan(science::attenuationSigma(0, 0.01, 0.005)));  // mu has no value
    EXPECT_TRUE(std::isnan(science::attenuationSigma(0.5, 0.01, 0)));
    EXPECT_TRUE(std::isnan(science::lnAttenuationSigma(1, 0.01)));  // mu = 0, ln mu has none
    // A background equal to the rate: T has no value.
    EXPECT_TRUE(std::isnan(science::transmissionSigma(40, 1, 0, 10, 3, 10)));
    // Zero counts through the absorber: T = 0, and its sigma is that of
    // the numerator alone, 1 / (90 - 10).
    EXPECT_DOUBLE_EQ(science::transmissionSigma(0, 1, 0, 90, 3, 10), 1.0 / 80);
}

// --- peak sums -----------------------------------------------------------------

// x = 0, 1, 2, 3 and y = 0, 12, 6, 0, F = 1: the baseline is 0 and the
// interval means 6, 9, 3, so I = 18. In terms of the rates,
//   I = sum of (y_k + y_k+1)/2 - sum of baseline means (tm = 1/6, 3/6, 5/6)
//     = (y0/2 + y1 + y2 + y3/2) - 1.5 y0 - 1.5 y3 = -y0 + y1 + y2 - y3,
// so with sigma 1 on every rate sigma I = sqrt(4) = 2.
//   M = 0.5 A0 + 1.5 A1 + 2.5 A2 = -4/3 y0 + y1 + 2 y2 - 5/3 y3 = 24, c = 24/18 = 4/3;
//   dc/dy = (dM - c dI) / I = (0, -1/54, 1/27, -1/54), sigma c = sqrt(6)/54 = 0.0453609.
TEST(PeakSums, IntensityAndCentroidByHand) {
    const std::vector<float> x{0, 1, 2, 3}, y{0, 12, 6, 0};
    const std::vector<double> sigma{1, 1, 1, 1};
    const science::PeakSums p = science::peakSums(x, y, sigma, 1);
    EXPECT_DOUBLE_EQ(p.intensity, 18);
    EXPECT_NEAR(p.sigmaIntensity, 2, 1e-12);
    EXPECT_NEAR(p.centroid, 4.0 / 3, 1e-12);
    EXPECT_NEAR(p.sigmaCentroid, std::sqrt(6.0) / 54, 1e-12);
    EXPECT_EQ(p.points, 4);

    // No sigmas, or one missing: the values without sigmas.
    for (const std::vector<double>& s :
         {std::vector<double>{}, std::vector<double>{1, kNaN, 1, 1}}) {
        const science::PeakSums q = science::peakSums(x, y, s, 1);
        EXPECT_DOUBLE_EQ(q.intensity, 18);
        EXPECT_TRUE(std::isnan(q.sigmaIntensity));
        EXPECT_TRUE(std::isnan(q.sigmaCentroid));
    }
    // A point without a value, or a single point: nothing.
    const std::vector<float> gap{0, 12, core::noValue, 0};
    EXPECT_TRUE(std::isnan(science::peakSums(x, gap, sigma, 1).intensity));
    EXPECT_TRUE(std::isnan(
        science::peakSums(std::vector<float>{1}, std::vector<float>{1}, sigma, 1).intensity));
}

TEST(PeakSums, SameSumAsThePeakIntegral) {
    // A K-alpha-like peak on a sloping continuum, with the program's dead-time
    // constant: the intensity is the program's (to its single-precision
    // rounding), and the sigma follows from a central difference of that
    // sum in one rate.
    core::PointArray px{}, py{};
    std::vector<float> x, y;
    for (int i = 1; i <= 41; ++i) {
        const double l = 60 + 0.5 * (i - 1);
        // The broad bump keeps every interval clearly above the baseline.
        const double r = 200 - 1.5 * (l - 60) +
                         1800 * std::exp(-0.5 * std::pow((l - 71) / 1.2, 2)) +
                         30 * std::sin(std::numbers::pi * (l - 60) / 20);
        px[i] = static_cast<float>(l);
        py[i] = static_cast<float>(r);
        x.push_back(px[i]);
        y.push_back(py[i]);
    }
    const float F = 1.00068f;
    const science::PeakIntegral program = science::peakIntegral(px, py, 1, 41, F);
    const science::PeakSums p = science::peakSums(x, y, std::vector<double>(41, 1.0), F);
    EXPECT_NEAR(p.intensity, program.value, 1e-5 * program.value);
    EXPECT_GT(p.centroid, 70.5);
    EXPECT_LT(p.centroid, 71.5);

    // Only one rate has a sigma (1): sigma I = |dI/dy| for that rate, an
    // inner one (at 71 pm) or an end one, which also moves the baseline.
    for (std::size_t j : {std::size_t{0}, std::size_t{22}, std::size_t{40}}) {
        std::vector<double> one(41, 0.0);
        one[j] = 1;
        const double h = 1.0 / 64;
        auto intensityWith = [&](double dy) {
            std::vector<float> yy = y;
            yy[j] = static_cast<float>(yy[j] + dy);
            return science::peakSums(x, yy, {}, F).intensity;
        };
        const double slope = (intensityWith(h) - intensityWith(-h)) / (2 * h);
        EXPECT_NEAR(science::peakSums(x, y, one, F).sigmaIntensity, std::fabs(slope),
                    1e-3 * std::fabs(slope))
            << j;
    }
}

}  // namespace
