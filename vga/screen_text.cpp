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

// --- cells that no glyph matches --------------------------------------------------

// A pixel, or -1 off the screen.
int at(const Screen& s, int x, int y) {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight ? s.pixel(x, y) : -1;
}

// How far the colour of (x, y) runs from it along (dx, dy), up to `most`.
int runFrom(const Screen& s, int x, int y, int dx, int dy, int most) {
    const int c = at(s, x, y);
    int n = 0;
    while (n < most && at(s, x + dx * (n + 1), y + dy * (n + 1)) == c) ++n;
    return n;
}

// (x, y) lies on a thin line of its colour: at least `length` pixels along
// (dx, dy) and at most two across it. The frames and the axes are such lines.
bool onLine(const Screen& s, int x, int y, int dx, int dy, int length) {
    if (at(s, x, y) < 0) return false;
    const int along = 1 + runFrom(s, x, y, dx, dy, length) + runFrom(s, x, y, -dx, -dy, length);
    const int across = 1 + runFrom(s, x, y, dy, dx, 2) + runFrom(s, x, y, -dy, -dx, 2);
    return along >= length && across <= 2;
}

// A line leaves the cell at (x, y), its pixel on the cell's edge, into the
// pixel (x + dx, y + dy) of the next cell, where it runs on as a thin line.
bool armAt(const Screen& s, int x, int y, int dx, int dy) {
    const int c = at(s, x, y);
    if (c < 0 || at(s, x + dx, y + dy) != c) return false;
    return dx != 0 ? onLine(s, x + dx, y, 1, 0, 8) : onLine(s, x, y + dy, 0, 1, 12);
}

// The box-drawing character of the arms (bits: 1 left, 2 right, 4 up, 8 down).
int boxCode(unsigned arms) {
    constexpr int kCodes[16] = {
        32,   0xC4, 0xC4, 0xC4,  // none, left, right, left and right: ─
        0xB3, 0xD9, 0xC0, 0xC1,  // up │, ┘, └, ┴
        0xB3, 0xBF, 0xDA, 0xC2,  // down │, ┐, ┌, ┬
        0xB3, 0xB4, 0xC3, 0xC5,  // up and down │, ┤, ├, ┼
    };
    return kCodes[arms & 15u];
}

}  // namespace

int graphicCell(const Screen& screen, int row, int column) {
    if (row < 1 || row > kTextRows || column < 1 || column > kTextColumns) return -1;
    const int x0 = kCellW * (column - 1), y0 = kCellH * (row - 1);
    // Lines that cross the cell's edges: the frames, their corners and the axes.
    unsigned arms = 0;
    for (int i = 0; i < kCellH; ++i) {
        if (armAt(screen, x0, y0 + i, -1, 0)) arms |= 1u;
        if (armAt(screen, x0 + kCellW - 1, y0 + i, 1, 0)) arms |= 2u;
    }
    for (int j = 0; j < kCellW; ++j) {
        if (armAt(screen, x0 + j, y0, 0, -1)) arms |= 4u;
        if (armAt(screen, x0 + j, y0 + kCellH - 1, 0, 1)) arms |= 8u;
    }
    if (arms != 0) return boxCode(arms);

    // Otherwise areas: the pixels of other colours than the cell's commonest
    // (its background), counted in the four quarters of the cell.
    std::array<int, 16> count{};
    for (int i = 0; i < kCellH; ++i)
        for (int j = 0; j < kCellW; ++j)
            ++count[static_cast<std::size_t>(at(screen, x0 + j, y0 + i))];
    const int background =
        static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
    std::array<int, 4> quarter{};  // top left, top right, bottom left, bottom right
    int ink = 0;
    for (int i = 0; i < kCellH; ++i) {
        for (int j = 0; j < kCellW; ++j) {
            if (at(screen, x0 + j, y0 + i) == background) continue;
            ++ink;
            ++quarter[static_cast<std::size_t>((i < kCellH / 2 ? 0 : 2) +
                                               (j < kCellW / 2 ? 0 : 1))];
        }
    }
    if (ink == 0) return 32;
    constexpr int kHalfQuarter = kCellW * kCellH / 8;
    unsigned filled = 0;
    for (std::size_t q = 0; q < 4; ++q)
        if (quarter[q] >= kHalfQuarter) filled |= 1u << q;
    switch (filled) {
        case 0b0011:
            return 0xDF;  // ▀
        case 0b1100:
            return 0xDC;  // ▄
        case 0b0101:
            return 0xDD;  // ▌
        case 0b1010:
            return 0xDE;  // ▐
        default:
            break;
    }
    // Anything else (points of a curve, a marker, parts of glyphs): a shade
    // as dense as the pixels.
    return ink <= kCellW * kCellH / 4 ? 0xB0 : ink <= kCellW * kCellH * 3 / 8 ? 0xB1 : 0xB2;
}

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
        int code = decodeCell(screen, row, column);
        if (code < 0) code = graphicCell(screen, row, column);
        appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(code)));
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
