// The built-in 8 x 16 code page 437 font, converted from a console font at
// build time (see tools/fontconv.cpp): 256 glyphs of 16 bytes, top row first,
// bit 7 the leftmost pixel.
#pragma once

#include <cstdint>

namespace vga {
extern const std::uint8_t kBuiltinFont[256 * 16];
}
