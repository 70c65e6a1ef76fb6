/*
 * Turns screen pixels back into characters by exact bitmap lookup. A cell is reduced to two
 * complementary 16-byte patterns, one for each of its colours, and both are searched in a sorted
 * index of the built-in font, so it does not matter which colour is the background. The row and
 * screen readers build on the cell decoder and convert its codes to UTF-8. The index is built on
 * the first lookup and only read afterwards.
 */
#include "vga/screen_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "vga/builtin_font.h"
#include "vga/cp437.h"

namespace vga {

namespace {

constexpr int kCellW = 8, kCellH = 16;

// Order of preference among glyphs that look the same: printable ASCII
// first, then the lowest other code. 0 and 255 are never reported (they are
// blanks like 32).
int rank(int code) {
    // Space ranks 0, '~' 94 and code 1 ranks 96, so no other code beats printable ASCII.
    return code >= 32 && code <= 126 ? code - 32 : 95 + code;
}

struct GlyphIndex {
    struct Entry {
        std::array<std::uint8_t, kCellH> rows;
        int code;
    };
    std::vector<Entry> entries;  // sorted by rows; each shape once, best code

    GlyphIndex() {
        for (int code = 1; code < 255; ++code) {
            Entry e{};
            std::memcpy(e.rows.data(), kBuiltinFont + code * kCellH, kCellH);
            e.code = code;
            entries.push_back(e);
        }
        // Equal shapes become neighbours with the best rank first, and unique keeps the first of
        // each run. The order by rows is also what the binary search in find relies on.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.rows != b.rows ? a.rows < b.rows : rank(a.code) < rank(b.code);
        });
        entries.erase(std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.rows == b.rows; }),
                      entries.end());
    }

    int find(const std::array<std::uint8_t, kCellH>& rows) const {
        auto it = std::lower_bound(entries.begin(), entries.end(), rows,
                                   [](const Entry& e, const auto& r) { return e.rows < r; });
        return it != entries.end() && it->rows == rows ? it->code : -1;
    }
};

const GlyphIndex& glyphIndex() {
    static const GlyphIndex index;  // built once from the constant font
    return index;
}

}  // namespace

int decodeCell(const Screen& screen, int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return -1;
    const int x0 = kCellW * (column - 1), y0 = kCellH * (row - 1);
    const int a = screen.pixel(x0, y0);
    // -1 stands for "no second colour met yet".
    int b = -1;
    std::array<std::uint8_t, kCellH> rowsA{}, rowsB{};
    for (int i = 0; i < kCellH; ++i) {
        unsigned bitsA = 0;
        for (int j = 0; j < kCellW; ++j) {
            const int p = screen.pixel(x0 + j, y0 + i);
            if (p == a) {
                bitsA |= 0x80u >> j;
            } else if (b < 0 || p == b) {
                b = p;
            } else {
                return -1;  // three or more colours
            }
        }
        // Bit 7 is the leftmost pixel: colour a in the first two pixels only gives C0h here and
        // 3Fh in rowsB.
        rowsA[i] = static_cast<std::uint8_t>(bitsA);
        rowsB[i] = static_cast<std::uint8_t>(~bitsA);
    }
    // A single colour leaves rowsA all FFh, a solid block, so it has to be settled as a blank
    // before the lookup.
    if (b < 0) return 32;
    const int ca = glyphIndex().find(rowsA), cb = glyphIndex().find(rowsB);
    if (ca < 0) return cb;
    if (cb < 0) return ca;
    return rank(ca) <= rank(cb) ? ca : cb;
}

std::string rowText(const Screen& screen, int row) {
    std::string out;
    if (row < 1 || row > kTextRows) return out;
    for (int column = 1; column <= kTextColumns; ++column) {
        const int code = decodeCell(screen, row, column);
        // The replacement character keeps one character per column, so positions still line up.
        appendUtf8(out,
                   code < 0 ? char32_t{0xFFFD} : cp437ToUnicode(static_cast<std::uint8_t>(code)));
    }
    return out;
}

std::string screenText(const Screen& screen) {
    std::string out;
    for (int row = 1; row <= kTextRows; ++row) {
        out += rowText(screen, row);
        out += '\n';
    }
    return out;
}

}  // namespace vga
