// The read-out cross and the zoom rectangle on a patterned screen, with
// window limits of one unit a pixel (x 0..460 over pixels 120..580, y 0..310
// over rows 395..85) so that expected values can be read off the pixel
// positions. The expected overlay is drawn here with the screen's own line
// and text operations under the write mask 08h.
#include "graphs/cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "toolkit/text.h"

namespace {

const core::PlotFrame kFrame{};  // 120, 85, 580, 395

struct Overlay {
    std::unique_ptr<vga::Screen> s = kvtest::freshScreen();
    kvtest::QueuePlatform platform;
    toolkit::Ui ui{*s, platform};
    core::WindowLimits limits{0, 460, 0, 310};
    std::int16_t error = -1;

    Overlay() {
        // Graph colours only: 0..7 everywhere, changing from pixel to pixel.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) s->fillRect(x, y, x, y, (x + 3 * y) % 8);
    }
    void keys(std::initializer_list<const char*> ks) {
        for (const char* k : ks) platform.keys.push_back(key(k));
    }
    static std::string key(const std::string& k) {
        if (k == "right") return std::string("\0M", 2);       // 77
        if (k == "left") return std::string("\0K", 2);        // 75
        if (k == "up") return std::string("\0H", 2);          // 72
        if (k == "down") return std::string("\0P", 2);        // 80
        if (k == "pgup") return std::string("\0I", 2);        // 73
        if (k == "pgdn") return std::string("\0Q", 2);        // 81
        if (k == "ctrl-left") return std::string("\0s", 2);   // 115
        if (k == "ctrl-right") return std::string("\0t", 2);  // 116
        if (k == "enter") return "\r";
        if (k == "esc") return "\x1b";
        return k;
    }
    void repeat(const char* k, int n) {
        for (int i = 0; i < n; ++i) platform.keys.push_back(key(k));
    }
    void cursor() { graphs::graphCursor(ui, limits, kFrame, 8, error); }
    void rectangle() { graphs::adjustLimits(ui, limits, kFrame, 8, error); }
};

// The screen as it should be: the pattern with the cross at (x, y) and the
// read-out shown through bit 3.
std::unique_ptr<vga::Screen> withCross(int x, int y, const std::string& readout) {
    Overlay o;
    vga::Screen& s = *o.s;
    s.setPlaneWriteMask(0x08);
    toolkit::drawText(s, 128, 90, readout, 14, 0);
    s.drawLine(x, y - 8, x, y + 8, 8);
    s.drawLine(x - 14, y, x + 14, y, 8);
    s.setPlaneWriteMask(0x0F);
    return std::move(o.s);
}

TEST(GraphCursor, ReadOutRoundsUpTheValueUnderTheCross) {
    // The centre (350, 240) is half of each range: 71.0734 and 1234.5678.
    const core::WindowLimits w{0, 142.1468f, 0, 2469.1356f};
    EXPECT_EQ(graphs::cursorReadout(w, kFrame, 350, 240), "( 71.08 , 1234.57 )   ");
    // No decimals where the width has no room; a longer text is kept whole.
    const core::WindowLimits big{-1e9f, 1e9f, -310, 0};
    EXPECT_EQ(graphs::cursorReadout(big, kFrame, 120, 85), "( -1E+9 , 0 )         ");
    const core::WindowLimits wide{-123456.7f, 0, -7654321, 0};
    EXPECT_EQ(graphs::cursorReadout(wide, kFrame, 120, 395), "( -123456 , -7654321 ) ");
    // Limits near the ends of the single range, whose width does not fit a
    // single: the middle of -3E+38..3E+38 is 0, the bottom of 0..3.3E+38 is 0.
    const core::WindowLimits huge{-3e38f, 3e38f, 0, 3.3e38f};
    EXPECT_EQ(graphs::cursorReadout(huge, kFrame, 350, 395), "( 0 , 0 )" + std::string(13, ' '));
}

TEST(GraphCursor, StartsInTheMiddleAndLeavesCrossAndReadOut) {
    Overlay o;
    o.keys({"esc"});
    o.cursor();
    EXPECT_EQ(o.error, 0);
    EXPECT_EQ(o.s->planeWriteMask(), 0x0F);
    EXPECT_TRUE(kvtest::samePixels(*o.s, *withCross(350, 240, "( 230 , 155 )         ")));
}

TEST(GraphCursor, MovesByTheStepAndStopsAtTheEdge) {
    Overlay o;
    o.repeat("right", 100);  // 230 + 800 > 460: stops at x 580
    o.keys({"enter"});
    o.cursor();
    EXPECT_TRUE(kvtest::samePixels(*o.s, *withCross(580, 240, "( 460 , 155 )         ")));

    Overlay p;
    p.keys({"3", "right", "0", "x", "up", "9", "left", "left", "1", "down", "enter"});
    p.cursor();
    // right 3, up 3 (still 3: "0" and "x" change nothing), left 9 twice, down 1
    EXPECT_TRUE(kvtest::samePixels(*p.s, *withCross(335, 238, "( 215 , 157 )         ")));
}

TEST(GraphCursor, ReturnAlsoEndsAndOtherKeysAreIgnored) {
    Overlay o;
    o.keys({"pgup", "ctrl-left", "a", " ", "", "enter"});
    o.cursor();
    EXPECT_EQ(o.ui.bells, 0);
    EXPECT_TRUE(o.platform.keys.empty());
    EXPECT_TRUE(kvtest::samePixels(*o.s, *withCross(350, 240, "( 230 , 155 )         ")));
}

TEST(GraphCursor, EmptyWindowDrawsNothing) {
    Overlay o, untouched;
    o.limits = core::WindowLimits{0, 460, 7, 7};
    o.keys({"esc"});
    o.cursor();
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.platform.keys.size(), 1u);  // no key read
    EXPECT_TRUE(kvtest::samePixels(*o.s, *untouched.s));
}

