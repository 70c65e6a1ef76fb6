// Text in the 8 x 16 font, the large title lettering and framed boxes.
#include "toolkit/text.h"

namespace toolkit {

namespace {

// One-pixel outline drawn with the line primitive, so that a box is always
// complete whatever viewport the graph operations left behind.
void outline(vga::Screen& s, int x1, int y1, int x2, int y2, int colour) {
    s.drawLine(x1, y1, x2, y1, colour);
    s.drawLine(x1, y2, x2, y2, colour);
    s.drawLine(x1, y1, x1, y2, colour);
    s.drawLine(x2, y1, x2, y2, colour);
}

// fillRect of a strip that may be empty (a shadow of depth 0 or 1).
void fillStrip(vga::Screen& s, int x1, int y1, int x2, int y2, int colour) {
    // At depth 0 both shadow strips of drawFrame() are empty; at depth 1 only the left one is, and
    // one row below the box is still drawn.
    if (x1 <= x2 && y1 <= y2) s.fillRect(x1, y1, x2, y2, colour);
}

constexpr int kLargeHalf = 8192;  // bytes of the first 256 large glyphs
constexpr int kLargeHeight = 32;

}  // namespace

void drawText(vga::Screen& s, int x, int y, const std::string& text, int fg, int bg) {
    // The cast keeps codes 128..255 from becoming negative glyph numbers where char is signed.
    for (std::size_t i = 0; i < text.size(); ++i)
        s.drawGlyph(static_cast<unsigned char>(text[i]), x + 8 * static_cast<int>(i), y, fg, bg);
}

void drawLargeText(vga::Screen& s, int& x, int y, const std::string& text, int fg, int bg,
                   const std::uint8_t* largeFont) {
    if (largeFont == nullptr) {  // no image loaded: keep the layout, draw nothing
        x += 16 * static_cast<int>(text.size());
        return;
    }
    s.installFont(largeFont, kLargeHeight);
    for (unsigned char c : text) {
        for (int j = 0; j < 2; ++j) {
            // 'A' (65) is glyphs 130 and 131. From code 128 on the number reaches 256, and the
            // glyph lies in the second half of the image.
            const int g = 2 * c + j;
            if (g < 256) {
                s.drawGlyph(g, x, y, fg, bg);
            } else {
                // The first half goes back in at once, because the branch above relies on finding
                // it installed.
                s.installFont(largeFont + kLargeHalf, kLargeHeight);
                s.drawGlyph(g - 256, x, y, fg, bg);
                s.installFont(largeFont, kLargeHeight);
            }
            x += 8;
        }
    }
    // drawText() installs no font itself, so the 8 x 16 one must be back before returning.
    s.restoreBuiltinFont();
}

void drawFrame(vga::Screen& s, int row, int col, int width, int height, int fillColour,
               int borderColour, int shadowColour, int depth, int style) {
    int border = borderColour, shadow = shadowColour;
    if (style == FRAME_ERASE || style == FRAME_ERASE_BOX) border = shadow = fillColour;

    // Rows and columns count from 1. Row 2, column 3, width 5, height 3 gives 15..64 both ways:
    // the edges lie just outside the cells, with one spare column on the right.
    const int x1 = 8 * col - 9, y1 = 16 * row - 17;
    const int x2 = 8 * col + 8 * width, y2 = 16 * (row + height) - 16;
    const int d = depth;

    s.fillRect(x1, y1, x2, y2, fillColour);
    // The shadow falls to the lower left. FRAME_ERASE paints it over in the fill colour, while
    // FRAME_ERASE_BOX leaves that area untouched.
    if (style != FRAME_PLAIN && style != FRAME_ERASE_BOX) {
        fillStrip(s, x1 - d + 1, y1 + d, x1 - 1, y2, shadow);
        fillStrip(s, x1 - d + 1, y2 + 1, x2 - d, y2 + d, shadow);
    }
    // Last, since the fill covers the edge pixels too.
    outline(s, x1, y1, x2, y2, border);
}

void drawLabelBox(vga::Screen& s, const std::string& text, int row, int col, int fillColour,
                  int borderColour, int shadowColour, int textColour, int depth) {
    // One more than the text, and a frame starting a column earlier: with the frame's spare column
    // this leaves one blank cell on each side.
    const int n = static_cast<int>(text.size()) + 1;
    drawFrame(s, row, col - 1, n, 1, fillColour, borderColour, shadowColour, depth, FRAME_SHADOW);
    drawText(s, 8 * col - 8, 16 * row - 16, text, textColour, fillColour);
}

int floorDiv(int a, int b) {
    int q = a / b;
    // Division truncates towards zero: -7 / 2 gives -3 with a remainder, and the signs differ, so
    // the result becomes -4. b must not be 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::string fit(const std::string& text, std::size_t width) {
    std::string out(width, ' ');
    text.copy(out.data(), width);
    return out;
}

std::string rtrim(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

void drawHelpLine(vga::Screen& s, const std::string& text, int fg, int bg) {
    drawText(s, 0, 464, fit(text, 80), fg, bg);
}

std::string cutName(const std::string& name, std::size_t width) {
    if (name.size() <= width) return name;
    // No room for "~" and a start; this also keeps width - 1 below from wrapping at 0.
    if (width < 2) return name.substr(0, width);
    // The end often tells files apart ("...-2series.xry").
    const std::size_t tail = std::min<std::size_t>((width - 1) / 2, 16);
    // Width 12: tail 5, head 6, and "~" make 12. Width 40: the tail stops at 16 and the head gets
    // 23.
    const std::size_t head = width - 1 - tail;
    return name.substr(0, head) + "~" + name.substr(name.size() - tail);
}

}  // namespace toolkit
