/*
 * Checks text and frame drawing pixel by pixel, and the string helpers by value. The drawing tests
 * work on a bench screen and compare it with a second bench, with glyph bytes, with fixed corners
 * or with the separate rule in expectedFramePixel. Several of them look at an area larger than the
 * drawing, which also catches pixels written outside it.
 */
#include "toolkit/text.h"

#include <gtest/gtest.h>

#include <vector>

#include "fake_platform.h"
#include "vga/cp437.h"

namespace {

using kvtest::samePixels;
using tktest::Bench;
using toolkit::drawFrame;

TEST(DrawText, EmptyTextChangesNothing) {
    Bench b, ref;
    kvtest::fillPattern(*b.screen);
    kvtest::fillPattern(*ref.screen);
    toolkit::drawText(*b.screen, 100, 100, "", 14, 4);
    EXPECT_TRUE(samePixels(*b.screen, *ref.screen));
}

TEST(DrawText, UnalignedEqualsAlignedShiftedByFour) {
    Bench at4, at0;
    const std::string text = vga::cp("Año 9 ¿µ?");
    // After the conversion one byte is one 8-pixel cell: 9 characters give w = 72, so the shifted
    // text covers columns 4 to 75 and the loop looks on to column 87.
    const int w = 8 * static_cast<int>(text.size());
    at4.screen->fillRect(0, 0, 639, 31, 7);
    at0.screen->fillRect(0, 0, 639, 31, 7);
    toolkit::drawText(*at4.screen, 4, 8, text, 14, 1);
    toolkit::drawText(*at0.screen, 0, 8, text, 14, 1);
    EXPECT_TRUE(tktest::showsText(*at0.screen, 0, 8, text, 14, 1));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < w + 16; ++x) {
            const int expected = x < 4 || x >= w + 4 ? 7 : at0.screen->pixel(x - 4, y);
            ASSERT_EQ(at4.screen->pixel(x, y), expected) << x << "," << y;
        }
}

TEST(DrawLargeText, BothHalvesFromTheImageAndBuiltinFontBack) {
    // 256 codes, two 8-pixel halves each, 32 one-byte rows per half: 256 * 2 * 32 = 16384.
    std::vector<std::uint8_t> image(16384);
    std::uint32_t seed = 12345;
    for (auto& byte : image) {
        // The unsigned product wraps around, so the bytes vary but are the same on each run; a
        // mixed-up half, row or code then shows as wrong pixels.
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    // 22 characters, codes below and above 128.
    std::string text = "Kelvano \x7f";
    // Appending one char at a time keeps code 0 inside the string instead of ending it there.
    for (int c : {0x80, 0x81, 0xa4, 0xb0, 0xdb, 0xe6, 0xfe, 0xff, 0x00, 0x01, 0x40, 0x7e, 0x20})
        text += static_cast<char>(c);
    ASSERT_EQ(text.size(), 22u);

    Bench b;
    const std::uint8_t* builtin = b.screen->fontTable();
    // The call moves x past the text: 22 characters of 16 pixels are 352. Starting at 12 also puts
    // the glyphs off the 8-pixel grid.
    int x = 12;
    toolkit::drawLargeText(*b.screen, x, 100, text, 14, 5, image.data());
    EXPECT_EQ(x, 12 + 352);
    // The font table and height must be those from before the call, or ordinary text drawn next
    // would take its shapes from the wrong glyphs.
    EXPECT_EQ(b.screen->fontTable(), builtin);
    EXPECT_EQ(b.screen->fontHeight(), 16);

    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, a signed char would turn code 0xff into -1 and the image index would
        // go negative.
        const int c = static_cast<unsigned char>(text[i]);
        for (int half = 0; half < 2; ++half) {
            const int g = 2 * c + half;  // glyph g is at byte 32 * g of the image
            for (int r = 0; r < 32; ++r)
                for (int bit = 0; bit < 8; ++bit) {
                    // Bit 7 is the leftmost pixel. For 'K', code 75, the halves are glyphs 150 and
                    // 151, at bytes 4800 and 4832.
                    const bool on = (image[32 * g + r] >> (7 - bit)) & 1;
                    const int px = 12 + 16 * static_cast<int>(i) + 8 * half + bit;
                    ASSERT_EQ(b.screen->pixel(px, 100 + r), on ? 14 : 5)
                        << "char " << c << " half " << half << " row " << r;
                }
        }
    }
    toolkit::drawText(*b.screen, 0, 200, "Ab", 2, 0);
    EXPECT_TRUE(tktest::showsText(*b.screen, 0, 200, "Ab", 2, 0));
}

