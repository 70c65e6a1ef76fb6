// The number parser behind every entry field on arbitrary text, and the
// text form of the single it gives.
//
// What they promise: the value is that of the leading number of the text
// after blanks, tabs and line feeds are dropped ([+-] digits [. digits]
// [E|e|D|d [+-] digits]), 0 when there is none; the rounding to single
// precision refuses exactly what would not fit; the text form of a single
// has 7 significant digits at most and reads back within half a unit of
// its seventh digit.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "core/numtext.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// The leading number in the C library's spelling ("e" exponent), or
// nullopt when the text does not start with one.
std::optional<std::string> leadingNumber(std::string_view text) {
    std::string s;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n') s += c;
    std::size_t i = 0;
    std::string out;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) out += s[i++];
    std::size_t digits = 0;
    while (i < s.size() && digit(s[i])) out += s[i++], ++digits;
    if (i < s.size() && s[i] == '.') {
        out += s[i++];
        while (i < s.size() && digit(s[i])) out += s[i++], ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < s.size() && std::string_view("EeDd").find(s[i]) != std::string_view::npos) {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        if (j < s.size() && digit(s[j])) {
            while (j < s.size() && digit(s[j])) exp += s[j++];
            out += exp;
        }
    }
    return out;
}

void checkText(float f) {
    const std::string t = core::singleToText(f);
    KV_FUZZ_CHECK(t.size() >= 2 && (t[0] == ' ' || t[0] == '-'), "text form " + t);
    KV_FUZZ_CHECK((t[0] == '-') == (f < 0), "sign of " + t);
    std::size_t significant = 0;
    bool leading = true;
    const std::size_t e = t.find('E');
    for (std::size_t i = 1; i < std::min(t.size(), e); ++i) {
        if (t[i] == '.') continue;
        KV_FUZZ_CHECK(digit(t[i]), "text form " + t);
        if (t[i] != '0') leading = false;
        if (!leading) ++significant;
    }
    KV_FUZZ_CHECK(significant <= 7, "more than 7 digits in " + t);
    const double back = std::strtod(t.c_str(), nullptr);
    const double v = f;
    const double exponent = v == 0 ? 0 : std::floor(std::log10(std::fabs(v)));
    const double halfUnit = 0.5 * std::pow(10.0, exponent - 6);
    KV_FUZZ_CHECK(std::fabs(back - v) <= halfUnit * (1 + 1e-9),
                  t + " does not read back as " + std::to_string(v));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kvfuzz::asText(data, size);
    const std::optional<double> got = core::tryParseNumber(text);
    const std::optional<std::string> want = leadingNumber(text);
    KV_FUZZ_CHECK(got.has_value() == want.has_value(), "number or not");
    KV_FUZZ_CHECK(core::parseNumber(text) == got.value_or(0.0) ||
                      (std::isnan(core::parseNumber(text)) && std::isnan(*got)),
                  "parseNumber differs from tryParseNumber");
    if (!got) return 0;

    const double v = *got;
    const double ref = std::strtod(want->c_str(), nullptr);  // overflow: HUGE_VAL
    KV_FUZZ_CHECK(!std::isnan(v), "not a number from " + *want);
    // Below the smallest normal double the two may round a denormal apart.
    KV_FUZZ_CHECK(v == ref || std::fabs(v - ref) <= std::numeric_limits<double>::min(),
                  *want + " gave " + std::to_string(v));

    float f = 123.0f;
    const bool fits = core::roundToSingle(v, f);
    const float cast = static_cast<float>(v);
    KV_FUZZ_CHECK(fits == std::isfinite(cast), "rounding to single refuses the wrong values");
    KV_FUZZ_CHECK(fits ? f == cast : f == 123.0f, "rounding to single stored the wrong value");
    if (fits) checkText(f);
    return 0;
}
