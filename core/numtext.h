// The one text form of a number, and the value of a typed number.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Blank or "-", then up to 7 significant digits, fixed or exponent form.
std::string singleToText(float v);
// Integers come out in fixed form by the same rule.
std::string intToText(long v);
// Value of the leading number of text (blanks, tabs and line feeds
// ignored; E, e, D, d exponents; 0 when the text does not start with one).
double parseNumber(std::string_view text);

}  // namespace core
