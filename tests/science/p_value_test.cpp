// The p-value of a fit's chi2 against published quantiles of the chi-square
// distribution and the closed forms of even degrees of freedom.
#include <gtest/gtest.h>

#include <cmath>

#include "science/least_squares.h"

namespace {

TEST(ChiSquarePValue, MatchesQuantilesAndClosedForms) {
    struct Case {
        double chi2;
        int ndf;
        double p, tolerance;
    };
    const Case cases[] = {
        {3.841458820694124, 1, 0.05, 1e-12},    // the 95 % quantile of one degree
        {18.307038053275146, 10, 0.05, 1e-12},  // and of ten
        {50.892, 30, 0.01, 2e-6},               // table value to three decimals
        {2, 2, std::exp(-1.0), 1e-14},          // ndf 2: exp(-chi2/2)
        {1, 4, 1.5 * std::exp(-0.5), 1e-14},    // ndf 4: exp(-x)(1 + x), x = chi2/2
        {0, 3, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(science::chiSquarePValue(c.chi2, c.ndf), c.p, c.tolerance)
            << c.chi2 << " " << c.ndf;
    EXPECT_TRUE(std::isnan(science::chiSquarePValue(1, 0)));
    EXPECT_TRUE(std::isnan(science::chiSquarePValue(-1, 3)));
}

}  // namespace
