// The two converted fonts, the code page 437 conversions, and reading the
// screen back as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vga/builtin_font.h"
#include "vga/cp437.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

// The rows of a glyph (one byte each) that are fully set, as runs of
// consecutive rows: a double horizontal line gives two runs.
int fullRowRuns(const std::uint8_t* rows, int height) {
    int runs = 0;
    for (int i = 0; i < height; ++i)
        if (rows[i] == 0xFF && (i == 0 || rows[i - 1] != 0xFF)) ++runs;
    return runs;
}

// Runs of set pixels in one glyph row: a double vertical line crosses a row
// as two runs.
int bitRuns(std::uint8_t row) {
    int runs = 0;
    for (int b = 7; b >= 0; --b)
        if ((row >> b & 1) != 0 && (b == 7 || (row >> (b + 1) & 1) == 0)) ++runs;
    return runs;
}

bool anySet(const std::uint8_t* p, int n) {
    for (int i = 0; i < n; ++i)
        if (p[i] != 0) return true;
    return false;
}

TEST(BuiltinFont, EveryCodeHasAShapeAndBoxCharactersAreDoubleLined) {
    EXPECT_FALSE(anySet(vga::kBuiltinFont, 16)) << "code 0 is blank";
    for (int c = 1; c < 256; ++c) {
        const bool blank = c == 32 || c == 255;
        EXPECT_EQ(anySet(vga::kBuiltinFont + c * 16, 16), !blank) << "code " << c;
    }
    const std::uint8_t* cd = vga::kBuiltinFont + 0xCD * 16;  // ═
    EXPECT_EQ(fullRowRuns(cd, 16), 2);
    const std::uint8_t* c9 = vga::kBuiltinFont + 0xC9 * 16;  // ╔: two strokes down at the bottom
    EXPECT_EQ(bitRuns(c9[15]), 2);
    const std::uint8_t* c4 = vga::kBuiltinFont + 0xC4 * 16;  // ─ is single
    EXPECT_EQ(fullRowRuns(c4, 16), 1);
}

