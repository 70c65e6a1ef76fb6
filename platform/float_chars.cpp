#include "platform/float_chars.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

// Set where the standard library lacks floating-point <charconv>.
#if defined(__EMSCRIPTEN__)
#define KV_PORTABLE_FLOAT_CHARS 1
#endif

namespace platform {

namespace portable {

namespace {

std::to_chars_result put(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size())
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// m * 10^e as text that strtof reads.
bool readsBackAs(std::uint64_t m, int e, float v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(m), e);
    return std::strtof(buf, nullptr) == v;
}

std::string digitsOf(std::uint64_t m) {
    return std::to_string(m);
}

}  // namespace

std::to_chars_result singleChars(char* first, char* last, float v) {
    if (std::isnan(v)) return put(first, last, std::signbit(v) ? "-nan" : "nan");
    if (std::isinf(v)) return put(first, last, v < 0 ? "-inf" : "inf");
    if (v == 0) return put(first, last, std::signbit(v) ? "-0" : "0");
    const bool negative = v < 0;
    const float a = std::fabs(v);

    // The fewest significant digits p that read back: at each p the
    // correctly rounded p-digit number first (it is the nearest), else its
    // neighbour on the far side of a, which near a power of two may still
    // lie within the wider half of a's rounding interval.
    std::uint64_t m = 0;  // the digits, as an integer of p digits
    int e = 0;            // value = m * 10^e
    for (int p = 1; p <= 9; ++p) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(a));
        std::uint64_t r = 0;
        const char* s = buf;
        for (; *s && *s != 'e'; ++s) {
            if (*s >= '0' && *s <= '9') r = r * 10 + static_cast<std::uint64_t>(*s - '0');
        }
        const int x = std::atoi(s + 1);  // d.ddd * 10^x
        const int re = x - (p - 1);
        if (readsBackAs(r, re, a)) {
            m = r;
            e = re;
            break;
        }
        char rb[48];
        std::snprintf(rb, sizeof rb, "%llue%d", static_cast<unsigned long long>(r), re);
        const bool above = std::strtod(rb, nullptr) > static_cast<double>(a);
        const std::uint64_t n = above ? r - 1 : r + 1;
        if (n > 0 && readsBackAs(n, re, a)) {
            m = n;
            e = re;
            break;
        }
        if (p == 9) {  // nine digits always read back; not reached
            m = r;
            e = re;
        }
    }
    while (m % 10 == 0) {
        m /= 10;
        ++e;
    }
    const std::string d = digitsOf(m);
    const int n = static_cast<int>(d.size());
    const int x = e + n - 1;  // d.ddd * 10^x

    std::string sci = d.substr(0, 1);
    if (n > 1) sci += "." + d.substr(1);
    sci += x < 0 ? "e-" : "e+";
    const int mag = x < 0 ? -x : x;
    if (mag < 10) sci += '0';
    sci += std::to_string(mag);

    std::string fixed;
    if (e > 0) {
        // A whole number written out in full shows its exact digits, not
        // the shortest digits padded with zeros (both are as long).
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(a));
        fixed = buf;
    } else if (e == 0) {
        fixed = d;
    } else if (x >= 0) {
        fixed = d.substr(0, static_cast<std::size_t>(x + 1)) + "." +
                d.substr(static_cast<std::size_t>(x + 1));
    } else {
        fixed = "0." + std::string(static_cast<std::size_t>(-x - 1), '0') + d;
    }
    const std::string& text = fixed.size() <= sci.size() ? fixed : sci;
    return put(first, last, negative ? "-" + text : text);
}

std::to_chars_result scientificChars(char* first, char* last, float v, int precision) {
    if (std::isnan(v)) return put(first, last, std::signbit(v) ? "-nan" : "nan");
    if (std::isinf(v)) return put(first, last, v < 0 ? "-inf" : "inf");
    // printf rounds the exact binary value, halfway cases to even, as
    // to_chars does.
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(v));
    return put(first, last, buf);
}

std::from_chars_result doubleFromChars(const char* first, const char* last, double& v) {
    // from_chars takes no leading blanks, no plus sign and no hexadecimal
    // form; strtod would.
    const char* p = first;
    if (p < last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' ||
                       std::isalpha(static_cast<unsigned char>(*p)))) {
        return {first, std::errc::invalid_argument};
    }
    std::string text(first, last);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<std::size_t>(p + 1 - first));
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE && (d == 0 || std::isinf(d))) return {ptr, std::errc::result_out_of_range};
    v = d;
    return {ptr, std::errc()};
}

}  // namespace portable

#if KV_PORTABLE_FLOAT_CHARS
std::to_chars_result singleChars(char* first, char* last, float v) {
    return portable::singleChars(first, last, v);
}
std::to_chars_result scientificChars(char* first, char* last, float v, int precision) {
    return portable::scientificChars(first, last, v, precision);
}
std::from_chars_result doubleFromChars(const char* first, const char* last, double& v) {
    return portable::doubleFromChars(first, last, v);
}
#else
std::to_chars_result singleChars(char* first, char* last, float v) {
    return std::to_chars(first, last, v);
}
std::to_chars_result scientificChars(char* first, char* last, float v, int precision) {
    return std::to_chars(first, last, v, std::chars_format::scientific, precision);
}
std::from_chars_result doubleFromChars(const char* first, const char* last, double& v) {
    return std::from_chars(first, last, v);
}
#endif

}  // namespace platform
