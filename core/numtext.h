// The one text form of a number, and the value of a typed number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "science/checked.h"

namespace core {

// Blank or "-", then up to 7 significant digits, fixed or exponent form.
std::string singleToText(float v);
// Integers come out in fixed form by the same rule.
std::string intToText(long v);
// Value of the leading number of text (blanks, tabs and line feeds
// ignored; E, e, D, d exponents; 0 when the text does not start with one).
double parseNumber(std::string_view text);
// The same, but nullopt when the text does not start with a number (so a
// reader can tell "0" from "abc"). Too large a number gives the signed
// infinity, too small a one zero.
std::optional<double> tryParseNumber(std::string_view text);
// A typed entry: its number when nothing but blanks follows it, 0 for a
// text of blanks alone; nullopt when the conversion would read it only in
// part ("1,5", "2e", "abc").
std::optional<double> parseWholeNumber(std::string_view text);

// v rounded to single precision into out (science/checked.h).
using science::roundToSingle;

// value rounded for display: text receives its text and value the number
// the text denotes. mode "D" rounds down, "E" up, anything else to the
// nearest. digits counts decimals for values of 1 and above and
// significant digits below 1; width guides the number of decimals.
void roundToText(float& value, int width, int digits, std::string& text, std::string_view mode);

}  // namespace core
