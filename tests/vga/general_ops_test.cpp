// The general drawing operations, the palette and the presentation of the
// frame.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/frames.h"
#include "vga/screen.h"

namespace {

using kvtest::freshScreen;
using kvtest::pixelsOf;
using kvtest::Points;

// A screen full of different colours.
void paintPattern(vga::Screen& s) {
    // Each row is cut into blocks five pixels wide, and the colour goes up by one per block and
    // per row, so (7, 2) gets (1 + 2) % 16 = 3. The odd width makes blocks start at even and odd
    // columns alike, and 640 / 5 leaves no remainder at the right edge.
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; x += 5) s.fillRect(x, y, x + 4, y, (x / 5 + y) % 16);
}

TEST(StyledLine, F0F0DrawsFourOnFourOffFromTheFirstPoint) {
    struct Case {
        int x1, y1, x2, y2;
        std::function<std::pair<int, int>(int)> pixelAt;  // n-th pixel from (x1, y1)
    };
    // Rightwards, leftwards, upwards and diagonal, each 32 pixels long: four full periods of the
    // eight-pixel pattern. The order of the pixels matters here, so pixelAt counts from the first
    // end given and not from the leftmost one.
    const Case cases[] = {
        {10, 20, 41, 20,
         [](int n) {
             return std::pair{10 + n, 20};
         }},
        {41, 20, 10, 20,
         [](int n) {
             return std::pair{41 - n, 20};
         }},
        {5, 60, 5, 29,
         [](int n) {
             return std::pair{5, 60 - n};
         }},
        {100, 100, 131, 131,
         [](int n) {
             return std::pair{100 + n, 100 + n};
         }},
    };
    for (const Case& c : cases) {
        auto s = freshScreen();
        // A ground other than 0 shows that the gaps leave the old pixels alone instead of painting
        // them black.
        s->fillRect(0, 0, 200, 200, 2);
        s->styledLine(c.x1, c.y1, c.x2, c.y2, 11, 0xF0F0);
        Points drawn, expected;
        for (int n = 0; n < 32; ++n) {
            const auto [x, y] = c.pixelAt(n);
            // The pattern is read from its top bit: F0F0h begins 1111 0000. In the first case x =
            // 10 to 13 are drawn, 14 to 17 stay 2, and 18 starts the next group. Reading from the
            // low bit would start with a gap.
            EXPECT_EQ(s->pixel(x, y), n % 8 < 4 ? 11 : 2) << "pixel " << n;
            if (n % 8 < 4) expected.insert({x, y});
        }
        // Comparing the whole set also catches stray pixels off the line, which the loop above
        // does not visit.
        EXPECT_EQ(pixelsOf(*s, 11), expected);
        // Pixel 31 falls in a gap (31 % 8 = 7), yet the last point still moves to the end that was
        // asked for.
        EXPECT_EQ(s->lastX(), c.x2);
        EXPECT_EQ(s->lastY(), c.y2);
    }
}

TEST(FloodFill, FillsInsideTheBorderOnly) {
    auto s = freshScreen();
    s->box(100, 100, 150, 140, 11);
    s->fillRect(110, 110, 120, 115, 5);  // already the fill colour: must still end
    // Colour 3 is neither the border nor the fill, so the fill must paint over it. Only the border
    // colour stops it.
    s->fillRect(130, 120, 135, 125, 3);
    s->fillRect(20, 20, 30, 30, 3);  // outside
    const auto before = kvtest::frameBytes(*s);
    s->floodFill(125, 130, 5, 11);
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x) {
            // Strict comparisons leave the outline itself out: columns 100 and 150 and rows 100
            // and 140 must still hold 11.
            const bool inside = x > 100 && x < 150 && y > 100 && y < 140;
            ASSERT_EQ(s->pixel(x, y),
                      inside ? 5 : before[static_cast<std::size_t>(y) * vga::kWidth + x])
                << x << "," << y;
        }
    // Starting on the border colour fills nothing.
    s->floodFill(100, 120, 7, 11);
    EXPECT_TRUE(pixelsOf(*s, 7).empty());
}

