// Markers, dashed lines and the point-wise clipping of curves, pixel by
// pixel on small fixtures. The expected shapes were drawn by hand from the
// shape rules and the line rule of the screen (traced from the left end, a
// tie stepping diagonally, 45 degrees x-major).
#include "graphs/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/frames.h"

namespace {

using kvtest::Points;

constexpr int kCx = 100, kCy = 100;  // marker centre
constexpr int kColour = 5;

// Pixels of a picture whose middle character sits on (kCx, kCy); '#' set.
Points art(const std::vector<std::string>& rows) {
    Points p;
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (rows[r][c] == '#') p.insert({kCx + c - w / 2, kCy + r - h / 2});
    return p;
}

Points marker(int code, int size) {
    auto s = kvtest::freshScreen();
    graphs::drawMarker(*s, code, kColour, kCx, kCy, size);
    return kvtest::pixelsOf(*s, kColour);
}

const Points kDot = art({"#"});

struct Shape {
    int shape;
    std::vector<std::string> pic;
};

TEST(DrawMarker, ShapesOfHalfSizeOne) {
    const Shape shapes[] = {
        {1, {"###", "###", "###"}},
        {2, {"###", "#.#", "###"}},
        {3, {"..#..", "..#..", "#####", "..#..", "..#.."}},
        {4, {"#.#", ".#.", "#.#"}},
        {5, {"..#..", "..##.", ".#.#.", ".#..#", "#####"}},
        {6, {"###", "###", "###"}},
        {7, {".###.", "#...#", "#...#", "#...#", ".###."}},
        {8, {".#.", ".##", "###"}},
        {9, {"#####", ".#..#", ".#.#.", "..##.", "..#.."}},
        {10, {".###.", "#####", "#####", "#####", ".###."}},
        {11, {"..#..", ".#.#.", "#...#", ".#.#.", "..#.."}},
        {12, {".#.", ".#.", "#.#"}},
        {13, {"#.#", ".#.", ".#."}},
        {14, {".#.", "###", ".#."}},
    };
    for (const Shape& sh : shapes) EXPECT_EQ(marker(sh.shape, 1), art(sh.pic)) << sh.shape;
}

TEST(DrawMarker, ShapesOfHalfSizeZero) {
    const Points ring = art({"###", "#.#", "###"});
    const Shape shapes[] = {
        {3, {".#.", "###", ".#."}},
        {5, {".#.", ".##", "###"}},
        {9, {"###", ".##", ".#."}},
        {11, {".#.", "#.#", ".#."}},
    };
    for (const Shape& sh : shapes) EXPECT_EQ(marker(sh.shape, 0), art(sh.pic)) << sh.shape;
    for (int shape : {1, 2, 4, 6, 8, 12, 13, 14}) EXPECT_EQ(marker(shape, 0), kDot) << shape;
    // Radius 1: the eight neighbours; the fill starts on them and does nothing.
    EXPECT_EQ(marker(7, 0), ring);
    EXPECT_EQ(marker(10, 0), ring);
}

TEST(DrawMarker, ShapesOfHalfSizeTwo) {
    const Shape shapes[] = {
        {1, {"#####", "#####", "#####", "#####", "#####"}},
        {2, {"#####", "#...#", "#...#", "#...#", "#####"}},
        {3, {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}},
        {7, {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}},
        {8, {"..#..", "..##.", ".###.", ".####", "#####"}},
        {10, {"..###..", ".#####.", "#######", "#######", "#######", ".#####.", "..###.."}},
        {14, {"..#..", ".###.", "#####", ".###.", "..#.."}},
    };
    for (const Shape& sh : shapes) EXPECT_EQ(marker(sh.shape, 2), art(sh.pic)) << sh.shape;
}

TEST(DrawMarker, CodesWrapAndEnds) {
    EXPECT_EQ(marker(15, 1), marker(1, 1));
    EXPECT_EQ(marker(28, 1), marker(14, 1));
    EXPECT_EQ(marker(29, 1), marker(1, 1));
    EXPECT_EQ(marker(24, 2), marker(10, 2));
    EXPECT_EQ(marker(-1, 3), kDot);
    EXPECT_TRUE(marker(-101, 1).empty());
    EXPECT_TRUE(marker(-30000, 1).empty());
}

TEST(DrawMarker, NegativeHalfSizeDrawsAsZero) {
    for (int shape = 1; shape <= 14; ++shape)
        EXPECT_EQ(marker(shape, -3), marker(shape, 0)) << shape;
}

// Filled circles of any size stay inside their square and are solid.
TEST(DrawMarker, FilledCirclesStayInside) {
    for (int size = 1; size <= 40; ++size) {
        const int r = size + 1;
        const Points p = marker(10, size);
        for (auto [x, y] : p) {
            ASSERT_LE(std::abs(x - kCx), r) << size;
            ASSERT_LE(std::abs(y - kCy), r) << size;
        }
        for (int d = -size; d <= size; ++d) {  // the axes through the centre
            ASSERT_TRUE(p.count({kCx + d, kCy})) << size;
            ASSERT_TRUE(p.count({kCx, kCy + d})) << size;
        }
    }
}

// Dashed mode: a 4-on, 4-off line from the last point, the shape, and the
// centre as the new last point.
TEST(DrawMarker, DashedLineFromTheLastPoint) {
    auto s = kvtest::freshScreen();
    s->point(10, 50, kColour);
    graphs::drawMarker(*s, -2, kColour, 40, 50, 0);  // shape 1, a dot at size 0
    std::string row;
    for (int x = 10; x <= 40; ++x) row += s->pixel(x, 50) == kColour ? '#' : '.';
    EXPECT_EQ(row, "####....####....####....####..#");
    EXPECT_EQ(s->lastX(), 40);
    EXPECT_EQ(s->lastY(), 50);
    // -16 wraps to shape 1 as well; -15 is shape 14.
    auto t = kvtest::freshScreen();
    t->point(100, 100, kColour);
    graphs::drawMarker(*t, -16, kColour, 100, 100, 1);
    EXPECT_EQ(kvtest::pixelsOf(*t, kColour), marker(1, 1));
}

// --- plotSeries --------------------------------------------------------------

// Window 0..10 on both axes over pixels 100..200: one unit is 10 pixels.
struct Series {
    core::PointArray x{}, y{};
    int n = 0;
    void add(float px, float py) {
        ++n;
        x[n] = px;
        y[n] = py;
    }
};

struct Plot {
    std::unique_ptr<vga::Screen> s = kvtest::freshScreen();
    float xMin = 0, xMax = 10, yMin = 0, yMax = 10;
    std::int16_t error = -1;
    void draw(const Series& d, int code, int size = 0) {
        graphs::plotSeries(*s, xMin, xMax, yMin, yMax, 100, 200, 100, 200, d.x, d.y, d.n, size,
                           kColour, code, error);
    }
    bool on(int x, int y) const { return s->pixel(x, y) == kColour; }
};

TEST(PlotSeries, LineBreaksAtAPointOutside) {
    Series d;
    d.add(1, 1);
    d.add(2, 2);
    d.add(3, 20);  // above the window
    d.add(4, 4);
    d.add(5, 5);
    Plot p;
    p.draw(d, 0);
    EXPECT_EQ(p.error, 0);
    for (int i = 0; i <= 10; ++i) {
        EXPECT_TRUE(p.on(110 + i, 190 - i));  // (1,1)-(2,2)
        EXPECT_TRUE(p.on(140 + i, 160 - i));  // (4,4)-(5,5)
    }
    for (int i = 1; i < 20; ++i) EXPECT_FALSE(p.on(120 + i, 180 - i)) << "no line across the gap";
    EXPECT_EQ(kvtest::pixelsOf(*p.s, kColour).size(), 22u);
}

TEST(PlotSeries, PointWithoutValueBreaksTheLine) {
    Series d;
    d.add(1, 1);
    d.add(2, core::noValue);
    d.add(3, 3);
    d.add(core::noValue, 4);
    d.add(5, 5);
    Plot p;
    p.draw(d, 0);
    EXPECT_EQ(kvtest::pixelsOf(*p.s, kColour),
              (Points{{110, 190}, {130, 170}, {150, 150}}));  // three lone points
}

TEST(PlotSeries, NoSegmentIsCutAtTheEdge) {
    Series d;
    d.add(8, 5);
    d.add(9, 5);
    d.add(10.5f, 5);  // beyond xMax
    d.add(-1, 5);     // left of xMin
    Plot p;
    p.draw(d, 0);
    for (int x = 180; x <= 190; ++x) EXPECT_TRUE(p.on(x, 150));
    for (int x = 191; x <= 200; ++x) EXPECT_FALSE(p.on(x, 150));
    for (int x = 100; x < 180; ++x) EXPECT_FALSE(p.on(x, 150));
}

TEST(PlotSeries, PixelsRoundHalvesToEven) {
    Series d;
    d.add(0.25f, 0.25f);  // (102.5, 197.5)
    d.add(0.75f, 0.75f);  // (107.5, 192.5)
    Plot p;
    p.draw(d, -1);
    EXPECT_EQ(kvtest::pixelsOf(*p.s, kColour), (Points{{102, 198}, {108, 192}}));
}

TEST(PlotSeries, MarkersOnEveryPointInside) {
    Series d;
    d.add(2, 2);
    d.add(11, 2);
    d.add(6, 8);
    Plot p;
    p.draw(d, 10, 1);
    Points expected;
    for (auto [cx, cy] : {std::pair{120, 180}, std::pair{160, 120}})
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (std::abs(dx) + std::abs(dy) < 4) expected.insert({cx + dx, cy + dy});
    EXPECT_EQ(kvtest::pixelsOf(*p.s, kColour), expected);
}

TEST(PlotSeries, DashedSeriesStartsAfreshAfterAGap) {
    Series d;
    d.add(1, 5);
    d.add(4, 5);
    d.add(5, 50);  // outside: the next point starts a new dashed line
    d.add(7, 5);
    d.add(9, 5);
    Plot p;
    p.draw(d, -2);  // dashes with squares of size 0
    std::string row;
    for (int x = 110; x <= 190; ++x) row += p.on(x, 150) ? '#' : '.';
    // No dash leads across the gap into the first point of the second stretch.
    EXPECT_EQ(row, std::string("####....####....####....####..#") + std::string(29, '.') +
                       "####....####....#####");
}

TEST(PlotSeries, InvertedLimitsAreOrderedInTheCallersVariables) {
    Series d;
    d.add(2, 2);
    Plot p;
    p.xMin = 10;
    p.xMax = 0;
    p.yMin = 10;
    p.yMax = 0;
    p.draw(d, -1);
    EXPECT_EQ(p.xMin, 0);
    EXPECT_EQ(p.xMax, 10);
    EXPECT_EQ(p.yMin, 0);
    EXPECT_EQ(p.yMax, 10);
    EXPECT_TRUE(p.on(120, 180));
}

TEST(PlotSeries, EmptyWindowOrNoPointsDrawNothing) {
    Series d;
    d.add(2, 2);
    Plot p;
    p.yMax = 0;
    p.draw(d, 0);
    EXPECT_EQ(p.error, 1);
    p.yMax = 10;
    p.xMin = p.xMax = 3;
    p.draw(d, 0);
    EXPECT_EQ(p.error, 1);
    p.xMin = 0;
    p.xMax = 10;
    d.n = 0;
    p.draw(d, 10, 1);
    EXPECT_EQ(p.error, 0);
    d.n = -5;
    p.draw(d, 10, 1);
    EXPECT_TRUE(kvtest::pixelsOf(*p.s, kColour).empty());
}

}  // namespace

