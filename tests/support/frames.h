// Helpers for tests that look at the frame buffer pixel by pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "vga/screen.h"

namespace kvtest {

using Points = std::set<std::pair<int, int>>;

// A screen in graphics mode, cleared to colour 0.
inline std::unique_ptr<vga::Screen> freshScreen() {
    auto s = std::make_unique<vga::Screen>();
    s->enterGraphicsMode();
    return s;
}

// Every pixel of the given colour.
inline Points pixelsOf(const vga::Screen& s, int colour) {
    Points p;
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x)
            if (s.pixel(x, y) == colour) p.insert({x, y});
    return p;
}

// A copy of the whole frame, one byte a pixel.
inline std::vector<std::uint8_t> frameBytes(const vga::Screen& s) {
    return {s.data(), s.data() + vga::kWidth * vga::kHeight};
}

// True when every pixel of the two screens is the same.
inline bool samePixels(const vga::Screen& a, const vga::Screen& b) {
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// Fills the screen with a pattern in which neighbouring pixels differ, so
// that whatever is drawn over it and put back again shows.
inline void fillPattern(vga::Screen& s) {
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x) s.fillRect(x, y, x, y, (x + 3 * y) % 16);
}

}  // namespace kvtest
