// Text in the 8 x 16 font and in the large 16 x 32 title font, and framed
// boxes with a drop shadow. Texts are CP437 byte strings.
#pragma once

#include <cstdint>
#include <string>

#include "vga/screen.h"

namespace toolkit {

enum FrameStyle { FRAME_ERASE_BOX = -2, FRAME_ERASE = 0, FRAME_SHADOW = 1, FRAME_PLAIN = 2 };

void drawText(vga::Screen& s, int x, int y, const std::string& text, int fg, int bg);
// largeFont: the 16384 bytes of the title font image (512 glyphs of 8 x 32).
// x advances by 16 per character.
void drawLargeText(vga::Screen& s, int& x, int y, const std::string& text, int fg, int bg,
                   const std::uint8_t* largeFont);
void drawFrame(vga::Screen& s, int row, int col, int width, int height, int fillColour,
               int borderColour, int shadowColour, int depth, int style);
void drawLabelBox(vga::Screen& s, const std::string& text, int row, int col, int fillColour,
                  int borderColour, int shadowColour, int textColour, int depth);

// Pads with blanks or cuts to exactly `width` characters.
std::string fit(const std::string& text, std::size_t width);
// a / b rounded towards minus infinity (screen geometry in cells).
int floorDiv(int a, int b);
std::string rtrim(const std::string& text);

// An ASCII letter in capitals; any other character as it is.
inline char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
// `name` in at most `width` characters: whole when it fits, else its start
// and its end (up to half of the room, at most 16) with "~" between them.
std::string cutName(const std::string& name, std::size_t width);

// The help line: text padded to 80 characters at (0, 464).
void drawHelpLine(vga::Screen& s, const std::string& text, int fg = 1, int bg = 3);

}  // namespace toolkit
