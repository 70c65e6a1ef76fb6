/*
 * Converts text between UTF-8 and code page 437 in both directions, one code point at a time.
 * Towards CP437, each non-ASCII sequence is decoded to a code point and looked up by binary search
 * in a table sorted at compile time; towards UTF-8, each byte indexes the forward table and the
 * result is encoded. The functions keep no state between calls: the only shared data are constant
 * tables, and the decoder's position belongs to its caller.
 */
#include "vga/cp437.h"

#include <array>
#include <cstring>

#include "vga/cp437_table.h"

namespace vga {

namespace {

// Code point -> byte for every table entry and alias, sorted for lookup.
struct ReverseEntry {
    char32_t codePoint;
    std::uint8_t byte;
};

constexpr std::size_t kAliasCount = sizeof kCp437Aliases / sizeof kCp437Aliases[0];

// The table entries go in before the aliases, and the sort swaps only on a strictly smaller code
// point, so equal ones keep that order. The lookup takes the first match, so a table entry wins
// over an alias of the same code point.
constexpr std::array<ReverseEntry, 256 + kAliasCount> makeReverse() {
    std::array<ReverseEntry, 256 + kAliasCount> r{};
    for (std::size_t i = 0; i < 256; ++i) r[i] = {kCp437ToUnicode[i], static_cast<std::uint8_t>(i)};
    for (std::size_t i = 0; i < kAliasCount; ++i)
        r[256 + i] = {kCp437Aliases[i].codePoint, kCp437Aliases[i].byte};
    // Insertion sort: small, and constexpr-friendly.
    for (std::size_t i = 1; i < r.size(); ++i)
        for (std::size_t j = i; j > 0 && r[j].codePoint < r[j - 1].codePoint; --j) {
            ReverseEntry t = r[j];
            r[j] = r[j - 1];
            r[j - 1] = t;
        }
    return r;
}

constexpr auto kReverse = makeReverse();

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
    return kCp437ToUnicode[byte];
}

std::optional<std::uint8_t> unicodeToCp437(char32_t cp) {
    if (cp < 0x80) return static_cast<std::uint8_t>(cp);  // ASCII and control codes as they are
    // Narrows to the first entry not below cp; lo ends at the table's size when every entry is
    // smaller, hence the bounds test before the read.
    std::size_t lo = 0, hi = kReverse.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kReverse[mid].codePoint < cp)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < kReverse.size() && kReverse[lo].codePoint == cp) return kReverse[lo].byte;
    return std::nullopt;
}

std::string cp(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    appendCp(out, utf8);
    return out;
}

void appendCp(std::string& out, std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // A stretch of ASCII is the same in both; found eight bytes at a time.
        std::size_t end = pos;
        // The mask tests the top bit of all eight bytes, so the host's byte order does not matter.
        // A word with a non-ASCII byte is left to the byte loop below, which finds the exact end.
        for (std::uint64_t w; end + 8 <= utf8.size(); end += 8) {
            std::memcpy(&w, utf8.data() + end, sizeof w);
            if ((w & 0x8080808080808080ull) != 0) break;
        }
        while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
        out.append(utf8.data() + pos, end - pos);
        if (end == utf8.size()) break;
        pos = end;
        // Always moves pos on by at least one byte here, as pos is inside the text, so the loop
        // ends even on malformed input.
        const char32_t c = decodeUtf8(utf8, pos);
        out += static_cast<char>(unicodeToCp437(c).value_or('?'));
    }
}

std::string toUtf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size() * 2);
    for (char ch : cp437) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    return out;
}

char32_t decodeUtf8(std::string_view text, std::size_t& pos) {
    constexpr char32_t kBad = 0xFFFD;
    if (pos >= text.size()) return kBad;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    char32_t cp;
    // Smallest code point that needs this length: C0 80 decodes to 0, below 80h, and is refused as
    // overlong.
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1Fu, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0Fu, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07u, min = 0x10000;
    } else {
        ++pos;  // stray continuation byte or invalid lead byte
        return kBad;
    }
    // A sequence cut off by the end of the text.
    if (text.size() - pos <= static_cast<std::size_t>(extra)) {
        ++pos;
        return kBad;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(text[pos + k]);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD, then 'A'.
            ++pos;
            return kBad;
        }
        // E2 96 B6 goes 2h, 96h, 25B6h.
        cp = cp << 6 | (b & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kBad;
    }
    pos += static_cast<std::size_t>(extra) + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
    // Values UTF-8 cannot carry are written as U+FFFD, the bytes EF BF BD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace vga