TEST(FloodFill, OpenScreenAndViewportAndMaskedFill) {
    auto s = freshScreen();
    // Here a filled pixel looks just like an unfilled one, so the fill cannot tell by colour where
    // it has been and must still come to an end.
    s->floodFill(320, 240, 0, 4);  // fill colour equals every pixel already there
    EXPECT_EQ(pixelsOf(*s, 0).size(), static_cast<std::size_t>(vga::kWidth * vga::kHeight));
    // No pixel has the border colour 4, so only the edges of the screen stop this fill, which
    // starts in a corner.
    s->floodFill(0, 0, 9, 4);
    EXPECT_EQ(pixelsOf(*s, 9).size(), static_cast<std::size_t>(vga::kWidth * vga::kHeight));

    // The corners are sorted and both belong to the viewport: columns 10 to 200 and rows 20 to
    // 150, or 191 * 131 pixels.
    s->setViewport(200, 150, 10, 20);  // corners in any order
    s->floodFill(50, 50, 6, 4);
    Points expected;
    for (int y = 20; y <= 150; ++y)
        for (int x = 10; x <= 200; ++x) expected.insert({x, y});
    EXPECT_EQ(pixelsOf(*s, 6), expected);
    s->floodFill(300, 300, 1, 4);  // outside the viewport: nothing
    EXPECT_TRUE(pixelsOf(*s, 1).empty());

    // Through the write mask the fill turns 6 into 14 (bit 3 only).
    s->setPlaneWriteMask(0x08);
    // Only bit 3 of 15 gets through, so 6 (0110) becomes 14 (1110). No pixel ever reads back as
    // 15, and a fill that waited to see its own colour would visit the same pixels again and
    // again.
    s->floodFill(50, 50, 15, 4);
    EXPECT_EQ(pixelsOf(*s, 14), expected);
}

// Against a fill done pixel by pixel, breadth first: random borders of
// several densities (stretches that wind round and meet again), viewports,
// and fills one after another on the same screen.
TEST(FloodFill, TakesExactlyThePixelsFourConnectedToTheStart) {
    // The fixed seed, used with a plain remainder and not a library distribution, gives the same
    // screens on each run and platform.
    std::mt19937 rng(1987);
    // Percent of pixels in the border colour 4. Of the others about one in seven gets 2, which is
    // also the colour of the even-numbered fills, so these meet pixels that already look filled.
    for (int density : {5, 30, 45, 55}) {
        SCOPED_TRACE(density);
        auto s = freshScreen();
        for (int y = 0; y < vga::kHeight; ++y)
            for (int x = 0; x < vga::kWidth; ++x)
                if (static_cast<int>(rng() % 100) < density)
                    s->point(x, y, 4);
                else if (rng() % 7 == 0)
                    s->point(x, y, 2);
        for (int k = 0; k < 6; ++k) {
            // The last three fills run inside a viewport given with its rows reversed (410 before
            // 21). The bounds x1 to y2 below hold the same rectangle in sorted order and must be
            // changed together with it.
            if (k == 3) s->setViewport(37, 410, 601, 21);
            // The start may land on a border pixel or outside the viewport. The reference queue
            // then stays empty and the frame must not change.
            const int x = static_cast<int>(rng() % vga::kWidth);
            const int y = static_cast<int>(rng() % vga::kHeight);
            const int fill = k % 2 == 0 ? 2 : 9;
            // The reference, on the pixels as they stand.
            std::vector<std::uint8_t> want = kvtest::frameBytes(*s);
            const int x1 = k < 3 ? 0 : 37, x2 = k < 3 ? vga::kWidth - 1 : 601;
            const int y1 = k < 3 ? 0 : 21, y2 = k < 3 ? vga::kHeight - 1 : 410;
            // Pixels are marked here and not by colour, so the reference does not depend on what
            // the fill colour looks like on the screen.
            std::vector<bool> taken(want.size());
            std::vector<std::pair<int, int>> queue;
            auto take = [&](int px, int py) {
                // The bounds come first because the index below is only valid for a pixel on the
                // screen.
                if (px < x1 || px > x2 || py < y1 || py > y2) return;
                const std::size_t i = static_cast<std::size_t>(py) * vga::kWidth + px;
                if (taken[i] || want[i] == 4) return;
                // Marking at the moment of queueing lets a pixel enter the queue at most once, so
                // the loop over the queue ends.
                taken[i] = true;
                queue.push_back({px, py});
            };
            take(x, y);
            // The size is read again on each pass because take() adds to the queue while it is
            // walked.
            for (std::size_t q = 0; q < queue.size(); ++q) {
                // A copy, not a reference: the push_back inside take() may move the vector's
                // storage while px and py are still needed.
                const auto [px, py] = queue[q];
                take(px - 1, py), take(px + 1, py), take(px, py - 1), take(px, py + 1);
            }
            // Colouring waits until the queue is complete, so take() has tested the pixels as they
            // stood before the fill.
            for (const auto& [px, py] : queue)
                want[static_cast<std::size_t>(py) * vga::kWidth + px] =
                    static_cast<std::uint8_t>(fill);
            s->floodFill(x, y, fill, 4);
            EXPECT_EQ(kvtest::frameBytes(*s), want)
                << "fill " << k << " from " << x << "," << y << " (" << queue.size() << " pixels)";
        }
    }
}

