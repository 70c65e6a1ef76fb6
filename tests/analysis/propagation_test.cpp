// The counting sigmas carried into the computed curves, on a pair of three
// and two points worked by hand:
//
//   unattenuated R = 100, 200, 400 at 10, 20, 30 pm; attenuated r = 25, 50 at
//   15 and 25 pm; F = 1 (no dead-time correction), no backgrounds, d = 0.5 cm,
//   a counting time of 4 s: sigma^2 of a rate = R / 4.
//   At 15 pm: R = 150 (w = 1/2 between 100 and 200), sigma R^2 =
//   (1/4)(100/4) + (1/4)(200/4) = 18.75, sigma r^2 = 6.25, T = 1/6,
//   (sigma T / T)^2 = 6.25/625 + 18.75/22500 = 0.0108333, sigma T = 0.0173472.
//   At 25 pm: R = 300, sigma R^2 = 12.5 + 25 = 37.5, sigma r^2 = 12.5,
//   (sigma T / T)^2 = 12.5/2500 + 37.5/90000, sigma T = 0.0122663.
//   mu = ln 6 / 0.5; sigma mu = sigma T / (T d) = 12 sigma T: 0.208167, 0.147196.
//   ln mu: sigma = sigma T / (T |ln T|) = 6 sigma T / ln 6: 0.0580900, 0.0410758.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/curves.h"
#include "analysis/run_errors.h"
#include "core/state.h"
#include "tests/support/harness.h"

namespace {

void put(core::Spectrum& s, std::initializer_list<std::pair<float, float>> points) {
    s.count = 0;
    for (const auto& [lambda, rate] : points) {
        ++s.count;
        s.lambda[static_cast<std::size_t>(s.count)] = lambda;
        s.rate[static_cast<std::size_t>(s.count)] = rate;
    }
    s.loaded = 1;
}

struct Pair : kvtest::Direct {
    Pair() : kvtest::Direct("") {
        put(st->unattenuated, {{10, 100}, {20, 200}, {30, 400}});
        put(st->attenuated, {{15, 25}, {25, 50}});
        st->params.constantF = 1;
        st->params.absorberThickness = 0.5f;
        st->params.countingTime = 4;
    }
    // Transmission, mu and ln mu, as the Calcular commands compute them.
    void compute() {
        analysis::RunErrors errors(*st, *ui);
        ASSERT_EQ(analysis::transmissionCurve(*st, errors), 2);
        st->transmissionDone = 1;
        analysis::attenuationCoefficients(*st, errors);
        st->attenCoefDone = 1;
        analysis::lnLnValues(*st, errors);
        st->lambdaLawDone = 1;
    }
    double dy(const core::Curve& c, int i) const { return c.dy[static_cast<std::size_t>(i)]; }
};

TEST(Propagation, ThreePointPairByHand) {
    Pair p;
    p.compute();
    const core::Curves& c = p.st->curves;
    const double sigmaT[] = {0.0173472167, 0.0122663345};
    const double sigmaMu[] = {0.2081666, 0.147196014};
    const double sigmaLnMu[] = {0.0580899958, 0.0410758299};
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c.transmission.y[i], 1.0 / 6, 1e-7);
        EXPECT_NEAR(p.dy(c.transmission, i), sigmaT[i - 1], 1e-8);
        EXPECT_NEAR(p.dy(c.attenCoef, i), sigmaMu[i - 1], 1e-6);
        EXPECT_NEAR(p.dy(c.lambdaLaw, i), sigmaLnMu[i - 1], 1e-7);
    }
}

// A new counting time changes the sigmas (as 1/sqrt(dt)) and nothing else;
// an unknown one leaves every point without a sigma.
TEST(Propagation, CountingTimeChangesOnlyTheSigmas) {
    Pair p;
    p.compute();
    const core::Curves before = p.st->curves;
    p.st->params.countingTime = 16;
    analysis::propagateUncertainties(*p.st);
    const core::Curves& c = p.st->curves;
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(c.transmission.y[i], before.transmission.y[i]);
        EXPECT_EQ(c.attenCoef.y[i], before.attenCoef.y[i]);
        EXPECT_EQ(c.lambdaLaw.y[i], before.lambdaLaw.y[i]);
        EXPECT_NEAR(p.dy(c.transmission, i), p.dy(before.transmission, i) / 2, 1e-8);
        EXPECT_NEAR(p.dy(c.attenCoef, i), p.dy(before.attenCoef, i) / 2, 1e-6);
        EXPECT_NEAR(p.dy(c.lambdaLaw, i), p.dy(before.lambdaLaw, i) / 2, 1e-7);
    }
    EXPECT_EQ(p.st->transmissionDone, 1);
    EXPECT_EQ(p.st->lambdaLawDone, 1);

    // A measurement file's own time for one spectrum, none for the other.
    p.st->params.countingTime = 0;
    p.st->attenuated.countingTime = 10;
    analysis::propagateUncertainties(*p.st);
    for (const core::Curve* curve : {&c.transmission, &c.attenCoef, &c.lambdaLaw})
        for (int i = 1; i <= 2; ++i) EXPECT_TRUE(std::isnan(p.dy(*curve, i))) << i;
}

}  // namespace
