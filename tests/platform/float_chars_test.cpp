// The portable conversions give what <charconv> gives.
#include "platform/float_chars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// Floats over the whole range: a stride through the bit patterns, and the
// few patterns either side of every power of two, where the rounding
// interval is lopsided.
std::vector<float> sampleSingles() {
    std::vector<float> v;
    // Stops below the pattern of infinity, so these are all positive and finite, about 270,000 of
    // them. The odd stride lets the lowest bits vary as well.
    for (std::uint64_t bits = 0; bits < 0x7F800000u; bits += 7919) {
        v.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(bits)));
    }
    // Exponent field 255 is left out because it holds infinity and the NaNs.
    for (std::uint32_t exp = 0; exp < 255; ++exp) {
        const std::uint32_t base = exp << 23;
        for (std::uint32_t d = 0; d < 4; ++d) {
            v.push_back(std::bit_cast<float>(base + d));
            // For exponent 0 the base is 0, and subtracting 1 would wrap round to 0xFFFFFFFF, a
            // NaN.
            if (base >= d) v.push_back(std::bit_cast<float>(base - d));
        }
    }
    // Eighths from 0 to 249.875, which a float holds exactly and which have short decimal texts.
    for (int i = 0; i < 2000; ++i) v.push_back(static_cast<float>(i) / 8.0f);
    for (float f : {1e6f, 1e7f, 123456790.0f, 1e-5f, 0.1f, 3.4028235e38f, 1.00068f}) v.push_back(f);
    std::vector<float> both;
    for (float f : v) {
        both.push_back(f);
        both.push_back(-f);
    }
    return both;
}

// The conversions write no closing zero, so the text ends at the returned pointer. An error
// becomes a text of its own, and two sides that both fail compare as equal.
std::string text(std::to_chars_result r, char* buf) {
    return r.ec == std::errc() ? std::string(buf, r.ptr) : "(error)";
}

TEST(FloatChars, ShortestAndScientificSingleTextsAgreeWithCharconv) {
    const std::vector<float> singles = sampleSingles();
    int mismatches = 0;
    for (float f : singles) {
        char a[64], b[64];
        const std::string expected = text(std::to_chars(a, a + sizeof a, f), a);
        const std::string got = text(platform::portable::singleChars(b, b + sizeof b, f), b);
        const std::string expSci =
            text(std::to_chars(a, a + sizeof a, f, std::chars_format::scientific, 6), a);
        const std::string gotSci =
            text(platform::portable::scientificChars(b, b + sizeof b, f, 6), b);
        // The count goes up only when a text differs, because the right side of the condition is
        // not evaluated otherwise. The first ten cases are printed, and the total is checked after
        // the loop.
        if ((expected != got || expSci != gotSci) && ++mismatches <= 10) {
            ADD_FAILURE() << std::bit_cast<std::uint32_t>(f) << ": " << expected << " / " << got
                          << ", " << expSci << " / " << gotSci;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Infinity and NaN lie outside the sample above; the signed zeros must keep their sign in the
    // text.
    for (float f : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN(), 0.0f, -0.0f}) {
        char a[64], b[64];
        EXPECT_EQ(text(std::to_chars(a, a + sizeof a, f), a),
                  text(platform::portable::singleChars(b, b + sizeof b, f), b));
    }
    // The shortest text, 1.25e-07, takes eight characters, so four must give the error and not a
    // cut number.
    char small[4];
    EXPECT_EQ(platform::portable::singleChars(small, small + sizeof small, 1.25e-7f).ec,
              std::errc::value_too_large);
}

TEST(FloatChars, ReadingADoubleAgreesWithCharconv) {
    const char* cases[] = {"0",
                           "2",
                           "0.5",
                           ".5",
                           "3.",
                           "-1.25",
                           "1e5",
                           "1E-5",
                           "12abc",
                           "1e",
                           "1e+",
                           "+1",
                           " 1",
                           "",
                           "-",
                           "abc",
                           "inf",
                           "-Infinity",
                           "nan",
                           "0x1p3",
                           "1e400",
                           "-1e400",
                           "1e-400",
                           "4.9e-324",
                           "2.5e-320",
                           "1.7976931348623157e308",
                           "123456789012345678901234567890",
                           "0.000000000000000000000000000001"};
    for (const char* c : cases) {
        const std::string s = c;
        // Both start from the same odd value, so the final comparison also shows whether a failed
        // reading left the variable alone, as <charconv> does for 1e400.
        double a = -7, b = -7;
        const auto ra = std::from_chars(s.data(), s.data() + s.size(), a);
        const auto rb = platform::portable::doubleFromChars(s.data(), s.data() + s.size(), b);
        EXPECT_EQ(ra.ec, rb.ec) << s;
        // The offsets show how much was consumed: "12abc" stops after 2 characters, "1e+" after 1,
        // and "+1" at 0 because a leading plus is not accepted.
        EXPECT_EQ(ra.ptr - s.data(), rb.ptr - s.data()) << s;
        // A NaN is unequal even to itself, so it cannot go through the plain comparison.
        if (std::isnan(a)) {
            EXPECT_TRUE(std::isnan(b)) << s;
        } else {
            EXPECT_EQ(a, b) << s;
        }
    }
}

}  // namespace