TEST(LargeFont, MemoryImageOfTheTitleFont) {
    std::ifstream in(KV_BINARY_DIR "/f1s16x32.bin", std::ios::binary);
    ASSERT_TRUE(in) << "f1s16x32.bin is built with the title_font target";
    const std::vector<std::uint8_t> f{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(f.size(), 7u + 16384u);
    EXPECT_EQ(std::vector<std::uint8_t>(f.begin(), f.begin() + 7),
              (std::vector<std::uint8_t>{0xFD, 0, 0, 0, 0, 0x00, 0x40}));
    const std::uint8_t* glyphs = f.data() + 7;  // glyph g at 32 * g
    EXPECT_FALSE(anySet(glyphs, 64)) << "code 0 is blank";
    for (int c = 1; c < 256; ++c) {
        const bool blank = c == 32 || c == 255;
        EXPECT_EQ(anySet(glyphs + 64 * c, 64), !blank) << "code " << c;
    }
    // ═ runs through both halves as two lines; ║ has its two strokes in the
    // left half and the right half of the cell.
    EXPECT_EQ(fullRowRuns(glyphs + 64 * 0xCD, 32), 2);
    EXPECT_EQ(fullRowRuns(glyphs + 64 * 0xCD + 32, 32), 2);
    EXPECT_EQ(bitRuns(glyphs[64 * 0xBA + 16]) + bitRuns(glyphs[64 * 0xBA + 32 + 16]), 2);
    // 'I' sits in the middle of the 16 columns: both halves have pixels.
    EXPECT_TRUE(anySet(glyphs + 64 * 'I', 32) && anySet(glyphs + 64 * 'I' + 32, 32));
}

TEST(Cp437, TableAndAliases) {
    for (int b = 0; b < 256; ++b) {
        const char32_t u = vga::cp437ToUnicode(static_cast<std::uint8_t>(b));
        EXPECT_EQ(vga::unicodeToCp437(u), b) << "byte " << b;
    }
    const std::map<char32_t, int> samples = {
        {U'A', 0x41}, {U'~', 0x7E}, {U'☺', 0x01}, {U'►', 0x10},      {U'◄', 0x11}, {U'▼', 0x1F},
        {U'⌂', 0x7F}, {U'á', 0xA0}, {U'í', 0xA1}, {U'ó', 0xA2},      {U'ú', 0xA3}, {U'ñ', 0xA4},
        {U'Ñ', 0xA5}, {U'ª', 0xA6}, {U'º', 0xA7}, {U'¿', 0xA8},      {U'¡', 0xAD}, {U'µ', 0xE6},
        {U'╔', 0xC9}, {U'═', 0xCD}, {U'█', 0xDB}, {U'\u00A0', 0xFF}, {U'▶', 0x10}, {U'◀', 0x11},
        {U'μ', 0xE6}, {U'β', 0xE1}, {U'∅', 0xED}, {U'φ', 0xED},
    };
    for (auto [u, b] : samples) EXPECT_EQ(vga::unicodeToCp437(u), b) << "U+" << std::hex << +u;
    EXPECT_FALSE(vga::unicodeToCp437(U'€').has_value());
    EXPECT_FALSE(vga::unicodeToCp437(0x110000).has_value());
}

TEST(Cp437, TextConversionBothWays) {
    const std::string utf8 = "¿Salir del programa? (S/N) µ Ñ ═";
    const std::string bytes = vga::cp(utf8);
    EXPECT_EQ(bytes, "\xA8Salir del programa? (S/N) \xE6 \xA5 \xCD");
    EXPECT_EQ(vga::toUtf8(bytes), utf8);
    EXPECT_EQ(vga::cp("a€b\xFFz"), "a?b?z");  // missing and malformed characters
    EXPECT_EQ(vga::cp(""), "");
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(vga::cp(vga::toUtf8(all)), all);
}

TEST(Utf8, DecodesValidAndRejectsMalformedSequences) {
    struct Case {
        std::string text;
        char32_t first;
        std::size_t consumed;
    };
    const Case cases[] = {
        {"A", U'A', 1},
        {"\xC3\xB1", U'ñ', 2},
        {"\xE2\x95\x90", U'═', 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80x", 0xFFFD, 1},             // stray continuation byte
        {"\xC3", 0xFFFD, 1},              // cut short
        {"\xE2\x95", 0xFFFD, 1},          // cut short
        {"\xC3(", 0xFFFD, 1},             // bad continuation
        {"\xC0\xAF", 0xFFFD, 1},          // overlong
        {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
        {"\xF4\x90\x80\x80", 0xFFFD, 1},  // past U+10FFFF
        {"\xFF", 0xFFFD, 1},
    };
    for (const Case& c : cases) {
        std::size_t pos = 0;
        EXPECT_EQ(vga::decodeUtf8(c.text, pos), c.first) << c.text;
        EXPECT_EQ(pos, c.consumed) << c.text;
    }
    for (char32_t u : {char32_t{0}, U'~', U'ñ', U'═', char32_t{0x1F600}, char32_t{0x10FFFF}}) {
        std::string s;
        vga::appendUtf8(s, u);
        std::size_t pos = 0;
        EXPECT_EQ(vga::decodeUtf8(s, pos), u);
        EXPECT_EQ(pos, s.size());
    }
}

// Codes that read back as another code because their glyphs are the same
// shape in swapped colours: in this font ◘ (08h) is the complement of • (07h),
// ◙ (0Ah) of ○ (09h) and ▐ (DEh) of ▌ (DDh), and the full block (DBh) drawn in
// two colours is a cell of one colour, read as a blank. The lower code wins.
const std::map<int, int> kTwins = {{0x08, 0x07}, {0x0A, 0x09}, {0xDE, 0xDD}, {0xDB, 0x20}};

TEST(ScreenText, EveryCodeReadsBack) {
    auto s = std::make_unique<vga::Screen>();
    s->enterGraphicsMode();
    for (int code = 1; code <= 254; ++code) {
        const int row = 1 + code / 80, column = 1 + code % 80;
        const int fg = code % 16,
                  bg = (code * 7 + 3) % 16 == fg ? (fg + 1) % 16 : (code * 7 + 3) % 16;
        s->drawGlyph(code, 8 * (column - 1), 16 * (row - 1), fg, bg);
    }
    for (int code = 1; code <= 254; ++code) {
        const int expected = kTwins.count(code) != 0 ? kTwins.at(code) : code;
        EXPECT_EQ(vga::decodeCell(*s, 1 + code / 80, 1 + code % 80), expected) << "code " << code;
    }
    EXPECT_EQ(vga::decodeCell(*s, 0, 1), -1);
    EXPECT_EQ(vga::decodeCell(*s, 1, 81), -1);
}

TEST(ScreenText, RowsAndWholeScreen) {
    auto s = std::make_unique<vga::Screen>();
    s->enterGraphicsMode();
    const std::string text = vga::cp(" ¿Salir del programa? (S/N) ╔═╗");
    for (std::size_t i = 0; i < text.size(); ++i)
        s->drawGlyph(static_cast<std::uint8_t>(text[i]), 8 * static_cast<int>(i) + 8, 16 * 14, 14,
                     4);
    s->fillRect(8 * 79, 16 * 29, 8 * 79 + 3, 16 * 29 + 15, 5);  // three colours in one cell
    s->fillRect(8 * 79, 16 * 29, 8 * 79, 16 * 29, 6);

    const std::string row15 = vga::rowText(*s, 15);
    EXPECT_EQ(row15, "  ¿Salir del programa? (S/N) ╔═╗" + std::string(80 - 1 - text.size(), ' '));
    EXPECT_EQ(vga::rowText(*s, 30), std::string(79, ' ') + "▌");  // the left half set
    EXPECT_EQ(vga::rowText(*s, 31), "");

    const std::string all = vga::screenText(*s);
    std::string expected;
    for (int r = 1; r <= 30; ++r) expected += vga::rowText(*s, r) + "\n";
    EXPECT_EQ(all, expected);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 30);
}

// Cells drawn as pixels rather than glyphs read as the code page's
// box-drawing, block and shade characters. The lines lie on the last pixel
// row and column of their cells, as the frames of the toolkit do, where no
// glyph has them.
TEST(ScreenText, FramesBlocksAndShadesAsTheirCharacters) {
    auto s = std::make_unique<vga::Screen>();
    s->enterGraphicsMode();
    s->fillRect(0, 0, vga::kWidth - 1, vga::kHeight - 1, 1);
    // A frame from column 11 to 21 and row 6 to 10, crossed in column 16
    // and row 8.
    s->box(8 * 10 + 7, 16 * 5 + 15, 8 * 20 + 7, 16 * 9 + 15, 11);
    s->drawLine(8 * 15 + 7, 16 * 5 + 15, 8 * 15 + 7, 16 * 9 + 15, 11);
    s->drawLine(8 * 10 + 7, 16 * 7 + 15, 8 * 20 + 7, 16 * 7 + 15, 11);
    const char* const frame[] = {
        "┌────┬────┐", "│    │    │", "├────┼────┤", "│    │    │", "└────┴────┘",
    };
    for (int r = 6; r <= 10; ++r) {
        const std::string row = vga::rowText(*s, r);
        std::size_t at = 0;
        std::string cells;
        for (int k = 1; k <= 21; ++k) {
            const std::size_t from = at;
            vga::decodeUtf8(row, at);
            if (k >= 11) cells += row.substr(from, at - from);
        }
        EXPECT_EQ(cells, frame[r - 6]) << "row " << r;
    }

    // Areas of other colours than the cell's commonest: half blocks; a few
    // points: a shade.
    struct Case {
        int x1, y1, x2, y2;  // the area in colour 5 (its first pixel in 6) on 0
        char32_t expected;
    };
    const Case cases[] = {
        {0, 0, 7, 7, U'▀'},  {0, 8, 7, 15, U'▄'}, {0, 0, 3, 15, U'▌'},
        {4, 0, 7, 15, U'▐'}, {1, 1, 2, 2, U'░'},
    };
    int column = 40;
    for (const Case& c : cases) {
        const int x0 = 8 * (column - 1), y0 = 16 * 19;
        s->fillRect(x0, y0, x0 + 7, y0 + 15, 0);
        s->fillRect(x0 + c.x1, y0 + c.y1, x0 + c.x2, y0 + c.y2, 5);
        s->fillRect(x0 + c.x1, y0 + c.y1, x0 + c.x1, y0 + c.y1, 6);  // three colours: no glyph
        const int code = vga::graphicCell(*s, 20, column);
        ASSERT_GE(code, 0);
        EXPECT_EQ(vga::cp437ToUnicode(static_cast<std::uint8_t>(code)), c.expected)
            << "column " << column;
        EXPECT_EQ(vga::decodeCell(*s, 20, column), -1);
        column += 2;
    }
    EXPECT_EQ(vga::graphicCell(*s, 20, 39), 32);  // one colour
    EXPECT_EQ(vga::graphicCell(*s, 31, 1), -1);
    EXPECT_EQ(vga::screenText(*s).find("\xEF\xBF\xBD"), std::string::npos);
}

}  // namespace
