// singleToText as it was first written, kept as the reference for the
// faster one: the exact decimal expansion of the widened value from
// snprintf("%.120e"), rounded to 7 significant digits by hand, the eighth
// deciding (5 or more up).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace kvtest {

inline std::string referenceSingleToText(float v) {
    if (std::isnan(v)) return " NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : " Inf";
    if (v == 0) return " 0";

    std::string text = v < 0 ? "-" : " ";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%.120e", std::fabs(static_cast<double>(v)));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    int exp10 = std::atoi(p + 1);

    bool up = digits[7] >= '5';
    digits.resize(7);
    if (up) {
        int i = 6;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) {
            digits = "1000000";
            ++exp10;
        } else {
            ++digits[i];
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const int n = static_cast<int>(digits.size());
    const int e = exp10 + 1;
    if (e <= 7 && n - e <= 7) {
        if (e <= 0) {
            text += '.';
            text.append(static_cast<std::size_t>(-e), '0');
            text += digits;
        } else if (n <= e) {
            text += digits;
            text.append(static_cast<std::size_t>(e - n), '0');
        } else {
            text += digits.substr(0, static_cast<std::size_t>(e));
            text += '.';
            text += digits.substr(static_cast<std::size_t>(e));
        }
    } else {
        text += digits[0];
        if (n > 1) {
            text += '.';
            text += digits.substr(1);
        }
        int shown = e - 1;
        text += 'E';
        text += shown < 0 ? '-' : '+';
        int mag = shown < 0 ? -shown : shown;
        if (mag < 10) text += '0';
        text += std::to_string(mag);
    }
    return text;
}

}  // namespace kvtest
