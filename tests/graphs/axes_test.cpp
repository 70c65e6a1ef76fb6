// Labels, ticks, zero lines and titles of the axes on the graph window's
// plot area (120, 85)-(580, 395) with the program's style. Positions were
// worked out by hand from the placement rules: x labels centred on their
// value at y 401 (4 pixels a character to the left), y labels ending 6
// pixels left of the plot, 8 pixels above their value.
#include "graphs/axes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"

namespace {

const graphs::PlotStyle kStyle{2, 6, 2, 7, 14, 14, 12, 6, 2, 1, 9, 9, 4, 4, 2};

struct Axes {
    std::unique_ptr<vga::Screen> s = kvtest::freshScreen();
    kvtest::QueuePlatform platform;
    toolkit::Ui ui{*s, platform};
    int right = 580;

    void draw(float xMin, float xMax, float yMin, float yMax, const std::string& xTitle = "x",
              const std::string& yTitle = "y") {
        graphs::drawAxes(ui, 120, 85, right, 395, xMin, yMin, xMax, yMax, xTitle, yTitle, kStyle);
    }
    bool label(int x, int y, const std::string& text) const {
        return kvtest::textAt(*s, x, y, text, 2, 7) && s->pixel(x - 1, y) != 7 &&
               s->pixel(x + 8 * static_cast<int>(text.size()), y) != 7;
    }
    bool title(int x, int y, const std::string& text) const {
        return kvtest::textAt(*s, x, y, text, 14, 7);
    }
    // A tick of 13 pixels up from the bottom edge at x, and nothing beside it.
    bool xTick(int x) const {
        for (int y = 383; y <= 394; ++y)
            if (s->pixel(x, y) != 2) return false;
        return s->pixel(x, 382) == 6 && s->pixel(x - 1, 390) == 6 && s->pixel(x + 1, 390) == 6;
    }
    bool yTick(int y) const {
        for (int x = 121; x <= 132; ++x)
            if (s->pixel(x, y) != 2) return false;
        return s->pixel(133, y) == 6 && s->pixel(125, y - 1) == 6 &&
               (y + 1 == 395 || s->pixel(125, y + 1) == 6);  // 395: the bottom edge
    }
};

TEST(DrawAxes, FrameBackgroundLabelsTicksAndTitles) {
    Axes a;
    a.draw(0, 1000, 0, 0.87f, "lambda(pm)", "R(1/s)");
    // outline and background
    EXPECT_EQ(a.s->pixel(120, 85), 2);
    EXPECT_EQ(a.s->pixel(580, 395), 2);
    EXPECT_EQ(a.s->pixel(350, 85), 2);
    EXPECT_EQ(a.s->pixel(350, 240), 6);
    EXPECT_EQ(a.s->pixel(579, 86), 6);
    // x: 0, 333.33, 666.67, 1000 at 0, 153.33, 306.67 and 460 pixels
    EXPECT_TRUE(a.label(116, 401, "0"));
    EXPECT_TRUE(a.label(249, 401, "333.33"));
    EXPECT_TRUE(a.label(403, 401, "666.67"));
    EXPECT_TRUE(a.label(564, 401, "1000"));
    EXPECT_TRUE(a.xTick(273));
    EXPECT_TRUE(a.xTick(427));
    // y: 0, .3, .6, .8 (rounded down at the top) 310 * (0.87 - v) / 0.87 below the top
    EXPECT_TRUE(a.label(106, 387, "0"));
    EXPECT_TRUE(a.label(98, 280, ".3"));
    EXPECT_TRUE(a.label(98, 173, ".6"));
    EXPECT_TRUE(a.label(98, 102, ".8"));
    EXPECT_TRUE(a.yTick(288));
    EXPECT_TRUE(a.yTick(181));
    EXPECT_TRUE(a.yTick(110));
    // x title centred between the end of "666.67" (451) and the start of
    // "1000" (564): 507.5 rounds to 508; y title between rows 173 and 102.
    EXPECT_TRUE(a.title(508 - 40, 412, "lambda(pm)"));
    EXPECT_TRUE(a.title(120 - 48 - 15, 138, "R(1/s)"));
    // no zero lines: both ranges start at 0
    EXPECT_EQ(a.s->pixel(350, 394), 6);
    EXPECT_EQ(a.s->pixel(122, 240), 6);
    EXPECT_EQ(a.ui.bells, 0);
}

TEST(DrawAxes, ExponentLabelAndHorizontalZeroLine) {
    Axes a;
    a.draw(0, 1000, -0.000123456f, 0.000876544f);
    // "-1.2E-4" at the rounded value -0.00012: 308.93 pixels below the top
    EXPECT_TRUE(a.label(120 - 56 - 6, 386, "-1.2E-4"));
    EXPECT_TRUE(a.yTick(394));
    // the value 0 is 38.27 pixels above the bottom: row 357, dashed from x 120
    std::string row;
    for (int x = 121; x <= 136; ++x) row += a.s->pixel(x, 357) == 2 ? '#' : '.';
    EXPECT_EQ(row, "###....####....#");
    EXPECT_EQ(a.s->pixel(120, 357), 2);
}

TEST(DrawAxes, VerticalZeroLineAcrossTheWholeHeight) {
    Axes a;
    a.draw(-5, 5, 0, 10);
    // x 0 at pixel 350, dashed upwards from the bottom edge
    std::string column;
    for (int y = 395; y >= 380; --y) column += a.s->pixel(350, y) == 2 ? '#' : '.';
    EXPECT_EQ(column, "####....####....");
    EXPECT_EQ(a.s->pixel(350, 85 + 3), 2);  // 310 = 19 * 16 + 6: pixel n = 307 is on
    EXPECT_EQ(a.s->pixel(349, 240), 6);
}

TEST(DrawAxes, NarrowRangeSkipsRoundedPositionsOutside) {
    Axes a;
    // Every x position rounds to 1.01 or 1, outside 1.001..1.004 by more than
    // 1 % of the range: no x label and no x tick at all.
    a.draw(1.001f, 1.004f, 0, 10, "x title");
    for (int x = 121; x <= 579; ++x) ASSERT_EQ(a.s->pixel(x, 390), 6) << x;
    for (int x = 0; x < 640; ++x) ASSERT_EQ(a.s->pixel(x, 405), 0) << x;
    // The title stands between the places of the last two positions:
    // (426.67 -> 427, 580) -> 503.5 -> 504, minus 4 * 7.
    EXPECT_TRUE(a.title(504 - 28, 412, "x title"));
    // the y axis is unaffected: 0, 3.33 -> 3.3, 6.67 -> 6.7, 10
    EXPECT_TRUE(a.label(106, 387, "0"));
    EXPECT_TRUE(a.label(90, 285, "3.3"));
    EXPECT_TRUE(a.label(90, 179, "6.7"));
    EXPECT_TRUE(a.label(98, 77, "10"));
}

// Inverted limits are drawn as they come: no rounded value lies "between"
// them, so every position is drawn by its closeness alone, mirrored.
TEST(DrawAxes, InvertedLimitsGiveMirroredLabels) {
    Axes a;
    a.draw(1000, 0, 0, 10);
    // 1000 at 0 pixels, 666.67 at 153.33, 333.33 at 306.67, 0 at 460
    EXPECT_TRUE(a.label(104, 401, "1000"));
    EXPECT_TRUE(a.label(249, 401, "666.67"));
    EXPECT_TRUE(a.label(403, 401, "333.33"));
    EXPECT_TRUE(a.label(576, 401, "0"));
    EXPECT_TRUE(a.xTick(273));
    EXPECT_TRUE(a.xTick(427));
}

TEST(DrawAxes, LongLabelAndTitleArePulledBack) {
    Axes a;
    a.right = 630;
    a.draw(0, 1000, 0, 10);
    // "1000" would start at 614 and end past 635: it ends at 635 instead
    EXPECT_TRUE(a.label(603, 401, "1000"));
    // 666.67 at 340 pixels: "666.67" from 436 to 484; the title centre is
    // (484 + 603) / 2 = 543.5 -> 544, and a title of 30 characters from
    // 544 - 120 would end past 639: it ends at 639 instead.
    Axes b;
    b.right = 630;
    const std::string title(30, 'T');
    b.draw(0, 1000, 0, 10, title);
    EXPECT_TRUE(b.title(639 - 240, 412, title));
}

TEST(DrawAxes, EmptyRangeBeepsAndDrawsNothing) {
    Axes a;
    a.draw(3, 3, 0, 10);
    a.draw(0, 10, 5, 5);
    EXPECT_EQ(a.ui.bells, 2);
    EXPECT_TRUE(kvtest::pixelsOf(*a.s, 0).size() == 640u * 480u);
}

}  // namespace
