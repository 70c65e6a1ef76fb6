// drawGlyph, fillRect and drawLine: exact pixels, plane masks, and the
// screen's edges whatever the coordinates.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/support/frames.h"
#include "vga/builtin_font.h"
#include "vga/screen.h"

namespace {

using kvtest::freshScreen;
using kvtest::pixelsOf;
using kvtest::Points;

// The line traced literally, pixel by pixel over its whole length, then cut
// to the screen.
Points referenceLine(long x1, long y1, long x2, long y2) {
    Points p;
    // Clipping happens per pixel, after the position is worked out, so the parts off the screen
    // still advance the error term.
    auto add = [&](long x, long y) {
        if (x >= 0 && x < vga::kWidth && y >= 0 && y < vga::kHeight)
            p.insert({static_cast<int>(x), static_cast<int>(y)});
    };
    // A vertical line needs no error term. A single point also ends up here, with one pass of the
    // loop.
    if (x1 == x2) {
        for (long y = std::min(y1, y2); y <= std::max(y1, y2); ++y) add(x1, y);
        return p;
    }
    // Tracing from left to right whichever end came first makes both directions give the same
    // pixels, even where a tie has to be broken.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    // For a horizontal line sy is -1, which does no harm: minor is 0, err stays negative and y
    // never steps.
    const long dx = x2 - x1, dy = std::labs(y2 - y1), sy = y2 > y1 ? 1 : -1;
    const bool yMajor = dy > dx;
    const long major = yMajor ? dy : dx, minor = yMajor ? dx : dy;
    // The error is kept doubled so that it stays a whole number. For (0, 0)-(4, 2) it starts at 2
    // * 2 - 4 = 0.
    long err = 2 * minor - major, x = x1, y = y1;
    // Both ends are included, so a line has major + 1 pixels.
    for (long i = 0; i <= major; ++i) {
        add(x, y);
        // Zero counts as a step, so ties go diagonally. From err = 0 the line (0, 0)-(4, 2) steps
        // to (1, 1) with err -4, then to (2, 1) with err 0, then to (3, 2).
        if (err >= 0) {
            if (yMajor)
                ++x;
            else
                y += sy;
            err += 2 * (minor - major);
        } else {
            err += 2 * minor;
        }
        // The longer axis advances on each pass; only the shorter one depends on the error.
        if (yMajor)
            y += sy;
        else
            ++x;
    }
    return p;
}

TEST(DrawLine, ExactPixelsInBothDirections) {
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    const Case cases[] = {
        {10, 10, 13, 12, {{10, 10}, {11, 11}, {12, 11}, {13, 12}}},
        {5, 5, 5, 5, {{5, 5}}},                                          // single point
        {0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},          // 45 degrees
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},          // ties step diagonally
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},  // steep
        {0, 5, 3, 3, {{0, 5}, {1, 4}, {2, 4}, {3, 3}}},                  // rising
        {15, 7, 18, 7, {{15, 7}, {16, 7}, {17, 7}, {18, 7}}},            // horizontal
        {3, 6, 3, 8, {{3, 6}, {3, 7}, {3, 8}}},                          // vertical
    };
    for (const Case& c : cases) {
        // Without a fixed direction of tracing, ties would differ: (0, 0)-(4, 2) walked from its
        // far end would take (3, 1) in place of (3, 2).
        for (bool reversed : {false, true}) {
            auto s = freshScreen();
            if (reversed)
                s->drawLine(c.x2, c.y2, c.x1, c.y1, 9);
            else
                s->drawLine(c.x1, c.y1, c.x2, c.y2, 9);
            EXPECT_EQ(pixelsOf(*s, 9), c.expected)
                << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")"
                << (reversed ? " reversed" : "");
        }
    }
}

// Lines that start or end far off the screen draw exactly the visible part
// of the full trace.
TEST(DrawLine, OffScreenEndsDrawTheVisiblePartOfTheFullTrace) {
    std::mt19937 rng(437);
    // The ends reach far beyond the 640 by 480 screen. A line that was cut first and then traced
    // afresh from the cut would lose the error built up outside and could be a pixel off. Some of
    // the lines miss the screen, and then both sets are empty.
    std::uniform_int_distribution<int> far(-3000, 3000);
    for (int i = 0; i < 300; ++i) {
        const int x1 = far(rng), y1 = far(rng), x2 = far(rng), y2 = far(rng);
        auto s = freshScreen();
        s->drawLine(x1, y1, x2, y2, 12);
        ASSERT_EQ(pixelsOf(*s, 12), referenceLine(x1, y1, x2, y2))
            << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    }
}

