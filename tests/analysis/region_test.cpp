// Choosing a stretch of the work list: how far each end can move, what a
// move draws, and the dialogue around it (prompt, waits, texts).
#include "analysis/region.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/state.h"
#include "graphs/plot.h"
#include "platform/platform.h"
#include "tests/support/harness.h"
#include "toolkit/text.h"

namespace {

using kvtest::contains;

// Five points at x = 0, 100, ..., 400 and y = 100 on limits that map one
// unit onto one pixel: point i sits at pixel (20 + 100 i, 295).
struct Direct : kvtest::Direct {
    explicit Direct(const std::string& keys, int points = 5) : kvtest::Direct(keys) {
        st->limits = core::WindowLimits{0, 460, 0, 310};
        st->config.markerSize = 1;
        work.count = points;
        for (int i = 1; i <= points; ++i) {
            work.x[i] = static_cast<float>(100 * (i - 1));
            work.y[i] = 100;
        }
        screen->fillRect(120, 85, 580, 395, 6);
    }
    bool select(int& a, int& b, std::string& key) {
        try {
            analysis::selectRegion(*ui, *st, work, 4, key, a, b);
            return true;
        } catch (const platform::ProgramEnd&) {
            return false;
        }
    }
    analysis::PointList work;
    // The curve as the graph window leaves it: filled circles, then the line.
    void drawCurve(int colour) {
        core::WindowLimits& w = st->limits;
        std::int16_t error = 0;
        for (int code : {10, 0})
            graphs::plotSeries(*screen, w.xMin, w.xMax, w.yMin, w.yMax, 120, 580, 85, 395, work.x,
                               work.y, work.count, st->config.markerSize, colour, code, error);
    }
    int point(int i) const { return screen->pixel(20 + 100 * i, 295); }
    int between(int i) const { return screen->pixel(70 + 100 * i, 295); }  // i to i + 1
};

TEST(SelectRegion, EndsStopAtTheirLimits) {
    struct Case {
        const char* keys;
        int points, a, b;
    };
    const Case cases[] = {
        {"{enter}", 5, 1, 5},                                            // the whole list
        {"{right}{right}{right}{right}{right}{right}{enter}", 5, 4, 5},  // a stops at b - 1
        {"{ctrl-left}{ctrl-left}{ctrl-left}{ctrl-left}{ctrl-left}{enter}", 5, 1, 2},  // b at a + 1
        {"{left}{ctrl-right}{enter}", 5, 1, 5},  // both already at the ends of the list
        {"{right}{left}{left}{ctrl-left}{ctrl-right}{ctrl-right}{enter}", 5, 1, 5},
        {"{right}{ctrl-left}{right}{ctrl-left}{enter}", 5, 3, 4},  // they never meet
        {"{right}{left}{ctrl-left}{ctrl-right}{enter}", 2, 1, 2},  // two points: nothing moves
        {"a{up}{down}{pgup}x{right}{esc}", 5, 2, 5},               // other keys are ignored
        // A digit sets how many points a key moves; the ends still stop.
        {"3{right}{enter}", 9, 4, 9},
        {"3{right}{right}{right}{enter}", 9, 8, 9},
        {"4{ctrl-left}2{ctrl-left}{right}{enter}", 9, 2, 3},
        {"9{right}1{left}{enter}", 5, 3, 5},
        {"0{right}{enter}", 5, 2, 5},  // 0 is no step
        // Home and End take the end moved last to its lowest or highest place.
        {"{end}{enter}", 9, 8, 9},
        {"{right}{right}{right}{home}{enter}", 9, 1, 9},
        {"{ctrl-left}{home}{enter}", 9, 1, 2},
        {"{right}{right}{ctrl-left}{ctrl-left}{home}{end}{enter}", 9, 3, 9},
        {"{ctrl-left}{right}{end}{enter}", 9, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Direct d(c.keys, c.points);
        int a = 0, b = 0;
        std::string key;
        ASSERT_TRUE(d.select(a, b, key));
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
        EXPECT_TRUE(d.platform->finished());
    }
}

TEST(SelectRegion, PointsLeftOutTurnGreyAndComeBackInTheCurveColour) {
    // Nothing drawn before the first move.
    {
        Direct d("{left}{ctrl-right}{enter}");
        int a = 0, b = 0;
        std::string key;
        ASSERT_TRUE(d.select(a, b, key));
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(d.point(i), 6) << i;
    }
    // The first end moved right and the last one left: points 1 and 5 and
    // the segments to them grey, the new ends in the curve colour.
    {
        Direct d("{right}{ctrl-left}{enter}");
        int a = 0, b = 0;
        std::string key;
        ASSERT_TRUE(d.select(a, b, key));
        EXPECT_EQ(key, "\r");
        EXPECT_EQ(d.point(1), 8);
        EXPECT_EQ(d.between(1), 8);
        EXPECT_EQ(d.point(2), 4);
        EXPECT_EQ(d.point(4), 4);
        EXPECT_EQ(d.between(4), 8);
        EXPECT_EQ(d.point(5), 8);
        EXPECT_EQ(d.point(3), 6) << "the middle is not drawn";
    }
    // Moved away and back: the curve colour again on all it crossed.
    {
        Direct d("{right}{ctrl-left}{left}{ctrl-right}{esc}");
        d.drawCurve(4);
        int a = 0, b = 0;
        std::string key;
        ASSERT_TRUE(d.select(a, b, key));
        EXPECT_EQ(key, "\x1b");
        for (int i : {1, 2, 4, 5}) EXPECT_EQ(d.point(i), 4) << i;
        EXPECT_EQ(d.between(1), 4);
        EXPECT_EQ(d.between(4), 4);
    }
}

TEST(SelectRegion, EndsAreReadOutWhileTheyMoveAndTheReadOutGoesWithTheSelection) {
    EXPECT_EQ(analysis::endsReadout(100, 400), "( 100 , 400 ) ");
    EXPECT_EQ(analysis::endsReadout(58.25f, -80.126f), "( 58.25 , -80.13 ) ");
    // The read-out, shown through bit 3 as the cursor's is, at the corner of
    // the plot area (128, 90).
    auto expected = [](const std::string& readout) {
        Direct e("");
        e.screen->setPlaneWriteMask(0x08);
        toolkit::drawText(*e.screen, 128, 90, readout, 14, 0);
        e.screen->setPlaneWriteMask(0x0F);
        return e.frame();
    };
    auto corner = [](const std::vector<std::uint8_t>& frame) {
        std::vector<std::uint8_t> c;
        for (int y = 90; y < 106; ++y)
            for (int x = 128; x < 128 + 8 * 22; ++x) c.push_back(frame[y * 640 + x]);
        return c;
    };
    {
        Direct d("{right}3{ctrl-left}");  // the script ends during the selection
        int a = 0, b = 0;
        std::string key;
        EXPECT_FALSE(d.select(a, b, key));
        EXPECT_EQ(corner(d.frame()), corner(expected("( 100 , 200 ) ")));
    }
    {
        Direct d("{right}{ctrl-left}{enter}");
        int a = 0, b = 0;
        std::string key;
        ASSERT_TRUE(d.select(a, b, key));
        EXPECT_EQ(corner(d.frame()), corner(expected(""))) << "the read-out is gone";
    }
}

// Text column (1..80) at which `text` starts in a screen row (UTF-8).
int column(const std::string& row, const std::string& text) {
    const std::size_t at = row.find(text);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++col;
    return col;
}

// The dialogue on a prepared work list (no build step).
analysis::Selection dialogue(Direct& d, int& a, int& b) {
    const analysis::SelectionTexts texts{" Seleccionar la región a integrar con (Ctrl) + flechas.",
                                         15, "Delimitar la región a integrar"};
    return analysis::runSelectionDialogue(*d.st, *d.ui, texts, 4, true, nullptr, d.work, a, b);
}

TEST(SelectionDialogue, PromptWaitAndWorkingLine) {
    // Return during the start wait does not end the selection; the second
    // snapshot is taken while the ends are moved.
    Direct d("{text prompt}{enter}{text working}{right}{enter}");
    int a = 0, b = 0;
    EXPECT_EQ(dialogue(d, a, b), analysis::Selection::Chosen);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 5);
    ASSERT_EQ(d.snapshots.size(), 2u);
    EXPECT_EQ(column(d.row(0, 14), " Seleccionar la región a integrar"), 15) << d.row(0, 14);
    EXPECT_TRUE(contains(d.row(0, 30), " Pulsar cualquier tecla para empezar."));
    EXPECT_TRUE(contains(d.row(1, 30), "Delimitar la región a integrar"));
    EXPECT_FALSE(contains(d.row(1, 14), "Seleccionar")) << "the prompt box is gone";
    EXPECT_EQ(d.st->errorPolicy, core::ErrorPolicy::Calculation);
    EXPECT_TRUE(d.platform->finished());
}

TEST(SelectionDialogue, StartWaitEndsByItselfAfterTenSeconds) {
    struct Case {
        const char* keys;
        analysis::Selection result;
        int a;
    };
    const Case cases[] = {
        {"{wait 9.9}{wait 0.1}{right}{enter}", analysis::Selection::Chosen, 2},  // 10 s: goes on
        {"{wait 9}{right}{right}{enter}", analysis::Selection::Chosen,
         2},                                           // the first key ends the wait
        {"{esc}", analysis::Selection::Cancelled, 1},  // Esc at the start (peak intensity)
        {"x{esc}", analysis::Selection::Cancelled, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Direct d(c.keys);
        int a = 0, b = 0;
        EXPECT_EQ(dialogue(d, a, b), c.result);
        if (c.result == analysis::Selection::Chosen) {
            EXPECT_EQ(a, c.a);
        }
        EXPECT_TRUE(d.platform->finished());
    }
}

}  // namespace