TEST(SaveRect, PutBackRestoresExactlyWhatWasSaved) {
    struct Case {
        int x1, y1, x2, y2;
        int width, height;  // of the part kept
    };
    // The size kept is that of the part on the screen: columns -10 to 20 leave 0 to 20, which is
    // 21, and 600 to 700 leave 600 to 639, which is 40. In the INT_MIN to INT_MAX case the
    // unclipped width does not fit in an int, so clipping has to come before the subtraction.
    const Case cases[] = {
        {10, 20, 50, 40, 41, 21},
        {50, 40, 10, 20, 41, 21},  // reversed corners
        {-10, -5, 20, 10, 21, 11},
        {600, 470, 700, 500, 40, 10},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, vga::kWidth, vga::kHeight},
        {700, 10, 800, 20, 0, 0},  // off the screen: nothing kept
    };
    for (const Case& c : cases) {
        auto s = freshScreen();
        paintPattern(*s);
        const auto before = kvtest::frameBytes(*s);
        const vga::SavedRect saved = s->saveRect(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(saved.width, c.width);
        EXPECT_EQ(saved.height, c.height);
        // Blanking the whole screen makes sure that what is read below was written by putRect and
        // is not left over.
        s->fillRect(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0);
        s->putRect(saved);
        for (int y = 0; y < vga::kHeight; ++y)
            for (int x = 0; x < vga::kWidth; ++x) {
                // The requested corners need no clipping here, since x and y only run over the
                // screen. For the case at 700 to 800 no pixel qualifies and the screen must stay
                // 0.
                const bool kept = x >= std::min(c.x1, c.x2) && x <= std::max(c.x1, c.x2) &&
                                  y >= std::min(c.y1, c.y2) && y <= std::max(c.y1, c.y2);
                ASSERT_EQ(s->pixel(x, y),
                          kept ? before[static_cast<std::size_t>(y) * vga::kWidth + x] : 0)
                    << x << "," << y;
            }
    }
}

TEST(SaveRect, EveryColumnAndWidthKeepsAndPutsBackItsPixels) {
    // The frame holds two pixels a byte: blocks that start and end on
    // either half of a byte, of widths around the eight pixels done at a
    // time, put back at both halves, through the whole mask and through one
    // that keeps planes.
    auto source = freshScreen();
    paintPattern(*source);
    for (const int x1 : {10, 11})
        for (const int width : {1, 2, 3, 8, 9, 16, 17, 33})
            for (const int to : {200, 201, 202, 203})
                for (const int mask : {0x0F, 0x05}) {
                    SCOPED_TRACE(testing::Message()
                                 << x1 << " " << width << " " << to << " " << mask);
                    const vga::SavedRect saved = source->saveRect(x1, 5, x1 + width - 1, 7);
                    // The saved block holds one pixel per element, row after row, unlike the
                    // frame: a width of 17 gives 51 elements for the three rows.
                    ASSERT_EQ(saved.pixels.size(), static_cast<std::size_t>(3 * width));
                    for (int row = 0; row < 3; ++row)
                        for (int col = 0; col < width; ++col)
                            ASSERT_EQ(saved.pixels[static_cast<std::size_t>(row * width + col)],
                                      source->pixel(x1 + col, 5 + row));
                    auto s = freshScreen();
                    // The ground 10 is 1010 in binary and mask 05h covers just the two planes
                    // where it has zeros, so kept planes and written planes are easy to tell
                    // apart.
                    s->fillRect(0, 0, vga::kWidth - 1, 20, 10);
                    s->setPlaneWriteMask(mask);
                    s->putRect(saved, to, 5);
                    // Two more columns on each side are checked, because a block that ends on half
                    // a byte shares that byte with a neighbour that must survive.
                    for (int row = 0; row < 3; ++row)
                        for (int x = to - 2; x < to + width + 2; ++x) {
                            const bool inside = x >= to && x < to + width;
                            // Planes outside the mask come from the ground, the others from the
                            // source. With mask 05h a source pixel 7 gives 10 | 5 = 15, and a
                            // source pixel 8 leaves 10.
                            const int want =
                                inside ? (10 & ~mask) | (source->pixel(x1 + x - to, 5 + row) & mask)
                                       : 10;
                            ASSERT_EQ(s->pixel(x, 5 + row), want) << x << "," << row;
                        }
                }
}