TEST(DrawLine, ExtremeCoordinatesAreTracedExactly) {
    // The expected sets are written out because referenceLine would need about four billion steps
    // for such lines.
    Points diagonal, row1, row100, column320;
    for (int i = 0; i < vga::kHeight; ++i) diagonal.insert({i, i});
    for (int x = 0; x < vga::kWidth; ++x) row1.insert({x, 1}), row100.insert({x, 100});
    for (int y = 0; y < vga::kHeight; ++y) column320.insert({320, y});
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    // The differences reach 2^32 - 1, too large for an int. In the second case the doubled error
    // starts at 2 - (2^32 - 1) and gains 2 per pixel. It first reaches zero or more at x = -1, so
    // x = 0 is the first pixel on row 1 and the whole visible part lies there.
    const Case cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, diagonal},  // 45 degrees through (0, 0)
        // dx = 2^32 - 1, dy = 1: the single minor step comes exactly at x = 0.
        {INT_MIN, 0, INT_MAX, 1, row1},
        {INT_MAX, 100, INT_MIN, 100, row100},
        {320, INT_MAX, 320, INT_MIN, column320},
        {INT_MIN, INT_MAX, INT_MIN, INT_MIN, {}},
        {INT_MAX, INT_MAX, INT_MAX - 7, INT_MAX - 3, {}},
    };
    for (const Case& c : cases) {
        auto s = freshScreen();
        s->drawLine(c.x1, c.y1, c.x2, c.y2, 6);
        EXPECT_EQ(pixelsOf(*s, 6), c.expected)
            << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    }
}

TEST(DrawGlyph, UnalignedCellChangesOnlyItsEightColumns) {
    for (int code : {int{'A'}, 0xC9, 0x01}) {
        auto s = freshScreen();
        // The ground uses only 4, 5 and 6, so it cannot be mistaken for the glyph's colours 14 and
        // 1.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) s->fillRect(x, y, x, y, (x + y) % 3 + 4);  // 4..6
        const auto before = kvtest::frameBytes(*s);
        // The same glyph at column 0 serves as the model: the pixel at (5, 4) of the shifted cell
        // must match (2, 4) here.
        auto ref = freshScreen();
        ref->drawGlyph(code, 0, 0, 14, 1);
        s->drawGlyph(code, 3, 0, 14, 1);
        for (int y = 0; y < vga::kHeight; ++y)
            for (int x = 0; x < vga::kWidth; ++x) {
                const int expected = (x >= 3 && x <= 10 && y < 16)
                                         ? ref->pixel(x - 3, y)
                                         : before[static_cast<std::size_t>(y) * vga::kWidth + x];
                ASSERT_EQ(s->pixel(x, y), expected) << "code " << code << " at " << x << "," << y;
            }
    }
}

TEST(DrawGlyph, BlankGlyphPaintsTheWholeCellInBackground) {
    auto s = freshScreen();
    // The ground of 7 must vanish inside the cell: clear bits of a glyph paint the background
    // colour and are not transparent.
    s->fillRect(0, 0, 40, 40, 7);
    s->drawGlyph(32 + 256, 8, 16, 14, 3);  // code AND 255 is the blank
    Points cell;
    for (int y = 16; y < 32; ++y)
        for (int x = 8; x < 16; ++x) cell.insert({x, y});
    EXPECT_EQ(pixelsOf(*s, 3), cell);
    EXPECT_TRUE(pixelsOf(*s, 14).empty());
}

