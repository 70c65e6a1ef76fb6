#include "core/numtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

TEST(SingleToText, Table) {
    struct Case {
        float v;
        const char* text;
    };
    const Case cases[] = {
        {0.005f, " .005"},
        {-1.5f, "-1.5"},
        {3.0f, " 3"},
        {10000000.0f, " 1E+07"},
        {1.00068f, " 1.00068"},
        {0.0123f, " .0123"},
        {1200.0f, " 1200"},
        {12.5f, " 12.5"},
        {12345678.0f, " 1.234568E+07"},
        {0.00000001f, " 1E-08"},
        {0.00012345f, " 1.2345E-04"},
        {0.0f, " 0"},
        {-0.0f, " 0"},
        {9999999.0f, " 9999999"},   // largest fixed form
        {0.0000001f, " .0000001"},  // n - E = 7: still fixed
        {0.00000012f, " 1.2E-07"},  // n - E = 8
        {1234567.0f, " 1234567"},
        {0.1f, " .1"},  // exact value 0.100000001490116...
        {1.0f / 3.0f, " .3333333"},
        {2.0f / 3.0f, " .6666667"},
        {-123.456f, "-123.456"},
        {10000005.0f, " 1.000001E+07"},  // eighth digit exactly 5: rounds up
        {16777215.0f, " 1.677722E+07"},
        {1e-20f, " 1E-20"},  // 9.9999996826...E-21 carries
        {1e-37f, " 1E-37"},
        {1e38f, " 1E+38"},
        {-1e38f, "-1E+38"},
        {FLT_MAX, " 3.402823E+38"},
        {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
        {1.5e-5f, " .000015"},
        {100.0f, " 100"},
    };
    for (const Case& c : cases) EXPECT_EQ(core::singleToText(c.v), c.text) << "value " << c.v;
}

TEST(SingleToText, NotFiniteIsReadable) {
    EXPECT_EQ(core::singleToText(std::numeric_limits<float>::quiet_NaN()), " NaN");
    EXPECT_EQ(core::singleToText(std::numeric_limits<float>::infinity()), " Inf");
    EXPECT_EQ(core::singleToText(-std::numeric_limits<float>::infinity()), "-Inf");
}

// Over many bit patterns: the text reads back within half a unit of the
// seventh significant digit of the single's exact value, and has the shape
// of one of the two forms.
TEST(SingleToText, RandomValuesAreRoundedTo7Digits) {
    std::mt19937 gen(12345);
    for (int i = 0; i < 20000; ++i) {
        auto bits = static_cast<std::uint32_t>(gen());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v) || v == 0) continue;
        std::string t = core::singleToText(v);
        ASSERT_EQ(t[0], v < 0 ? '-' : ' ') << t;
        ASSERT_LE(t.size(), 14u) << t;
        ASSERT_FALSE(t.size() > 2 && t[1] == '0') << "zero before the point in " << t;
        double exact = static_cast<double>(v);
        double back = core::parseNumber(t);
        int e = static_cast<int>(std::floor(std::log10(std::fabs(exact))));
        double halfUnit = 0.5 * std::pow(10.0, e - 6);
        ASSERT_LE(std::fabs(back - exact), halfUnit * (1 + 1e-9)) << t << " for " << exact;
    }
}

TEST(IntToText, FixedForm) {
    EXPECT_EQ(core::intToText(609), " 609");
    EXPECT_EQ(core::intToText(-3), "-3");
    EXPECT_EQ(core::intToText(0), " 0");
    EXPECT_EQ(core::intToText(123456789), " 123456789");
    EXPECT_EQ(core::intToText(std::numeric_limits<long>::min()), "-9223372036854775808");
}

TEST(ParseNumber, Table) {
    struct Case {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {" 1,5", 1},
        {"abc", 0},
        {"2.5d2", 250},
        {"- 3", -3},
        {".5", 0.5},
        {"-.5", -0.5},
        {"5.", 5},
        {"12.25", 12.25},
        {"1e", 1},
        {"1e+", 1},
        {"1E-2", 0.01},
        {"3D+2", 300},
        {"+7", 7},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"-.", 0},
        {"--5", 0},
        {"1..2", 1},
        {"1.2.3", 1.2},
        {" 1 2\t3\n4", 1234},
        {"1 e 2", 100},
        {"7x", 7},
        {"1e2.5", 100},
        {"0e99999", 0},
        {"1e999", inf},
        {"-1e999", -inf},
        {"1e-999", 0},
        {"1e99999999999999999", inf},
        {"0.0001e310", 1e306},
    };
    for (const Case& c : cases) EXPECT_EQ(core::parseNumber(c.text), c.value) << c.text;
}

TEST(ParseNumber, LongMantissas) {
    EXPECT_EQ(core::parseNumber("1" + std::string(400, '0')),
              std::numeric_limits<double>::infinity());
    EXPECT_EQ(core::parseNumber("." + std::string(400, '0') + "1"), 0.0);
    EXPECT_EQ(core::parseNumber(std::string(400, '0') + "2"), 2.0);
}