TEST(SaveRect, PutAtAnotherPlaceMovesTheRequestedCorner) {
    auto s = freshScreen();
    s->fillRect(0, 0, 3, 2, 12);
    s->fillRect(0, 0, 0, 0, 7);
    // (-2, -1)-(3, 2): the kept part starts two columns and one row inside.
    const vga::SavedRect saved = s->saveRect(-2, -1, 3, 2);
    s->putRect(saved, 100, 200);
    // The place given is for the requested corner (-2, -1), so the pixel saved from (0, 0) lands
    // at 100 + 2, 200 + 1.
    EXPECT_EQ(s->pixel(102, 201), 7);
    // Eleven pixels of 12 in the copy and eleven in the original, which stays where it was; the
    // corner of each is 7.
    Points twelve;
    for (int y = 201; y <= 203; ++y)
        for (int x = 102; x <= 105; ++x)
            if (x != 102 || y != 201) twelve.insert({x, y});
    for (int y = 0; y <= 2; ++y)
        for (int x = 0; x <= 3; ++x)
            if (x != 0 || y != 0) twelve.insert({x, y});
    EXPECT_EQ(pixelsOf(*s, 12), twelve);
    // The kept part starts two columns in, and INT_MAX + 2 does not fit in an int. The sum must
    // not wrap round and bring the block back into view.
    s->putRect(saved, INT_MAX, INT_MIN);  // entirely off the screen
    EXPECT_EQ(pixelsOf(*s, 12), twelve);
}

TEST(Circle, RoundOutlineWithoutCentre) {
    auto s = freshScreen();
    s->circle(100, 100, 1, 10);
    EXPECT_EQ(pixelsOf(*s, 10), (Points{{99, 100}, {101, 100}, {100, 99}, {100, 101}}));

    for (int r : {3, 7, 20}) {
        auto c = freshScreen();
        c->circle(300, 200, r, 10);
        const Points p = pixelsOf(*c, 10);
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(c->pixel(300, 200), 0);
        // Each pixel must lie within three quarters of a pixel of the true circle. Together with
        // the mirror test this rules out flattened or lopsided outlines: an offset of (3, 1) from
        // the centre needs (-3, 1), (3, -1) and (1, 3) as well.
        for (auto [x, y] : p) {
            const double d = std::hypot(x - 300, y - 200);
            EXPECT_NEAR(d, r, 0.75) << "r " << r << " at " << x << "," << y;
            // Symmetric in both axes and the diagonal.
            EXPECT_TRUE(p.count({600 - x, y}) && p.count({x, 400 - y}) &&
                        p.count({300 + (y - 200), 200 + (x - 300)}));
        }
        // Closed: the pixels on each row form the outline on both sides.
        EXPECT_TRUE(p.count({300 + r, 200}) && p.count({300 - r, 200}) && p.count({300, 200 + r}));
    }
}

TEST(Circle, HugeAndDegenerateRadiiEndQuickly) {
    auto s = freshScreen();
    s->circle(320, 240, 0, 10);
    s->circle(320, 240, -5, 10);
    // Centre plus or minus radius leaves the int range here, and so do the squares of such radii;
    // nothing may wrap round onto the screen.
    s->circle(INT_MAX, INT_MIN, INT_MAX, 10);
    s->circle(320, 240, INT_MAX, 10);  // the whole screen lies inside
    EXPECT_TRUE(pixelsOf(*s, 10).empty());
    // A circle a billion pixels wide whose left edge crosses the screen at x = 320.
    s->circle(1000000320, 240, 1000000000, 10);
    EXPECT_EQ(s->pixel(320, 240), 10);
    EXPECT_EQ(s->pixel(320, 0), 10);  // nearly vertical over the screen's height
    // At 240 rows from the centre the edge has moved by only 240 * 240 / (2 * 10^9), about 0.00003
    // of a pixel, so each of the 480 rows has exactly one pixel, at x = 320.
    EXPECT_EQ(pixelsOf(*s, 10).size(), static_cast<std::size_t>(vga::kHeight));
}

