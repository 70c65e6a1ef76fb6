// The fits of the tables of rates on exact data made from their models:
// each gives back the parameters it was made with, and the dead time names
// the model the data come from.
#include "science/rate_fits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using science::CounterModel;

TEST(RateFits, DeadTimeGivesBackEachModelAndNamesIt) {
    const std::vector<double> I{0.02, 0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 1.0};
    for (const CounterModel made : {CounterModel::NonParalysable, CounterModel::Paralysable}) {
        std::vector<double> N;
        for (double i : I) N.push_back(science::counterModel(made, 35000 * i, 120e-6));
        const science::CurrentDeadTime dt = science::fitDeadTimeFromCurrent(I, N);
        ASSERT_TRUE(dt.ok());
        EXPECT_EQ(dt.better, made);
        const science::CounterModelFit& f = made == CounterModel::NonParalysable
                                                ? dt.nonParalysableWeighted
                                                : dt.paralysableWeighted;
        EXPECT_NEAR(f.a, 35000, 35000 * 1e-6);
        EXPECT_NEAR(f.tau, 120e-6, 120e-12);
        EXPECT_EQ(dt.points, 8);
    }
    // A point without a current or a rate is left out; two points fit nothing.
    const std::vector<double> I2{0, 0.1, 0.2}, N2{5, 3000, 0};
    EXPECT_FALSE(science::fitDeadTimeFromCurrent(I2, N2).ok());
}

TEST(RateFits, VoltageOnsetWhereTheLineMeetsTheBackground) {
    // Background 2 up to 22 kV, a foot at 23 kV, then 20 (U - 22.5) + 2,
    // in no order.
    std::vector<double> U, N;
    for (int u = 35; u >= 20; --u) {
        U.push_back(u);
        N.push_back(u <= 22 ? 2.0 : u == 23 ? 12.0 : 20 * (u - 22.5) + 2);
    }
    const science::VoltageOnset v = science::fitVoltageOnset(U, N);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.backgroundPoints, 3);
    EXPECT_DOUBLE_EQ(v.background, 2);
    EXPECT_EQ(v.firstLineVoltage, 24);
    EXPECT_EQ(v.linePoints, 12);
    EXPECT_NEAR(v.U0, 22.5, 1e-9);
    // h = e U0 lambda / c.
    EXPECT_NEAR(science::planckFromOnset(22.5, 55.1),
                1.602176634e-19 * 22.5e3 * 55.1e-12 / 299792458.0, 1e-45);
    const std::vector<double> flatU{20, 21, 22, 23}, flatN{5, 5, 5, 5};
    EXPECT_FALSE(science::fitVoltageOnset(flatU, flatN).ok());
}

TEST(RateFits, AttenuationOfExactRatesNormalisedByTheCurrent) {
    const std::vector<double> d{0, 0.05, 0.1, 0.15, 0.2}, I{0.02, 0.03, 0.05, 0.1, 0.2};
    std::vector<double> N;
    for (std::size_t k = 0; k < d.size(); ++k) N.push_back(1e5 * I[k] * std::exp(-15 * d[k]));
    const science::Attenuation a = science::fitAttenuation(d, N, I, 10);
    ASSERT_TRUE(a.ok());
    EXPECT_NEAR(a.mu, 15, 1e-9);
    EXPECT_EQ(a.points, 5);
    EXPECT_EQ(a.scale, 1);
}

TEST(RateFits, TheWavelengthOfAMassAttenuationIsWhereTheTablesGiveIt) {
    const science::AbsorberParse al = science::parseAbsorber("Al");
    ASSERT_TRUE(al.absorber);
    for (double lambda : {40.0, 71.0, 154.0}) {
        const double m = science::massAttenuation(*al.absorber, 1239.84198 / lambda);
        const std::vector<double> at =
            science::wavelengthsOfMassAttenuation(*al.absorber, m, 10, 300);
        ASSERT_EQ(at.size(), 1u) << lambda;
        EXPECT_NEAR(at[0], lambda, 0.02);
    }
    EXPECT_TRUE(science::wavelengthsOfMassAttenuation(*al.absorber, 1e6, 10, 300).empty());
}

}  // namespace
