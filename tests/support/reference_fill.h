// The flood fill as the screen first did it, kept as the reference for the
// run-by-run fill: a stack of single pixels, each marked in a visited array
// of the whole screen when it is pushed, and painted when it is popped.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/frames.h"
#include "vga/screen.h"

namespace kvtest {

struct Viewport {
    int x1 = 0, y1 = 0, x2 = vga::kWidth - 1, y2 = vga::kHeight - 1;
};

// The frame (one byte a pixel) after a fill from (x, y) on `s` inside the
// viewport `v`, through the plane write mask of `s`; `s` is not changed.
inline std::vector<std::uint8_t> referenceFill(const vga::Screen& s, const Viewport& v, int x,
                                               int y, int fillColour, int borderColour) {
    std::vector<std::uint8_t> px = frameBytes(s);
    const int mask = s.planeWriteMask();
    borderColour &= 15;
    auto open = [&](long qx, long qy) {
        return qx >= v.x1 && qx <= v.x2 && qy >= v.y1 && qy <= v.y2 && qx >= 0 &&
               qx < vga::kWidth && qy >= 0 && qy < vga::kHeight &&
               px[static_cast<std::size_t>(qy * vga::kWidth + qx)] != borderColour;
    };
    if (!open(x, y)) return px;
    std::vector<std::uint8_t> visited(px.size(), 0);
    std::vector<int> stack;
    auto push = [&](long qx, long qy) {
        const auto i = static_cast<std::size_t>(qy * vga::kWidth + qx);
        if (visited[i] != 0 || !open(qx, qy)) return;
        visited[i] = 1;
        stack.push_back(static_cast<int>(i));
    };
    push(x, y);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int qx = i % vga::kWidth, qy = i / vga::kWidth;
        std::uint8_t& p = px[static_cast<std::size_t>(i)];
        p = static_cast<std::uint8_t>((p & ~mask) | (fillColour & mask));
        if (qx > 0) push(qx - 1, qy);
        if (qx < vga::kWidth - 1) push(qx + 1, qy);
        if (qy > 0) push(qx, qy - 1);
        if (qy < vga::kHeight - 1) push(qx, qy + 1);
    }
    return px;
}

}  // namespace kvtest