// Limits 0..10 both ways on the pixels 100..200: 10 pixels a unit, y = 0 on
// row 200. Each bar is a column from y + dy to y - dy with caps of two
// pixels either side at ends inside the plot; an end beyond it is cut at
// the edge, without a cap.
TEST(ErrorBars, DrawnAtTheirPixelsAndCutAtThePlot) {
    core::PointArray x{}, y{}, dy = core::noValues();
    const float pts[][3] = {
        {5, 5, 1},              // rows 140..160, caps at both
        {2, 9.5f, 1},           // top end beyond the plot: rows 100..115, cap at 115
        {9, 0.5f, 2},           // bottom end beyond: rows 175..200, cap at 175
        {10, 5, 0.5f},          // on the right edge: caps cut at column 200
        {8, 3, core::noValue},  // no sigma: no bar
        {7, 5, 0},              // sigma 0: no bar
        {11, 5, 1},             // outside the limits: no bar
    };
    int n = 0;
    for (const auto& p : pts) {
        ++n;
        x[static_cast<std::size_t>(n)] = p[0];
        y[static_cast<std::size_t>(n)] = p[1];
        dy[static_cast<std::size_t>(n)] = p[2];
    }
    auto s = kvtest::freshScreen();
    graphs::plotErrorBars(*s, 0, 10, 0, 10, 100, 200, 100, 200, x, y, dy, n, kColour);

    Points want;
    auto column = [&](int px, int from, int to) {
        for (int r = from; r <= to; ++r) want.insert({px, r});
    };
    auto cap = [&](int from, int to, int row) {
        for (int c = from; c <= to; ++c) want.insert({c, row});
    };
    column(150, 140, 160);
    cap(148, 152, 140);
    cap(148, 152, 160);
    column(120, 100, 115);
    cap(118, 122, 115);
    column(190, 175, 200);
    cap(188, 192, 175);
    column(200, 145, 155);
    cap(198, 200, 145);
    cap(198, 200, 155);
    EXPECT_EQ(kvtest::pixelsOf(*s, kColour), want);

    // Inverted limits draw the same bars.
    auto t = kvtest::freshScreen();
    graphs::plotErrorBars(*t, 10, 0, 10, 0, 100, 200, 100, 200, x, y, dy, n, kColour);
    EXPECT_EQ(kvtest::pixelsOf(*t, kColour), want);
}
