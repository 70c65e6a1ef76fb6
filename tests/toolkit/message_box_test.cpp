/*
 * Checks where a message box lands and that showing it leaves the screen as it was. The geometry
 * test compares computed columns and save rectangles with fixed numbers. The other test runs the
 * whole exchange with queued keys, looks at the one frame presented while the box was up, then
 * compares the final pixels with an untouched twin.
 */
#include "toolkit/message_box.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace {

using tktest::Bench;

TEST(MessageBox, Geometry) {
    struct Case {
        int length, col, x1, y1, x2, y2;
    };
    const Case cases[] = {
        {36, 22, 153, 221, 473, 248},  // 43 / 2 = 21.5 goes to the even 22
        {37, 21, 145, 221, 473, 248},
        {35, 22, 153, 221, 465, 248},  // 44 / 2
        {34, 22, 153, 221, 457, 248},  // 45 / 2 = 22.5 goes to 22
    };
    // Length 36 gives column 22, so the text starts at pixel 8 * 21 = 168; x1 is 168 - 15 = 153
    // and x2 is 168 + 288 + 17 = 473.
    for (const Case& c : cases) {
        EXPECT_EQ(toolkit::messageColumn(c.length), c.col) << c.length;
        const toolkit::SaveRect r = toolkit::messageSaveRect(c.length);
        EXPECT_EQ(std::vector<int>({r.x1, r.y1, r.x2, r.y2}),
                  std::vector<int>({c.x1, c.y1, c.x2, c.y2}))
            << c.length;
    }
    const toolkit::SaveRect q = toolkit::frameSaveRect(15, 22, 37, 1, 7);
    EXPECT_EQ(std::vector<int>({q.x1, q.y1, q.x2, q.y2}), std::vector<int>({161, 221, 466, 248}));
}

TEST(MessageBox, ShowsWaitsAndRestoresExactly) {
    Bench b, before;
    kvtest::fillPattern(*b.screen);
    kvtest::fillPattern(*before.screen);
    const std::string msg = vga::cp("  No hay ventanas gráficas abiertas.");
    ASSERT_EQ(msg.size(), 36u);
    b.feed({tktest::kEsc, "x"});
    toolkit::showMessage(b.ui, msg);

    EXPECT_EQ(b.ui.bells, 1);
    ASSERT_EQ(b.platform.keys.size(), 1u);  // only the one key was taken
    EXPECT_EQ(b.platform.keys.front(), "x");

    ASSERT_EQ(b.platform.frames.size(), 1u);
    const vga::Screen& shown = *b.platform.frames[0];
    EXPECT_TRUE(tktest::showsText(shown, 168, 224, msg, 14, 4));
    EXPECT_EQ(shown.pixel(159, 223), 12);
    // The right border is at 168 + 288 + 8 = 464; no shadow falls on that side, so 465 keeps the
    // pattern.
    EXPECT_EQ(shown.pixel(464, 240), 12);
    EXPECT_EQ(shown.pixel(465, 240), before.screen->pixel(465, 240));
    EXPECT_EQ(shown.pixel(153, 247), 1);  // shadow corner
    EXPECT_TRUE(
        tktest::showsText(shown, 0, 464, toolkit::fit(toolkit::standardPrompt(), 80), 1, 3));

    for (int y = 0; y < 464; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(b.screen->pixel(x, y), before.screen->pixel(x, y)) << x << "," << y;
    // The prompt row is not put back: it ends up blank in colour 3.
    for (int y = 464; y < 480; ++y)
        for (int x = 0; x < 640; ++x) ASSERT_EQ(b.screen->pixel(x, y), 3) << x << "," << y;
}

}  // namespace