TEST(GraphCursor, InvertedLimitsArePutInOrder) {
    Overlay o;
    o.limits = core::WindowLimits{460, 0, 310, 0};
    o.keys({"esc"});
    o.cursor();
    EXPECT_EQ(o.limits.xMin, 0);
    EXPECT_EQ(o.limits.xMax, 460);
    EXPECT_EQ(o.limits.yMin, 0);
    EXPECT_EQ(o.limits.yMax, 310);
}

// --- the zoom rectangle ----------------------------------------------------------

std::unique_ptr<vga::Screen> withRectangle(int l, int t, int r, int b) {
    Overlay o;
    vga::Screen& s = *o.s;
    s.setPlaneWriteMask(0x08);
    s.drawLine(l, t, r, t, 8);
    s.drawLine(l, b, r, b, 8);
    s.drawLine(l, t, l, b, 8);
    s.drawLine(r, t, r, b, 8);
    s.setPlaneWriteMask(0x0F);
    return std::move(o.s);
}

TEST(AdjustLimits, ReturnAtOnceZoomsToTheMiddleHalf) {
    Overlay o;
    o.keys({"enter"});
    o.rectangle();
    EXPECT_EQ(o.error, 0);
    // Edges 235, 465 and rows 162, 318 (162.5 and 317.5 to the even pixel).
    EXPECT_TRUE(kvtest::samePixels(*o.s, *withRectangle(235, 162, 465, 318)));
    EXPECT_FLOAT_EQ(o.limits.xMin, 115);
    EXPECT_FLOAT_EQ(o.limits.xMax, 345);
    EXPECT_FLOAT_EQ(o.limits.yMin, 77);
    EXPECT_FLOAT_EQ(o.limits.yMax, 233);
    EXPECT_EQ(o.s->planeWriteMask(), 0x0F);
}

TEST(AdjustLimits, ZoomIntoARangeWiderThanASingleHolds) {
    // Ranges of 6.24e38 and 3.3e38 (data at the ends of the single range):
    // the middle half is x -3.12e38 + 0.25 and 0.75 times 6.24e38, y 77/310
    // and 233/310 of 3.3e38, all finite.
    Overlay o;
    o.limits = core::WindowLimits{-3.12e38f, 3.12e38f, 0, 3.3e38f};
    o.keys({"enter"});
    o.rectangle();
    EXPECT_EQ(o.error, 0);
    EXPECT_FLOAT_EQ(o.limits.xMin, -1.56e38f);
    EXPECT_FLOAT_EQ(o.limits.xMax, 1.56e38f);
    EXPECT_FLOAT_EQ(o.limits.yMin, 8.196774e37f);
    EXPECT_FLOAT_EQ(o.limits.yMax, 2.480323e38f);
}

