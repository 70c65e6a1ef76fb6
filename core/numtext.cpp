// The one text form of a number, and the value of a typed number.
//
// singleToText rounds the exact binary value of the single to 7 significant
// digits, half up on the exact decimal expansion (a float has a finite one):
// std::to_chars rounds exactly, and the halfway cases, which it takes to
// the even neighbour, are told apart from the binary form of the value. Not-a-number and the
// infinities never come out of a checked calculation; should one reach the
// screen it is shown as " NaN", " Inf" or "-Inf".
//
// parseNumber is locale-independent: the number is picked out by hand and
// converted with std::from_chars. A decimal exponent too large for a double
// gives the signed infinity (callers' range checks refuse it), one too small
// gives zero.
#include "core/numtext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/float_chars.h"

namespace core {

namespace {

bool ignoredInNumber(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

namespace {

// Whether |v| lies exactly halfway between two numbers of seven significant
// digits whose first digit has the decimal weight 10^exp10, that is whether
// 2 * |v| * 10^(6 - exp10) is an odd integer; if so, that integer.
// |v| = m * 2^e with m odd, so the product is m * 5^s * 2^(e + 1 + s) with
// s = 6 - exp10: odd only when e + 1 + s = 0 and, for s < 0, when 5^-s
// divides m. The integer is below 2 * 10^7, so s lies within +-10.
std::optional<std::uint32_t> halfwayTwice(float v, int exp10) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 23 & 0xFF);
    std::uint32_t m = bits & 0x7FFFFF;
    int e = -149;
    if (biased != 0) {
        m |= 0x800000;
        e = biased - 150;
    }
    while ((m & 1) == 0) {
        m >>= 1;
        ++e;
    }
    const int s = 6 - exp10;
    if (e + 1 + s != 0 || s > 10 || s < -10) return std::nullopt;
    std::uint64_t p5 = 1;
    for (int i = 0; i < (s < 0 ? -s : s); ++i) p5 *= 5;
    if (s >= 0) return static_cast<std::uint32_t>(m * p5);
    if (m % p5 != 0) return std::nullopt;
    return static_cast<std::uint32_t>(m / p5);
}

}  // namespace

std::string singleToText(float v) {
    if (std::isnan(v)) return " NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : " Inf";
    if (v == 0) return " 0";
    const float a = std::fabs(v);

    // Seven significant digits, correctly rounded (as std::to_chars rounds
    // the exact value, halfway cases to the even neighbour): d.dddddde±x.
    char buf[32];
    const auto res = platform::scientificChars(buf, buf + sizeof buf, a, 6);
    char digits[8] = {buf[0], buf[2], buf[3], buf[4], buf[5], buf[6], buf[7], 0};
    int exp10 = 0;
    {
        const char* p = buf + 9;  // after "d.dddddde"
        const bool negative = *p++ == '-';
        for (; p < res.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
        if (negative) exp10 = -exp10;
    }
    // Halfway cases go up instead: 2n + 1 halves to n + 1 (never 10^7,
    // whose halfway case the even rounding already takes up).
    if (const auto twice = halfwayTwice(a, exp10)) {
        std::uint32_t up = *twice / 2 + 1;
        for (int i = 6; i >= 0; --i, up /= 10) digits[i] = static_cast<char>('0' + up % 10);
    }
    int n = 7;
    while (n > 1 && digits[n - 1] == '0') --n;

    char out[32];
    char* o = out;
    *o++ = v < 0 ? '-' : ' ';
    const int e = exp10 + 1;  // value = 0.d1d2...dn * 10^e
    if (e <= 7 && n - e <= 7) {
        if (e <= 0) {
            *o++ = '.';
            for (int i = 0; i < -e; ++i) *o++ = '0';
            for (int i = 0; i < n; ++i) *o++ = digits[i];
        } else if (n <= e) {
            for (int i = 0; i < n; ++i) *o++ = digits[i];
            for (int i = n; i < e; ++i) *o++ = '0';
        } else {
            for (int i = 0; i < e; ++i) *o++ = digits[i];
            *o++ = '.';
            for (int i = e; i < n; ++i) *o++ = digits[i];
        }
    } else {
        *o++ = digits[0];
        if (n > 1) {
            *o++ = '.';
            for (int i = 1; i < n; ++i) *o++ = digits[i];
        }
        const int shown = e - 1;
        *o++ = 'E';
        *o++ = shown < 0 ? '-' : '+';
        const int mag = shown < 0 ? -shown : shown;
        if (mag < 10) *o++ = '0';
        o = std::to_chars(o, out + sizeof out, mag).ptr;
    }
    return std::string(out, o);
}

std::string intToText(long v) {
    unsigned long mag = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    std::string text(1, v < 0 ? '-' : ' ');
    text += std::to_string(mag);
    return text;
}

namespace {

// The leading number of text and, in `rest`, whether anything but blanks
// follows it.
std::optional<double> leadingNumber(std::string_view text, bool& rest) {
    rest = false;
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!ignoredInNumber(c)) clean += c;

    std::size_t i = 0;
    std::string number;  // sign, mantissa, 'e', exponent sign, exponent digits
    bool negative = false;
    if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) {
        negative = clean[i] == '-';
        ++i;
    }
    if (negative) number += '-';

    int mantissaDigits = 0;
    int firstNonZero = 0;  // index among the mantissa digits of the first non-zero one
    bool seenNonZero = false;
    int intDigits = 0;
    bool seenPoint = false;
    for (; i < clean.size(); ++i) {
        char c = clean[i];
        if (isDigit(c)) {
            ++mantissaDigits;
            if (!seenPoint) ++intDigits;
            if (c != '0' && !seenNonZero) {
                seenNonZero = true;
                firstNonZero = mantissaDigits - 1;
            }
            number += c;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
            number += c;
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) {
        rest = !clean.empty();
        return std::nullopt;
    }

    // Exponent: only taken when at least one digit follows the letter.
    long exponent = 0;
    if (i < clean.size() &&
        (clean[i] == 'E' || clean[i] == 'e' || clean[i] == 'D' || clean[i] == 'd')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < clean.size() && (clean[j] == '+' || clean[j] == '-')) {
            expNegative = clean[j] == '-';
            ++j;
        }
        if (j < clean.size() && isDigit(clean[j])) {
            for (; j < clean.size() && isDigit(clean[j]); ++j)
                if (exponent < 1000000) exponent = exponent * 10 + (clean[j] - '0');
            if (expNegative) exponent = -exponent;
            number += 'e';
            number += std::to_string(exponent);
            i = j;
        }
    }

    double value = 0;
    auto [ptr, ec] = platform::doubleFromChars(number.data(), number.data() + number.size(), value);
    (void)ptr;
    if (ec == std::errc::result_out_of_range) {
        // Out of range of a double: overflow to infinity, underflow to zero.
        long leading = intDigits - 1 - firstNonZero + exponent;  // 10^leading
        bool overflow = seenNonZero && leading > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    rest = i < clean.size();
    return value;
}

}  // namespace

std::optional<double> tryParseNumber(std::string_view text) {
    bool rest = false;
    return leadingNumber(text, rest);
}

std::optional<double> parseWholeNumber(std::string_view text) {
    bool rest = false;
    const std::optional<double> v = leadingNumber(text, rest);
    if (rest) return std::nullopt;
    return v.value_or(0.0);
}

double parseNumber(std::string_view text) {
    return tryParseNumber(text).value_or(0.0);
}

namespace {

std::string withoutLeadingBlank(const std::string& t) {
    return !t.empty() && t[0] == ' ' ? t.substr(1) : t;
}

// x rounded with the factor f (10^decimals): down, up, or to the nearest
// with halves away from zero. The products are formed in extended
// precision, so a single stored slightly above its decimal text (0.001 is
// 0.0010000000475) rounds up once more.
long double roundWith(long double x, long double f, char mode, int sign) {
    if (mode == 'D') return std::floor(x * f) / f;
    if (mode == 'E') {
        long double o = std::trunc(x * f);
        if (std::fabs(o) < std::fabs(x) * f && sign == 1) o += 1;
        return o / f;
    }
    return sign * std::floor(std::fabs(x) * f + 0.5L) / f;
}

long double powerOfTen(int d) {
    long double f = 1;
    for (int i = 0; i < d; ++i) f *= 10;
    return f;
}

// The decimal factor of a value below 1 whose text t is "0." and digits
// (or "00" for zero): digits counts significant digits, and the last one
// kept may not lie beyond position width of the text.
long double factorBelowOne(const std::string& t, int width, int digits) {
    int pointPos = 0, count = 0, last = 0;
    bool started = false;
    for (int i = 1; i <= static_cast<int>(t.size()); ++i) {
        const char c = t[static_cast<std::size_t>(i - 1)];
        if (c == '.') {
            pointPos = i;
        } else if (isDigit(c) && (started || c != '0')) {
            started = true;
            ++count;
            last = i;
            if (count == digits) break;
        }
    }
    if (count < digits) last += digits - count;
    if (last > width) last = width;
    return pointPos < last ? powerOfTen(last - pointPos) : 1.0L;
}

}  // namespace

void roundToText(float& value, int width, int digits, std::string& text, std::string_view mode) {
    const char m =
        mode.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(mode[0])));
    if (!std::isfinite(value)) {  // never from the callers' data; shown as it is
        text = withoutLeadingBlank(singleToText(value));
        return;
    }
    const int sign = value < 0 ? -1 : 1;
    const float magnitude = std::fabs(value);
    std::string t = singleToText(value);
    if (value >= 0) t = withoutLeadingBlank(t);
    if (magnitude < 1) t = "0" + withoutLeadingBlank(singleToText(magnitude));

    const int k = std::max(static_cast<int>(t.size()) - 3, 1);
    if (static_cast<std::size_t>(k) <= t.size() && t[static_cast<std::size_t>(k - 1)] == 'E') {
        // Exponent form: the mantissa keeps as many decimals as the width
        // leaves beside "d.E+x" (and the sign), at most digits.
        int d = sign == 1 ? width - 6 : width - 7;
        d = std::clamp(d, 0, std::max(digits, 0));
        const long double f = powerOfTen(d);
        long double mantissa =
            parseNumber(std::string_view(t).substr(0, static_cast<std::size_t>(k - 1)));
        if (sign == -1 && mantissa > 0) mantissa = -mantissa;
        long exponent =
            std::lround(parseNumber(std::string_view(t).substr(static_cast<std::size_t>(k))));
        long double o = roundWith(mantissa, f, m, sign);
        if (std::fabs(o) == 10) {
            o /= 10;
            ++exponent;
        }
        std::string e = intToText(exponent);
        if (e[0] == ' ') e[0] = '+';
        t = withoutLeadingBlank(singleToText(static_cast<float>(o))) + "E" + e;
    } else {
        long double f;
        if (magnitude >= 1) {
            // Decimals: at most digits, and no more than the width leaves
            // after the integer part.
            const std::size_t dot = t.find('.');
            const int pointPos = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
            int d = width > pointPos ? width - pointPos : 0;
            if (d > digits) d = digits;
            f = powerOfTen(d);
        } else {
            f = factorBelowOne(t, width, digits);
        }
        const long double o = roundWith(value, f, m, sign);
        t = withoutLeadingBlank(singleToText(static_cast<float>(o)));
    }
    value = static_cast<float>(parseNumber(t));
    text = t;
}

}  // namespace core
