// The screen's flood fill against the pixel-by-pixel fill it replaced
// (tests/support/reference_fill.h): the same pixels on every marker shape
// and size, and on random outlines with random viewports, masks and starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "graphs/plot.h"
#include "tests/support/frames.h"
#include "tests/support/reference_fill.h"

namespace {

using kvtest::Viewport;

// Fills a copy of `s` both ways and compares the frames.
void expectSameFill(const vga::Screen& s, const Viewport& v, int x, int y, int fill, int border) {
    const std::vector<std::uint8_t> expected = kvtest::referenceFill(s, v, x, y, fill, border);
    auto filled = std::make_unique<vga::Screen>(s);
    filled->setViewport(v.x1, v.y1, v.x2, v.y2);
    filled->floodFill(x, y, fill, border);
    const std::vector<std::uint8_t> got = kvtest::frameBytes(*filled);
    const auto diff = std::mismatch(got.begin(), got.end(), expected.begin());
    ASSERT_TRUE(diff.first == got.end())
        << "first difference at pixel (" << (diff.first - got.begin()) % vga::kWidth << ", "
        << (diff.first - got.begin()) / vga::kWidth << "): " << int{*diff.first} << " instead of "
        << int{*diff.second};
}

TEST(FloodFill, SamePixelsAsTheReferenceOnEveryMarker) {
    constexpr int cx = 320, cy = 240;
    for (int shape = 1; shape <= 14; ++shape) {
        for (int m = 0; m <= 41; ++m) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << ", half-size " << m);
            auto s = kvtest::freshScreen();
            // A curve through the marker, as on a graph, in another colour.
            s->drawLine(cx - 3 * m - 20, cy + m + 7, cx + 3 * m + 20, cy - m - 7, 2);
            graphs::drawMarker(*s, shape, 5, cx, cy, m);
            // Inside (where shape 10 starts its fill), on the centre, and
            // outside the marker within a viewport a little larger than it.
            const Viewport around{cx - m - 6, cy - m - 6, cx + m + 6, cy + m + 6};
            const int starts[][2] = {{cx + 1, cy + 1}, {cx, cy}, {cx + m + 4, cy - m - 4}};
            for (const auto& p : starts) {
                expectSameFill(*s, around, p[0], p[1], 5, 5);
                expectSameFill(*s, around, p[0], p[1], 9, 5);
                s->setPlaneWriteMask(0x08);
                expectSameFill(*s, around, p[0], p[1], 8, 5);
                s->setPlaneWriteMask(0x0F);
            }
            expectSameFill(*s, Viewport{}, cx + 1, cy + 1, 5, 5);
        }
    }
}

TEST(FloodFill, SamePixelsAsTheReferenceOnRandomOutlines) {
    std::mt19937 rng(20261224);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto s = kvtest::freshScreen();
        // Outlines in the colours 0..3 over a background of scattered pixels.
        for (int i = 0; i < 400; ++i) s->fillRect(any(0, 639), any(0, 479), 0, 0, 0);
        for (int i = 0; i < 400; ++i) {
            const int x = any(0, 639), y = any(0, 479);
            s->fillRect(x, y, x, y, any(0, 15));
        }
        const int shapes = any(1, 40);
        for (int i = 0; i < shapes; ++i) {
            const int c = any(0, 3), x = any(-50, 690), y = any(-50, 530);
            switch (any(0, 3)) {
                case 0:
                    s->drawLine(x, y, any(-50, 690), any(-50, 530), c);
                    break;
                case 1:
                    s->circle(x, y, any(1, 200), c);
                    break;
                case 2:
                    s->box(x, y, any(-50, 690), any(-50, 530), c);
                    break;
                default:
                    s->fillRect(x, y, x + any(0, 30), y + any(0, 30), c);
                    break;
            }
        }
        Viewport v;
        if (any(0, 1) == 1) {
            const int x1 = any(-100, 740), x2 = any(-100, 740);
            const int y1 = any(-100, 580), y2 = any(-100, 580);
            v = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
        }
        s->setPlaneWriteMask(any(0, 2) == 0 ? any(0, 15) : 0x0F);
        for (int k = 0; k < 4; ++k)
            expectSameFill(*s, v, any(-5, 644), any(-5, 484), any(0, 15), any(0, 3));
    }
}

}  // namespace