TEST(AdjustLimits, EachKeyMovesItsEdge) {
    struct Case {
        const char* key;
        int times;
        float xMin, xMax, yMin, yMax;  // = the edges, in units of a pixel
    };
    const Case cases[] = {
        {"right", 1, 123, 345, 77, 233},
        {"left", 1, 107, 345, 77, 233},
        {"ctrl-right", 1, 115, 353, 77, 233},
        {"ctrl-left", 1, 115, 337, 77, 233},
        {"down", 1, 115, 345, 77, 225},
        {"up", 1, 115, 345, 77, 241},
        {"pgdn", 1, 115, 345, 69, 233},
        {"pgup", 1, 115, 345, 85, 233},
        // bounded by the plot area
        {"left", 20, 0, 345, 77, 233},
        {"ctrl-right", 20, 115, 460, 77, 233},
        {"up", 20, 115, 345, 77, 310},
        {"pgdn", 20, 115, 345, 0, 233},
        // and by the opposite edge, step pixels away: top stops at row 310
        {"down", 30, 115, 345, 77, 85},
        {"right", 40, 337, 345, 77, 233},
        {"ctrl-left", 40, 115, 123, 77, 233},
        {"pgup", 30, 115, 345, 225, 233},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " x" + std::to_string(c.times));
        Overlay o;
        o.repeat(c.key, c.times);
        o.keys({"enter"});
        o.rectangle();
        EXPECT_EQ(o.error, 0);
        EXPECT_FLOAT_EQ(o.limits.xMin, c.xMin);
        EXPECT_FLOAT_EQ(o.limits.xMax, c.xMax);
        EXPECT_FLOAT_EQ(o.limits.yMin, c.yMin);
        EXPECT_FLOAT_EQ(o.limits.yMax, c.yMax);
        // Only the last outline is left on the screen.
        EXPECT_TRUE(kvtest::samePixels(
            *o.s, *withRectangle(static_cast<int>(c.xMin) + 120, 395 - static_cast<int>(c.yMax),
                                 static_cast<int>(c.xMax) + 120, 395 - static_cast<int>(c.yMin))));
    }
}

TEST(AdjustLimits, ShrinkingAnEdgeCloserThanTheStepPushesItOut) {
    Overlay o;
    o.keys({"1"});
    o.repeat("ctrl-left", 300);  // right edge down to 236, one pixel from the left
    o.keys({"8", "right", "enter"});
    o.rectangle();
    // left edge: min(235 + 8, 236 - 8) = 228
    EXPECT_FLOAT_EQ(o.limits.xMin, 108);
    EXPECT_FLOAT_EQ(o.limits.xMax, 116);
}

TEST(AdjustLimits, EscErasesTheRectangleAndKeepsTheLimits) {
    Overlay o, untouched;
    o.limits = core::WindowLimits{1, 2, 3, 4};
    o.keys({"right", "pgup", "5", "ctrl-left", "esc"});
    o.rectangle();
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.limits.xMin, 1);
    EXPECT_EQ(o.limits.xMax, 2);
    EXPECT_EQ(o.limits.yMin, 3);
    EXPECT_EQ(o.limits.yMax, 4);
    EXPECT_TRUE(kvtest::samePixels(*o.s, *untouched.s));
    EXPECT_EQ(o.s->planeWriteMask(), 0x0F);
}

TEST(AdjustLimits, EmptyWindowDrawsNothing) {
    Overlay o, untouched;
    o.limits = core::WindowLimits{3, 3, 0, 1};
    o.keys({"enter"});
    o.rectangle();
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.platform.keys.size(), 1u);
    EXPECT_TRUE(kvtest::samePixels(*o.s, *untouched.s));
}

}  // namespace
