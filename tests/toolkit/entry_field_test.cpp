/*
 * Feeds scripted keys to toolkit::editField and checks the text it leaves, the bells it rings and
 * the pixels it draws. The tests go through runField, which places the text cursor, queues the
 * keys on a Bench and returns the edited string. Bells and shown frames pile up in that Bench, so
 * a test reads them after the run, and one Bench can serve several edits in a row.
 */
#include "toolkit/entry_field.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "toolkit/text.h"

namespace {

using tktest::Bench;
using tktest::ext;
using tktest::kEsc;
using tktest::kLeft;
using tktest::kReturn;
using tktest::kRight;
using tktest::ord;

// The pixel checks below rely on these colours: text in 2 on 9, the cursor cell in 0 on 2.
const toolkit::EntryStyle kStyle{2, 0, 2, 9, 0, 0, 0, 0, 0, 0};
const std::string kIns = ext(82), kDel = ext(83), kBack = ord(8);

// Field at text row 17, column 28: character k at pixel (8 * (26 + k), 256).
constexpr int kRow = 17, kCol = 28, kY = 256;
// Cells and columns both count from 1, hence the 2 taken off: cell 1 lies in column 28, at pixel 8
// * 27 = 216.
int cellX(int k) {
    return 8 * (kCol + k - 2);
}

// The last key must be one that ends the edit, Return or Esc. The check for an empty queue catches
// an edit that stops before using up its keys.
std::string runField(Bench& b, const std::string& initial, int maxLen,
                     const std::vector<std::string>& keys) {
    b.screen->setTextCursor(kRow, kCol);
    b.feed(keys);
    std::string text = initial;
    toolkit::editField(b.ui, text, maxLen, kStyle);
    EXPECT_TRUE(b.platform.keys.empty());
    return text;
}

TEST(EditField, Editing) {
    struct Case {
        const char* what;
        std::string initial;
        int maxLen;
        std::vector<std::string> keys;
        std::string want;
        long bells;
    };
    // Five steps right take the cursor from cell 1 to cell 6, the last one of a 6-character field.
    const std::vector<std::string> right5(5, kRight);
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& tail) {
        a.insert(a.end(), tail.begin(), tail.end());
        return a;
    };
    // At the right end the two modes differ. Overwriting stays on the last cell, so in "ABC" x, y
    // and z replace each other there without a bell. Inserting x at cell 6 of "ABCDEF" pushes out
    // F and moves the cursor past the field, where y and z each ring; Left brings it back to cell
    // 6.
    const Case cases[] = {
        {"return at once", "12345", 12, {kReturn}, "12345", 0},
        {"overwrite keeps the rest", "ABCDE", 12, {"w", "x", "y", "z", kReturn}, "wxyzE", 0},
        {"cursor ends on 5", "ABCDE", 12, {"w", "x", "y", "z", "Q", kReturn}, "wxyzQ", 0},
        {"last cell overwritten", "ABC", 3, {kRight, kRight, "x", "y", "z", kReturn}, "ABz", 0},
        {"right stops at maxLen", "ABC", 3, {kRight, kRight, kRight, "x", kReturn}, "ABx", 0},
        {"insert pushes out", "ABCDEF", 6, {kIns, "x", kReturn}, "xABCDE", 0},
        {"insert past the field rings", "ABCDEF", 6,
         with(with({kIns}, right5), {"x", "y", "z", kReturn}), "ABCDEx", 2},
        {"left brings the cursor back", "ABCDEF", 6,
         with(with({kIns}, right5), {"x", "y", kLeft, "z", kReturn}), "ABCDEz", 1},
        {"insert toggles back", "ABC", 5, {kIns, "x", kIns, "y", kReturn}, "xyBC", 0},
        {"backspace past the field",
         "ABC",
         3,
         {kIns, kRight, kRight, "x", kBack, kReturn},
         "AB",
         0},
        {"delete past the field", "ABC", 3, {kIns, kRight, kRight, "x", kDel, kReturn}, "ABx", 0},
        {"left and backspace at 1", "ABC", 5, {kBack, kLeft, "x", kReturn}, "xBC", 0},
        {"delete on Y", "XYZ", 5, {kRight, kDel, "q", kReturn}, "Xq", 0},
        {"backspace on Z", "XYZ", 5, {kRight, kRight, kBack, "q", kReturn}, "Xq", 0},
        {"esc loses the text", "ABC", 5, {"x", "y", kEsc}, "\x1b", 0},
        {"esc at once", "ABC", 5, {kEsc}, "\x1b", 0},
        {"control keys ring", "AB", 5, {ord(9), ord(1), ord(26), kReturn}, "AB", 3},
        {"other extended keys silent",
         "AB",
         5,
         {ext(73), ext(71), ext(59), ext(115), kReturn},
         "AB",
         0},
        {"all blank", "    ", 5, {kReturn}, "", 0},
        {"typed blanks trimmed", "", 5, {"a", " ", " ", kReturn}, "a", 0},
        {"leading blanks kept", "  A  ", 6, {kReturn}, "  A", 0},
        {"cut to maxLen", "ABCDEFGH", 4, {kReturn}, "ABCD", 0},
        {"code page letters", "", 4, {ord(0x82), ord(0xa4), ord(28), kReturn}, "\x82\xa4\x1c", 0},
    };
    for (const Case& c : cases) {
        // A new Bench for each case starts the bell count at zero.
        Bench b;
        EXPECT_EQ(runField(b, c.initial, c.maxLen, c.keys), c.want) << c.what;
        EXPECT_EQ(b.ui.bells, c.bells) << c.what;
    }
}

