// singleToText against the implementation it replaced
// (tests/support/reference_numtext.h), text for text: every exponent of
// both signs with the smallest, the largest and random mantissas (which
// takes in the subnormals, the extremes, zero and the non-finite values),
// and the values that lie exactly halfway between two texts of 7 digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "core/numtext.h"
#include "tests/support/reference_numtext.h"

namespace {

float fromBits(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Compares one value; counts it and reports the first few differences.
struct Comparison {
    long compared = 0, differing = 0;
    void check(float v) {
        ++compared;
        const std::string got = core::singleToText(v), want = kvtest::referenceSingleToText(v);
        if (got != want && ++differing <= 10) {
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            ADD_FAILURE() << "bits 0x" << std::hex << bits << ": '" << got << "' instead of '"
                          << want << "'";
        }
    }
};

TEST(SingleToText, SameTextAsTheReferenceOnEveryExponent) {
    Comparison c;
    std::mt19937 rng(17);
    std::uniform_int_distribution<std::uint32_t> mantissa(0, 0x7FFFFF);
    constexpr std::uint32_t kPerExponent = 40000, kEnds = 2000;
    for (std::uint32_t biased = 0; biased <= 255; ++biased) {
        for (std::uint32_t j = 0; j < kPerExponent; ++j) {
            std::uint32_t m;
            if (j < kEnds)
                m = j;
            else if (j < 2 * kEnds)
                m = 0x7FFFFF - (j - kEnds);
            else
                m = mantissa(rng);
            const std::uint32_t sign = (j & 1) << 31;
            c.check(fromBits(sign | biased << 23 | m));
        }
    }
    EXPECT_GE(c.compared, 10'000'000);
    EXPECT_EQ(c.differing, 0);
}

// |v| = (2n + 1) / 2 * 10^-s for n of seven digits: a dyadic value only
// when 5^s divides 2n + 1 (s >= 0), v = q / 2^(s + 1) with q odd; for s = -1
// the odd multiples of 5 with eight digits.
TEST(SingleToText, SameTextAsTheReferenceHalfwayBetweenTwoTexts) {
    Comparison c;
    for (std::uint32_t k = 10'000'005; k < (1u << 24); k += 10) {
        c.check(static_cast<float>(k));
        c.check(-static_cast<float>(k));
    }
    for (int s = 0; s <= 10; ++s) {
        double p5 = std::pow(5.0, s);
        const auto lo = static_cast<std::uint32_t>(std::ceil(2'000'001 / p5));
        const auto hi = static_cast<std::uint32_t>(std::min(20'000'000 / p5, 16777215.0));
        const std::uint32_t step = std::max<std::uint32_t>(2, (hi - lo) / 100'000 * 2);
        for (std::uint32_t q = lo | 1; q <= hi; q += step) {
            const float v = static_cast<float>(std::ldexp(static_cast<double>(q), -(s + 1)));
            c.check(v);
        }
    }
    EXPECT_GT(c.compared, 1'500'000);
    EXPECT_EQ(c.differing, 0);
}

}  // namespace