// Every glyph, on a screen of random colours, under every plane mask and
// colour pair drawn as the mask of the planes writes one pixel at a time;
// the cells at even and at odd columns (a cell then starts in the middle of
// a byte of the frame buffer).
TEST(DrawGlyph, EachPixelTakesTheMaskedColourOfItsBit) {
    std::mt19937 rng(7);
    for (const int offset : {0, 1, 5})
        for (int mask = 0; mask < 16; ++mask) {
            // The random ground is drawn while all planes can still be written. With the mask set
            // first, the colours would not arrive whole.
            auto s = freshScreen();
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < vga::kWidth; ++x) {
                    const int c = static_cast<int>(rng() % 16);
                    s->fillRect(x, y, x, y, c);
                }
            const std::vector<std::uint8_t> before = kvtest::frameBytes(*s);
            s->setPlaneWriteMask(mask);
            const int fg = static_cast<int>(rng() % 16), bg = static_cast<int>(rng() % 16);
            // Eighty cells of eight columns span the full 640 pixels, with codes 100 to 179. At
            // offset 5 the last cell starts at column 637, so only three of its columns are
            // visible.
            for (int code = 0; code < 80; ++code)
                s->drawGlyph(code + 100, 8 * code + offset, 0, fg, bg);
            for (int code = 0; code < 80; ++code)
                for (int row = 0; row < 16; ++row)
                    for (int col = 0; col < 8; ++col) {
                        const int x = 8 * code + offset + col;
                        // Columns past the right edge have no pixel; their index would fall into
                        // the next row of the saved frame.
                        if (x >= vga::kWidth) continue;
                        // The font has 16 bytes per glyph, one per row, and the top bit is the
                        // leftmost column.
                        const bool set =
                            (vga::kBuiltinFont[(code + 100) * 16 + row] & (0x80 >> col)) != 0;
                        const int old = before[static_cast<std::size_t>(row * vga::kWidth + x)];
                        // Planes outside the mask keep their old bits, the others take the new
                        // colour. With mask 6, an old pixel of 9 and a new colour of 7 give 9 | 6
                        // = 15.
                        const int want = (old & ~mask & 15) | ((set ? fg : bg) & mask);
                        ASSERT_EQ(s->pixel(x, row), want)
                            << offset << " " << mask << " " << code << " " << row << "," << col;
                    }
        }
}

TEST(DrawGlyph, UsesTheInstalledFontAndItsHeight) {
    // 256 glyphs of 32 bytes each, so code 65 starts at byte 2080. Its even rows set only the
    // first and last columns (81h) and its odd rows are empty; a wrong row stride would break this
    // pattern.
    std::vector<std::uint8_t> table(256 * 32, 0);
    for (int row = 0; row < 32; ++row) table[65 * 32 + row] = row % 2 == 0 ? 0x81 : 0x00;
    auto s = freshScreen();
    s->installFont(table.data(), 32);
    s->drawGlyph(65, 100, 50, 2, 9);
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 8; ++col) {
            const bool set = row % 2 == 0 && (col == 0 || col == 7);
            ASSERT_EQ(s->pixel(100 + col, 50 + row), set ? 2 : 9) << row << "," << col;
        }
    EXPECT_EQ(s->pixel(100, 82), 0);  // the cell ends after 32 rows
    s->restoreBuiltinFont();
    // The height must come back along with the table, because it also determines where each glyph
    // starts.
    EXPECT_EQ(s->fontHeight(), 16);
    EXPECT_EQ(s->fontTable(), vga::kBuiltinFont);
}

TEST(FillRect, CoversExactlyItsRectangle) {
    struct Case {
        int x1, y1, x2, y2;
        Points expected;
    };
    // Both corners belong to the rectangle, in whichever order they come. Columns -5 to 1 leave 0
    // and 1; a rectangle wholly to one side must draw nothing, not a strip along the edge.
    const Case cases[] = {
        {20, 30, 20, 30, {{20, 30}}},                          // one pixel
        {10, 4, 13, 4, {{10, 4}, {11, 4}, {12, 4}, {13, 4}}},  // inside one byte column
        {13, 5, 10, 4, {{10, 4}, {11, 4}, {12, 4}, {13, 4}, {10, 5}, {11, 5}, {12, 5}, {13, 5}}},
        {-5, -3, 1, 0, {{0, 0}, {1, 0}}},  // partly off the screen
        {639, 479, 700, 900, {{639, 479}}},
        {640, 0, 900, 10, {}},  // wholly off the screen
        {0, -10, 10, -1, {}},
    };
    for (const Case& c : cases) {
        auto s = freshScreen();
        s->fillRect(c.x1, c.y1, c.x2, c.y2, 13);
        EXPECT_EQ(pixelsOf(*s, 13), c.expected)
            << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
    }
    auto s = freshScreen();
    // The width of this range does not fit in an int, so the corners have to be sorted and clipped
    // before a size is computed.
    s->fillRect(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 13);  // the whole int range, reversed
    EXPECT_EQ(pixelsOf(*s, 13).size(), static_cast<std::size_t>(vga::kWidth * vga::kHeight));
}

