// Reads the screen back as text: each 8 x 16 cell is matched against the
// built-in font in any two colours.
#pragma once

#include <string>

#include "vga/screen.h"

namespace vga {

// CP437 code of the cell at text row `row`, column `column` (both 1-based),
// or -1 when the cell matches no glyph (three or more colours, no such shape,
// or a position off the screen). A cell of one colour is a blank (32). A cell
// of two colours is the glyph whose set bits are exactly the pixels of one of
// them; among glyphs of the same shape (or of complementary shapes) printable
// ASCII is preferred, then the lowest code; 0 and 255 are never returned.
// So the full block DBh reads as 32, and with the built-in font ◘ (08h) reads
// as • (07h), ◙ (0Ah) as ○ (09h) and ▐ (DEh) as ▌ (DDh).
int decodeCell(const Screen& screen, int row, int column);
// The code page 437 character nearest to a cell that matches no glyph (the
// frames, shadows and graphs are drawn as pixels): a box-drawing character
// for the thin lines that leave the cell across its edges (─ │ ┌ ┐ └ ┘ ├ ┤
// ┬ ┴ ┼), else a half block (▀ ▄ ▌ ▐) for the pixels off the cell's
// commonest colour when they fill two quarters of a side, else a shade
// (░ ▒ ▓) as dense as they are; a blank for a cell of one colour. -1 off
// the screen.
int graphicCell(const Screen& screen, int row, int column);
// 30 lines of 80 characters in UTF-8, each ending in '\n': decodeCell's
// character, or graphicCell's for a cell that matches no glyph.
std::string screenText(const Screen& screen);
// One text row (1..30) in UTF-8, without line end.
std::string rowText(const Screen& screen, int row);

}  // namespace vga