// What a frame of each style leaves on a background of colour 7.
int expectedFramePixel(int x, int y, int style, int x1, int y1, int x2, int y2, int d) {
    const int fill = 4, border = 12, shadow = 1, background = 7;
    // Both erasing styles paint the border in the fill colour too; style 0 also covers the shadow
    // area, while -2 leaves it alone.
    const bool erase = style == 0 || style == -2;
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
        const bool edge = x == x1 || x == x2 || y == y1 || y == y2;
        return erase ? fill : edge ? border : fill;
    }
    if (style == 1 || style == 0) {
        // With x1 = 151, y2 = 192 and d = 5 the left strip is columns 147 to 150, and the strip
        // below is columns 147 to 275 on rows 193 to 197: d - 1 wide, d high.
        const bool left = x >= x1 - d + 1 && x <= x1 - 1 && y >= y1 + d && y <= y2;
        const bool below = x >= x1 - d + 1 && x <= x2 - d && y >= y2 + 1 && y <= y2 + d;
        if (left || below) return style == 0 ? fill : shadow;
    }
    return background;
}

TEST(DrawFrame, PixelsOfEveryStyle) {
    struct Case {
        int style, depth;
    };
    const Case cases[] = {{1, 5}, {1, 7}, {2, 5}, {0, 5}, {-2, 5}};
    // Row 10, column 20, 15 x 3 cells: corners (151, 143)-(280, 192).
    const int x1 = 151, y1 = 143, x2 = 280, y2 = 192;
    for (const Case& c : cases) {
        Bench b;
        b.screen->fillRect(0, 0, 639, 479, 7);
        // The corners follow from the cells: 8 * 19 - 1 = 151 and 16 * 9 - 1 = 143, then 8 * 34 +
        // 8 = 280 and 16 * 12 = 192.
        drawFrame(*b.screen, 10, 20, 15, 3, 4, 12, 1, c.depth, c.style);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(b.screen->pixel(x, y),
                          expectedFramePixel(x, y, c.style, x1, y1, x2, y2, c.depth))
                    << "style " << c.style << " depth " << c.depth << " at " << x << "," << y;
    }
}

TEST(DrawFrame, EraseAfterShadowedBoxLeavesNoTrace) {
    Bench b, ref;
    b.screen->fillRect(0, 0, 639, 479, 3);
    ref.screen->fillRect(0, 0, 639, 479, 3);
    drawFrame(*b.screen, 17, 27, 13, 1, 9, 11, 1, 4, 1);
    // Erasing needs the same cells and depth as the box, and the background colour, here 3, as
    // fill; a smaller depth would leave part of the shadow.
    drawFrame(*b.screen, 17, 27, 13, 1, 3, 11, 1, 4, 0);
    EXPECT_TRUE(samePixels(*b.screen, *ref.screen));
}

TEST(DrawLabelBox, ExitQuestionGeometry) {
    Bench b;
    b.screen->fillRect(0, 0, 639, 479, 0);
    const std::string q = vga::cp(" ¿Salir del programa? (S/N)....... ");
    toolkit::drawLabelBox(*b.screen, q, 15, 23, 4, 12, 1, 14, 7);
    // The bounds start inside out, so a missing border gives 640, 480, -1, -1 and fails. Only the
    // border uses colour 12 here.
    int minX = 640, minY = 480, maxX = -1, maxY = -1;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (b.screen->pixel(x, y) == 12) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    EXPECT_EQ(std::vector<int>({minX, minY, maxX, maxY}), std::vector<int>({167, 223, 464, 240}));
    EXPECT_TRUE(tktest::showsText(*b.screen, 176, 224, q, 14, 4));
    // Column 175 is the last of the 8 fill columns between the border at 167 and the text at 176.
    for (int y = 224; y < 240; ++y) EXPECT_EQ(b.screen->pixel(175, y), 4);
}

TEST(TextHelpers, FitTrimAndHelpLine) {
    EXPECT_EQ(toolkit::fit("abc", 5), "abc  ");
    EXPECT_EQ(toolkit::fit("abcdef", 4), "abcd");
    EXPECT_EQ(toolkit::rtrim("  a b  "), "  a b");
    EXPECT_EQ(toolkit::rtrim("   "), "");
    Bench b;
    toolkit::drawHelpLine(*b.screen, "Ayuda", 1, 3);
    EXPECT_TRUE(tktest::showsText(*b.screen, 0, 464, toolkit::fit("Ayuda", 80), 1, 3));
}

// The expected names were cut by hand: the end keeps half of the room (at
// most 16), the start the rest but one for the "~".
TEST(CutName, KeepsStartAndEndAroundATilde) {
    struct Case {
        const char* name;
        std::size_t width;
        const char* shown;
    };
    // Width 20 leaves 19 characters beside the "~": 9 for the end and 10 for the start. A name
    // that just fits stays whole, and width 1 has no room for a mark.
    const Case cases[] = {
        {"MO35KV.DAT", 10, "MO35KV.DAT"},
        {"MO35KV.DAT", 9, "MO35~.DAT"},
        {"mo-nacl-30kv-cu-filter-2series.xry", 30, "mo-nacl-30kv-cu~er-2series.xry"},
        {"mo-nacl-30kv-44series-fixed-angle.xry", 20, "mo-nacl-30~angle.xry"},
        {"abc", 1, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toolkit::cutName(c.name, c.width), c.shown);
        EXPECT_LE(toolkit::cutName(c.name, c.width).size(), c.width);
    }
}

}  // namespace