TEST(DrawGlyph, CellsAcrossTheEdgesDrawTheirVisiblePart) {
    // A full block: the pixels in colour 10 are the visible part of the cell.
    struct Case {
        int x, y;
        int visible;  // pixels expected in colour 10
    };
    // At (-4, -8) half the columns and half the rows remain, 4 * 8 pixels. At (0, -16) the cell
    // ends on row -1, just out of view. From INT_MAX - 3 the cell's last column or row is beyond
    // the int range and must not wrap round to a visible one.
    const Case cases[] = {
        {-4, -8, 4 * 8},     {636, 472, 4 * 8},   {-8, 0, 0},      {640, 0, 0},
        {0, 480, 0},         {0, -16, 0},         {INT_MIN, 0, 0}, {INT_MAX, INT_MAX, 0},
        {0, INT_MAX - 3, 0}, {INT_MAX - 3, 0, 0},
    };
    for (const Case& c : cases) {
        auto s = freshScreen();
        s->drawGlyph(0xDB, c.x, c.y, 10, 0);
        EXPECT_EQ(pixelsOf(*s, 10).size(), static_cast<std::size_t>(c.visible))
            << c.x << "," << c.y;
    }
    // The visible part of a cut cell is the same as that part of a whole one.
    auto s = freshScreen();
    auto whole = freshScreen();
    s->drawGlyph('g', -3, -5, 10, 0);
    whole->drawGlyph('g', 0, 0, 10, 0);
    // Three columns and five rows are cut off, which leaves 5 by 11 pixels; (0, 0) on the screen
    // must match (3, 5) of the whole cell.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 5; ++x) {
            ASSERT_EQ(s->pixel(x, y), whole->pixel(x + 3, y + 5)) << x << "," << y;
        }
}

TEST(PlaneWriteMask, Plane3OnlyTogglesBit3) {
    auto s = freshScreen();
    // Colours 0 to 7 all have bit 3 clear, so drawing 8 through plane 3 adds exactly 8 to each,
    // and drawing 0 takes it away again.
    for (int x = 0; x < 8; ++x) s->fillRect(x, 0, x, 0, x);
    s->setPlaneWriteMask(0x08);
    s->drawLine(0, 0, 7, 0, 8);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s->pixel(x, 0), x + 8);
    s->drawLine(0, 0, 7, 0, 0);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(s->pixel(x, 0), x);

    // A glyph sets bit 3 where its bits are set and clears it elsewhere.
    s->setPlaneWriteMask(0x0F);
    // Colours from both halves of the range, so the glyph finds bit 3 already set in some pixels
    // and clear in others.
    for (int y = 16; y < 32; ++y)
        for (int x = 8; x < 16; ++x) s->fillRect(x, y, x, y, (x * 3 + y) % 16);
    const auto before = kvtest::frameBytes(*s);
    s->setPlaneWriteMask(0x08);
    // Of the colours 14 and 0 only bit 3 may arrive; the other bits of 14 must not show.
    s->drawGlyph('K', 8, 16, 14, 0);
    for (int y = 16; y < 32; ++y)
        for (int x = 8; x < 16; ++x) {
            const bool set = (vga::kBuiltinFont['K' * 16 + y - 16] & (0x80 >> (x - 8))) != 0;
            const int old = before[static_cast<std::size_t>(y) * vga::kWidth + x];
            // An old pixel of 13 becomes 5 where the glyph's bit is clear and stays 13 where it is
            // set; the lower three bits never change.
            EXPECT_EQ(s->pixel(x, y), (old & 7) | (set ? 8 : 0)) << x << "," << y;
        }
    EXPECT_EQ(s->planeWriteMask(), 0x08);  // the primitives leave the mask alone
}

}  // namespace
