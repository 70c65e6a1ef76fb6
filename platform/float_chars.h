// Floating-point text conversions with the results of <charconv>: the
// shortest text that reads back as the same single, the correctly rounded
// scientific form, and reading a double. Where the standard library has no
// floating-point to_chars / from_chars (the WebAssembly build's), the
// portable forms below stand in; they give the same text and values, which a
// native test checks against the standard library's.
#pragma once

#include <charconv>

namespace platform {

// As std::to_chars(first, last, v): the shortest text that reads back as v,
// in fixed or scientific notation, whichever is shorter (fixed on a tie).
std::to_chars_result singleChars(char* first, char* last, float v);
// As std::to_chars(first, last, v, std::chars_format::scientific, precision).
std::to_chars_result scientificChars(char* first, char* last, float v, int precision);
// As std::from_chars(first, last, v) for a double (chars_format::general).
std::from_chars_result doubleFromChars(const char* first, const char* last, double& v);

// The same built on snprintf and strtod alone.
namespace portable {
std::to_chars_result singleChars(char* first, char* last, float v);
std::to_chars_result scientificChars(char* first, char* last, float v, int precision);
std::from_chars_result doubleFromChars(const char* first, const char* last, double& v);
}  // namespace portable

}  // namespace platform