TEST(ParseNumber, TellsNumberFromNoNumber) {
    EXPECT_FALSE(core::tryParseNumber("abc").has_value());
    EXPECT_FALSE(core::tryParseNumber("").has_value());
    EXPECT_FALSE(core::tryParseNumber("+.").has_value());
    ASSERT_TRUE(core::tryParseNumber("0").has_value());
    EXPECT_EQ(*core::tryParseNumber("0"), 0.0);
}

// A typed entry is taken whole or not at all; blanks anywhere are ignored
// as the conversion ignores them.
TEST(ParseWholeNumber, TakesATextWholeOrNotAtAll) {
    struct Case {
        const char* text;
        bool taken;
        double value;
    } cases[] = {
        {"", true, 0},     {"   ", true, 0},    {"1.5", true, 1.5},        {" -2.5e1 ", true, -25},
        {"1 5", true, 15}, {"3d-1", true, 0.3}, {"1e400", true, HUGE_VAL}, {"1,5", false, 0},
        {"2e", false, 0},  {"2e+", false, 0},   {"abc", false, 0},         {"-", false, 0},
        {".", false, 0},   {"1.5.", false, 0},  {"5x", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = core::parseWholeNumber(c.text);
        EXPECT_EQ(v.has_value(), c.taken) << c.text;
        if (v && c.taken) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

// Expected texts worked out by hand from the rounding rules: decimals for
// values of 1 and above, significant digits below 1, the width limiting
// both, and the exponent form keeping width - 6 (or - 7) mantissa decimals.
TEST(RoundToText, Table) {
    struct Case {
        float value;
        int width, digits;
        const char* mode;
        const char* text;
        float rounded;  // the value the text denotes
    };
    const Case cases[] = {
        // the axes: 0 to 1000 on four x positions, 0 to 0.87 on the y axis
        {0.0f, 9, 2, "e", "0", 0.0f},
        {1000.0f / 3.0f, 9, 2, "r", "333.33", 333.33f},
        {2000.0f / 3.0f, 9, 2, "r", "666.67", 666.67f},
        {1000.0f, 9, 2, "d", "1000", 1000.0f},
        {0.0f, 9, 1, "e", "0", 0.0f},
        {0.29f, 9, 1, "r", ".3", 0.3f},
        {0.58f, 9, 1, "r", ".6", 0.6f},
        {0.87f, 9, 1, "d", ".8", 0.8f},
        // a single stored above its decimal text goes up once more
        {0.001f, 9, 1, "E", ".002", 0.002f},
        // halves
        {2.5f, 9, 0, "r", "3", 3.0f},
        {2.5f, 9, 0, "D", "2", 2.0f},
        {-2.5f, 9, 0, "E", "-2", -2.0f},
        {-2.5f, 9, 0, "r", "-3", -3.0f},
        {-333.3333f, 9, 2, "D", "-333.34", -333.34f},
        // the cursor read-out
        {71.0734f, 7, 2, "E", "71.08", 71.08f},
        {1234.5678f, 7, 2, "E", "1234.57", 1234.57f},
        // the width leaves fewer decimals than digits
        {12345.678f, 7, 2, "r", "12345.7", 12345.7f},
        {0.001234f, 4, 3, "r", "0", 0.0f},
        // below 1: significant digits, zeros added when the text is short
        {0.25f, 9, 2, "r", ".25", 0.25f},
        {0.5f, 9, 3, "r", ".5", 0.5f},
        {0.0123456f, 9, 2, "r", ".012", 0.012f},
        {-0.0123456f, 9, 2, "D", "-.013", -0.013f},
        // narrow ranges: the ends round away from the range
        {1.001f, 9, 2, "e", "1.01", 1.01f},
        {1.004f, 9, 2, "d", "1", 1.0f},
        // exponent form
        {-0.000123456f, 9, 1, "e", "-1.2E-4", -0.00012f},
        {12345678.0f, 9, 2, "r", "1.23E+7", 1.23e7f},
        {-0.0000451234f, 9, 1, "r", "-4.5E-5", -0.000045f},
        {0.00009996f, 9, 1, "r", "1E-4", 0.0001f},     // 9.996 rounds to 10
        {-0.00009996f, 9, 1, "D", "-1E-4", -0.0001f},  // down to -10
        {0.00009996f, 9, 1, "d", "9.9E-5", 0.000099f},
        {3.4e38f, 9, 2, "E", "3.4E+38", 3.4e38f},
        {1.5e-30f, 6, 2, "r", "2E-30", 2e-30f},  // no room for decimals
    };
    for (const Case& c : cases) {
        float v = c.value;
        std::string text;
        core::roundToText(v, c.width, c.digits, text, c.mode);
        EXPECT_EQ(text, c.text) << "value " << c.value << " mode " << c.mode;
        EXPECT_FLOAT_EQ(v, c.rounded) << "value " << c.value << " mode " << c.mode;
    }
}

}  // namespace