TEST(Viewport, ClipsGeneralOperationsButNotPrimitives) {
    auto s = freshScreen();
    s->setViewport(100, 100, 200, 150);
    s->line(0, 120, 639, 120, 4);
    s->point(50, 50, 4);
    s->box(90, 90, 210, 160, 4);  // outside the viewport entirely
    Points expected;
    for (int x = 100; x <= 200; ++x) expected.insert({x, 120});
    EXPECT_EQ(pixelsOf(*s, 4), expected);
    // The last point follows the coordinates as given, unclipped, although the box drew nothing.
    // The lineTo below therefore starts outside the viewport and ends in its corner.
    EXPECT_EQ(s->lastX(), 210);
    EXPECT_EQ(s->lastY(), 160);
    s->lineTo(100, 100, 4);  // from the last point
    EXPECT_EQ(s->pixel(100, 100), 4);
    EXPECT_EQ(s->lastX(), 100);
    s->fillRect(0, 0, 0, 0, 5);
    s->drawLine(1, 0, 3, 0, 5);
    s->drawGlyph(0xDB, 8, 0, 5, 5);
    // One pixel from fillRect, three from drawLine and the 8 by 16 full block: all lie in the top
    // left corner, outside the viewport, and none is cut.
    EXPECT_EQ(pixelsOf(*s, 5).size(), 4u + 128u);
}

TEST(Viewport, WorldWindowMapsOntoTheViewport) {
    auto s = freshScreen();
    // Halves round away from zero: 12.5 gives 13, where rounding to even would give 12.
    EXPECT_EQ(s->mapX(12.5f), 13);  // no window: pixels, rounded
    EXPECT_EQ(s->mapY(-3.5f), -4);
    s->setViewport(100, 100, 200, 150);
    s->setWorldWindow(0.0f, 0.0f, 10.0f, 5.0f);
    struct Case {
        float wx, wy;
        int x, y;
    };
    // The window is 10 by 5 units on 100 by 50 pixels, so a unit is 10 pixels, and y grows
    // upwards: world 0 is row 150. 0.06 gives 100.6 and 149.4, hence (101, 149). A point outside
    // the window is not held at the edge: (-1, 6) maps to (90, 90).
    const Case cases[] = {{0.0f, 0.0f, 100, 150},   {10.0f, 5.0f, 200, 100},
                          {5.0f, 2.5f, 150, 125},   {0.04f, 0.04f, 100, 150},
                          {0.06f, 0.06f, 101, 149}, {-1.0f, 6.0f, 90, 90}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->mapX(c.wx), c.x) << c.wx;
        EXPECT_EQ(s->mapY(c.wy), c.y) << c.wy;
    }
    s->pointW(10.0f, 0.0f, 3);
    EXPECT_EQ(s->pixel(200, 150), 3);
    // NaN, infinity and 1e30 have no int value, and converting them is undefined in C++, so such
    // lines must draw nothing. The one pixel counted below is the earlier pointW.
    s->lineW(NAN, 0.0f, 1.0f, 1.0f, 3);
    s->lineW(1e30f, -1e30f, INFINITY, 0.0f, 3);
    EXPECT_EQ(pixelsOf(*s, 3).size(), 1u);
    // Resetting the viewport drops the world window too, so coordinates are plain pixels again.
    s->resetViewport();
    EXPECT_FALSE(s->hasWorldWindow());
    EXPECT_EQ(s->mapX(7.0f), 7);
}