TEST(EditField, Appearance) {
    Bench b;
    // A frame is shown before each key is read, so frames[n] holds the field after n keys.
    EXPECT_EQ(runField(b, "ABCDE", 12, {kRight, "x", kReturn}), "AxCDE");
    // Before the first key: the text padded to 12, the cursor on the first cell.
    const vga::Screen& first = *b.platform.frames.front();
    EXPECT_TRUE(tktest::showsText(first, cellX(1), kY, "A", 0, 2));
    // Four letters and seven blanks fill cells 2 to 12.
    EXPECT_TRUE(tktest::showsText(first, cellX(2), kY, "BCDE       ", 2, 9));
    EXPECT_EQ(first.pixel(cellX(13), kY), 0);  // nothing beyond the field
    // Before the third key: the cursor on cell 3.
    const vga::Screen& third = *b.platform.frames[2];
    EXPECT_TRUE(tktest::showsText(third, cellX(1), kY, "Ax", 2, 9));
    EXPECT_TRUE(tktest::showsText(third, cellX(3), kY, "C", 0, 2));
    // After Return: all in text colours.
    EXPECT_TRUE(tktest::showsText(*b.screen, cellX(1), kY, toolkit::fit("AxCDE", 12), 2, 9));

    Bench esc;
    // After Esc the field keeps its last appearance, cursor included.
    EXPECT_EQ(runField(esc, "ABCD", 5, {kRight, kRight, kBack, kEsc}), "\x1b");
    EXPECT_TRUE(tktest::showsText(*esc.screen, cellX(1), kY, "A", 2, 9));
    EXPECT_TRUE(tktest::showsText(*esc.screen, cellX(2), kY, "C", 0, 2));
    EXPECT_TRUE(tktest::showsText(*esc.screen, cellX(3), kY, "D  ", 2, 9));
}

TEST(EditField, EachCallStartsInOverwriteModeAtCellOne) {
    Bench b;
    // Leaves the first edit in insert mode on cell 2; had either carried over, the second would
    // not give "xBC".
    EXPECT_EQ(runField(b, "ABC", 5, {kIns, kRight, kReturn}), "ABC");
    EXPECT_EQ(runField(b, "ABC", 5, {"x", kReturn}), "xBC");
}

}  // namespace
