// The text of a result with its sigma on the result boxes.
#include "analysis/results.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Formats each row with valueWithSigma and compares the whole string. The rows cover plain and
// power-of-ten notation, a sigma rounded to tens (123.4 gives 120), a zero sigma, and a NaN sigma
// or value.
TEST(ValueWithSigma, SigmaToTwoDigitsAndTheValueToTheSamePlace) {
    const double none = NAN;
    const struct {
        double value, sigma;
        int digits;
        const char* text;
    } cases[] = {
        {3.2238275, 0.0313350, 4, "3.224 ± 0.031"},
        {67.1039293, 0.0714410, 4, "67.104 ± 0.071"},
        {441.2799, 1.6277, 4, "441.3 ± 1.6"},
        {6977.64, 123.4, 4, "6980 ± 120"},
        {0.000500591, 6.66335e-05, 4, "(5.01 ± 0.67)E-4"},
        {1.5e6, 2e4, 4, "(1.500 ± 0.020)E6"},
        {-2.5, 0.25, 4, "-2.50 ± 0.25"},
        {7.168018, none, 3, "7.17"},
        {69.84784, none, 4, "69.85"},
        {12.0, 0, 4, "12.00 ± 0"},
        {none, 0.1, 4, ""},
    };
    // Without a sigma, digits sets the significant figures: 69.84784 with 4 gives 69.85.
    for (const auto& c : cases)
        EXPECT_EQ(analysis::valueWithSigma(c.value, c.sigma, c.digits), c.text) << c.text;
}

}  // namespace