TEST(Palette, DefaultsAndEncoding) {
    // Red, green and blue, each from 0 to 63. Colour 6 breaks the regular pattern: its green is
    // 21, not 42.
    const vga::Rgb6 defaults[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    auto s = freshScreen();
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(vga::kDefaultPalette[i], defaults[i]) << i;
        EXPECT_EQ(s->paletteEntry(i), defaults[i]) << i;
    }
    // In the number passed in, red is the low byte and blue the high one, the reverse of the order
    // in Rgb6: 65536 * 42 sets blue to 42.
    s->setPaletteEntry(0, 65536 * 42 + 256 * 11 + 11);
    EXPECT_EQ(s->paletteEntry(0), (vga::Rgb6{11, 11, 42}));
    s->setPaletteEntry(5, 65536 * 36 + 256 * 36 + 18);
    EXPECT_EQ(s->paletteEntry(5), (vga::Rgb6{18, 36, 36}));
    s->setPaletteEntry(16 + 2, 0x3F0000);  // index AND 15
    EXPECT_EQ(s->paletteEntry(2), (vga::Rgb6{0, 0, 63}));

    s->fillRect(0, 0, 9, 9, 4);
    s->setPlaneWriteMask(0x08);
    // The write mask of 8 is still set here. Clearing through it would leave the 4 at (5, 5) as it
    // is, so the 0 expected below shows that the old mask does not limit the clearing.
    s->enterGraphicsMode();  // everything back to the defaults
    EXPECT_EQ(s->paletteEntry(0), defaults[0]);
    EXPECT_EQ(s->planeWriteMask(), 0x0F);
    EXPECT_EQ(s->pixel(5, 5), 0);
    EXPECT_TRUE(s->graphicsMode());
    s->leaveGraphicsMode();
    EXPECT_FALSE(s->graphicsMode());
}

TEST(FrameToRgba, PaletteThroughTheDisplayMask) {
    auto s = freshScreen();
    s->fillRect(0, 0, 0, 0, 7);
    s->fillRect(1, 0, 1, 0, 9);
    s->fillRect(2, 0, 2, 0, 15);
    s->setPaletteEntry(3, 65536 * 1 + 256 * 62 + 10);
    s->fillRect(3, 0, 3, 0, 3);
    std::vector<std::uint32_t> rgba(vga::kWidth * vga::kHeight);
    vga::frameToRgba(*s, rgba.data());
    // Six bits widen to eight by repeating their top bits at the bottom: 42 gives 168 + 2 = AAh
    // and 63 gives 252 + 3 = FFh, so full intensity stays full. The result has alpha FFh on top,
    // then red, green and blue.
    EXPECT_EQ(rgba[0], 0xFFAAAAAAu);
    EXPECT_EQ(rgba[1], 0xFF5555FFu);
    EXPECT_EQ(rgba[2], 0xFFFFFFFFu);
    EXPECT_EQ(rgba[3], 0xFF28FB04u);  // 10 -> 28h, 62 -> FBh, 1 -> 04h
    EXPECT_EQ(rgba[4], 0xFF000000u);
    EXPECT_EQ(vga::paletteRgba(*s, 9), 0xFF5555FFu);

    // The mask is applied to the colour number before the palette is looked up: 9 & 7 = 1. The
    // frame is not drawn again, only converted again.
    s->setPlaneDisplayMask(0x07);  // colour 9 shows as 1, 15 as 7
    vga::frameToRgba(*s, rgba.data());
    EXPECT_EQ(rgba[1], 0xFF0000AAu);
    EXPECT_EQ(rgba[2], 0xFFAAAAAAu);
}

TEST(Generation, ChangesWithEverythingAPresenterShows) {
    auto s = freshScreen();
    // These run in order on one screen, so each starts from the state the earlier ones left. The
    // clearScreen after setScreenRefresh(false) must still count as a change.
    const std::function<void(vga::Screen&)> changes[] = {
        [](vga::Screen& v) { v.fillRect(1, 1, 2, 2, 3); },
        [](vga::Screen& v) { v.drawLine(0, 0, 5, 5, 3); },
        [](vga::Screen& v) { v.drawGlyph('A', 0, 0, 1, 2); },
        [](vga::Screen& v) { v.point(3, 3, 4); },
        [](vga::Screen& v) { v.setPaletteEntry(1, 0); },
        [](vga::Screen& v) { v.setPlaneWriteMask(8); },
        [](vga::Screen& v) { v.setPlaneDisplayMask(15); },
        [](vga::Screen& v) { v.setBorderColour(0); },
        [](vga::Screen& v) { v.setScreenRefresh(false); },
        [](vga::Screen& v) { v.clearScreen(); },
        [](vga::Screen& v) { v.putRect(v.saveRect(0, 0, 3, 3), 10, 10); },
        [](vga::Screen& v) { v.floodFill(100, 100, 2, 15); },
        [](vga::Screen& v) { v.enterGraphicsMode(); },
    };
    for (const auto& change : changes) {
        const std::uint64_t before = s->generation();
        change(*s);
        // Only a difference is required; how far the number moves is left open.
        EXPECT_NE(s->generation(), before);
    }
}

}  // namespace
