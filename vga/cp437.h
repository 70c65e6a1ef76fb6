// The one conversion between the UTF-8 texts of the source and the code
// page 437 bytes that the screen and the files see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vga {

// Unicode code point of a CP437 byte (0 maps to U+0000).
char32_t cp437ToUnicode(std::uint8_t byte);
// CP437 byte of a code point, if the code page has it. Code points below 80h
// (control codes included) map to the same byte; a few look-alikes are
// accepted too (kCp437Aliases in vga/cp437_table.h: ▶ ◀ for 10h 11h, Greek
// mu for E6h, β for E1h, ∅ and ϕ for EDh, ...).
std::optional<std::uint8_t> unicodeToCp437(char32_t cp);

// UTF-8 to CP437. Characters CP437 lacks become '?'. Used for the texts
// written in the source, which are all in the code page.
std::string cp(std::string_view utf8);
// The same, appended to `out`.
void appendCp(std::string& out, std::string_view utf8);
// CP437 to UTF-8.
std::string toUtf8(std::string_view cp437);

// Decodes one UTF-8 sequence at text[pos]; advances pos. Returns U+FFFD for
// a malformed sequence (one byte consumed).
char32_t decodeUtf8(std::string_view text, std::size_t& pos);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace vga
