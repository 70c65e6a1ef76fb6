// Helpers for tests that look at the frame buffer pixel by pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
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
    std::vector<std::uint8_t> bytes(vga::kWidth * vga::kHeight);
    for (int i = 0; i < vga::kWidth * vga::kHeight; ++i)
        bytes[i] = static_cast<std::uint8_t>(vga::packedPixel(s.packed(), i));
    return bytes;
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

// True when the text (CP437) stands at (x, y) in the built-in 8 x 16 font:
// every pixel of every cell is fg where the glyph has a bit, bg elsewhere.
inline bool textAt(const vga::Screen& s, int x, int y, const std::string& text, int fg, int bg) {
    const std::uint8_t* font = s.fontTable();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t* glyph = font + 16 * static_cast<unsigned char>(text[i]);
        for (int row = 0; row < 16; ++row)
            for (int col = 0; col < 8; ++col) {
                const bool on = (glyph[row] & (0x80 >> col)) != 0;
                if (s.pixel(x + 8 * static_cast<int>(i) + col, y + row) != (on ? fg : bg))
                    return false;
            }
    }
    return true;
}

}  // namespace kvtest
