// The 640 x 480, 16-colour screen: a frame buffer of 4-bit colour indexes,
// the palette, the plane masks, the current font and the drawing operations.
// The frame buffer holds two pixels a byte, the left one in the high four
// bits (the rows of a 4-bit PNG).
//
// Every operation takes plain int coordinates; whatever a caller passes,
// nothing outside the buffer is touched (pixels that fall off the screen are
// skipped one by one, see the notes at each operation). Coordinates as large
// as INT_MIN / INT_MAX are fine: spans are clamped to the screen and lines
// only trace the stretch that crosses it, so no operation loops over pixels
// it cannot show.
//
// Colours are taken AND 15. Every pixel write goes through the plane write
// mask: writing colour c over pixel p leaves (p & ~mask) | (c & mask).
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace vga {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTextRows = 30;
constexpr int kTextColumns = 80;
constexpr int kRowBytes = kWidth / 2;  // a row of the frame buffer

// Colour index of pixel x of a row of the frame buffer.
inline int packedPixel(const std::uint8_t* row, int x) {
    return (row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15;
}

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    bool operator==(const Rgb6&) const = default;
};

// The standard VGA 16-colour palette that entering the graphics mode restores.
extern const std::array<Rgb6, 16> kDefaultPalette;

// A rectangle of pixels taken off the screen, to be put back later. Only the
// part of the rectangle that lies on the screen is kept: (x1, y1) is the
// requested top-left corner, and the width x height block of pixels starts
// offsetX, offsetY pixels inside it (both 0 unless the rectangle ran off the
// left or top edge). A rectangle entirely off the screen keeps nothing.
struct SavedRect {
    int x1 = 0, y1 = 0, width = 0, height = 0;
    std::int64_t offsetX = 0, offsetY = 0;  // wide: the corner may be near INT_MIN
    std::vector<std::uint8_t> pixels;       // row by row, colour indexes
    bool empty() const { return pixels.empty(); }
    void release() {  // shrink to nothing once the pop-up is gone
        pixels.clear();
        pixels.shrink_to_fit();
        width = height = 0;
        offsetX = offsetY = 0;
    }
};

class Screen {
  public:
    Screen();
    Screen(const Screen& other);
    Screen& operator=(const Screen& other);
    ~Screen() = default;

    // --- frame buffer --------------------------------------------------
    // Colour index stored at (x, y); 0 for a point off the screen.
    int pixel(int x, int y) const;
    // The frame buffer: kHeight rows of kRowBytes bytes.
    const std::uint8_t* packed() const { return pixels(); }
    // Bumped by every change of pixels, palette, masks or refresh, so that a
    // presenter can tell whether there is anything new to show.
    std::uint64_t generation() const { return generation_; }

    // --- the three fast primitives -------------------------------------
    // They write the buffer directly: no viewport, only the screen's edges.
    //
    // Opaque 8 x fontHeight() cell of glyph (code AND 255), top-left (x, y):
    // set glyph bits in fg, clear ones in bg. A cell partly off the screen
    // draws its visible part.
    void drawGlyph(int code, int x, int y, int fg, int bg);
    // Every pixel with x1 <= x <= x2 and y1 <= y <= y2. Reversed corners are
    // swapped first, so (x2, y2, x1, y1) fills the same rectangle.
    void fillRect(int x1, int y1, int x2, int y2, int colour);
    // Both ends included. x1 == x2: the vertical run. Otherwise traced from
    // the left end: a horizontal span when y1 == y2, else Bresenham with the
    // error term starting at 2 * minor - major, a tie (error 0) taking the
    // diagonal step, 45 degrees counted as x-major. The pixels do not depend
    // on the order of the ends.
    void drawLine(int x1, int y1, int x2, int y2, int colour);

    // --- display controls -----------------------------------------------
    void setPlaneWriteMask(int mask);
    int planeWriteMask() const { return writeMask_; }
    void setPlaneDisplayMask(int mask);
    int planeDisplayMask() const { return displayMask_; }
    // colour = 65536 * blue + 256 * green + red, each 0..63 (the DAC keeps
    // the low 6 bits of each byte). The index is taken AND 15.
    void setPaletteEntry(int index, std::int32_t colour);
    Rgb6 paletteEntry(int index) const { return palette_[index & 15]; }
    void setBorderColour(int index);
    int borderColour() const { return border_; }
    void setScreenRefresh(bool on);
    bool refreshOn() const { return refreshOn_; }

    // Current font of drawGlyph: a table of 256 glyphs of `height` bytes.
    // The table must outlive its installation. A null table or a height
    // outside 1..255 installs the built-in font instead.
    void installFont(const std::uint8_t* table, int height);
    void restoreBuiltinFont();
    const std::uint8_t* fontTable() const { return font_; }
    int fontHeight() const { return fontHeight_; }

    // --- modes -----------------------------------------------------------
    // Clears to 0, default palette, built-in font, masks 0Fh, no viewport,
    // border 0, refresh on, current colour 15, text cursor (1, 1).
    void enterGraphicsMode();
    void leaveGraphicsMode();
    bool graphicsMode() const { return graphics_; }
    // All pixels to 0 (through the plane write mask, whatever the viewport).
    void clearScreen();

    // --- general drawing operations --------------------------------------
    // These are clipped to the viewport (given in screen pixels); the
    // primitives above are not. Lines follow the pixel rules of drawLine.
    void setColour(int colour) { colour_ = colour & 15; }
    int colour() const { return colour_; }
    void point(int x, int y);  // current colour
    void point(int x, int y, int colour);
    int lastX() const { return lastX_; }
    int lastY() const { return lastY_; }
    void line(int x1, int y1, int x2, int y2, int colour);
    void lineTo(int x2, int y2, int colour);  // from the last point
    // Only the pixels whose style bit is set are drawn; the others keep
    // their colour. Bit 15 governs the pixel at (x1, y1), bit 14 the next one
    // towards (x2, y2), and so on, repeating every 16 pixels.
    void styledLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style);
    // Outline of the rectangle with opposite corners (x1, y1), (x2, y2).
    void box(int x1, int y1, int x2, int y2, int colour);
    // Round outline: for every offset a = 0, 1, ... with a <= b, where b is
    // sqrt(radius^2 - a^2) rounded to the nearest integer, the eight points
    // (cx +- a, cy +- b) and (cx +- b, cy +- a). The centre is not drawn; a
    // radius below 1 draws nothing.
    void circle(int cx, int cy, int radius, int colour);
    // Every pixel reachable from (x, y) through horizontal and vertical
    // neighbours (inside the viewport) that are not of the border colour
    // becomes the fill colour. Each pixel is visited once, so a fill colour
    // equal to colours already present cannot loop.
    void floodFill(int x, int y, int fillColour, int borderColour);
    void floodFill(int x, int y) { floodFill(x, y, colour_, colour_); }

    // Both corners included; corners may come in any order. Saving and
    // putting back are clipped to the screen, not to the viewport, so that a
    // pop-up always restores exactly what it covered. putRect writes through
    // the plane write mask; (x, y) is where the requested top-left corner
    // goes.
    SavedRect saveRect(int x1, int y1, int x2, int y2) const;
    void putRect(const SavedRect& saved, int x, int y);
    void putRect(const SavedRect& saved) { putRect(saved, saved.x1, saved.y1); }

    // Viewport and world window of the graph operations. The viewport is in
    // screen pixels, corners in any order, and may reach past the screen
    // (whose edges clip as always). Setting a viewport keeps the world
    // window, which then maps onto the new viewport.
    void setViewport(int x1, int y1, int x2, int y2);
    void resetViewport();  // whole screen, no world window
    // wx1 maps to the viewport's left edge, wx2 to its right edge, wy1 to its
    // bottom edge and wy2 to its top edge. With wx1 == wx2 (or wy1 == wy2)
    // every x (or y) maps to the left (or bottom) edge.
    void setWorldWindow(float wx1, float wy1, float wx2, float wy2);
    bool hasWorldWindow() const { return world_; }
    // World (or, without a window, pixel) coordinates to pixels, rounded to
    // the nearest pixel (halves away from zero). Results are clamped to
    // +-2^30; NaN maps to -2^30 (far off the screen).
    int mapX(float wx) const;
    int mapY(float wy) const;
    // These draw nothing when a coordinate is NaN.
    void pointW(float wx, float wy, int colour);
    void lineW(float wx1, float wy1, float wx2, float wy2, int colour);

    // Text cursor (row 1..30, column 1..80, clamped), read by the entry
    // fields.
    void setTextCursor(int row, int column);
    int textCursorRow() const { return cursorRow_; }
    int textCursorColumn() const { return cursorColumn_; }

  private:
    static constexpr std::size_t kPixelBytes = std::size_t{kRowBytes} * kHeight;
    static constexpr std::size_t kMarkWords = std::size_t{kWidth} * kHeight / 64;
    static constexpr std::size_t kBlockBytes = kPixelBytes + kMarkWords * 8;

    std::uint8_t* pixels() { return reinterpret_cast<std::uint8_t*>(block_.get()); }
    const std::uint8_t* pixels() const {
        return reinterpret_cast<const std::uint8_t*>(block_.get());
    }
    // floodFill's marks of the pixels already taken, a bit a pixel, all zero
    // between fills.
    std::uint64_t* marks() { return block_.get() + kPixelBytes / 8; }

    // Pixel x of `row` to colour through the plane write mask (x on the
    // screen).
    void put(std::uint8_t* row, std::int64_t x, int colour) {
        std::uint8_t& p = row[x >> 1];
        const int shift = (x & 1) != 0 ? 0 : 4;
        const int write = writeMask_ << shift;
        p = static_cast<std::uint8_t>((p & ~write) | ((colour << shift) & write));
    }
    // Plot one pixel through the plane write mask; off-screen is skipped.
    void plot(std::int64_t x, std::int64_t y, int colour) {
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
        put(pixels() + y * kRowBytes, x, colour);
    }
    // Plot one pixel of a general operation (also clipped to the viewport).
    void plotClipped(std::int64_t x, std::int64_t y, int colour) {
        if (inViewport(x, y)) plot(x, y, colour);
    }
    // Row y, pixels x1..x2 (x1 <= x2), clamped to the screen.
    void span(std::int64_t y, std::int64_t x1, std::int64_t x2, int colour);
    // A horizontal or vertical line, both ends included, clipped to the
    // screen (and to the viewport); false, and nothing drawn, for any other.
    bool straightLine(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                      int colour, bool clipped);
    void resetState();
    bool inViewport(std::int64_t x, std::int64_t y) const {
        return x >= vx1_ && x <= vx2_ && y >= vy1_ && y <= vy2_;
    }
    // Calls plotFn(x, y) for the pixels of the line (x1, y1)-(x2, y2) by the
    // rules of drawLine, skipping the stretch whose major coordinate is off
    // the screen.
    template <class Plot>
    static void traceLine(int x1, int y1, int x2, int y2, Plot&& plotFn);
    // Every change of the pixels goes through here.
    void touch() {
        ++generation_;
        blank_ = false;
    }

    // The pixels, then floodFill's marks: one block of zeroed memory, of
    // which only the pages of the marks that fills reach are ever touched.
    struct FreeBlock {
        void operator()(std::uint64_t* p) const;
    };
    static std::unique_ptr<std::uint64_t[], FreeBlock> zeroedBlock();
    std::unique_ptr<std::uint64_t[], FreeBlock> block_;

    std::array<Rgb6, 16> palette_{};
    std::uint64_t generation_ = 0;
    bool blank_ = true;  // every pixel 0, nothing drawn since the last clear
    int writeMask_ = 0x0F;
    int displayMask_ = 0x0F;
    int border_ = 0;
    bool refreshOn_ = true;
    bool graphics_ = false;
    const std::uint8_t* font_;
    int fontHeight_ = 16;
    int colour_ = 15;
    int lastX_ = 0, lastY_ = 0;
    int vx1_ = 0, vy1_ = 0, vx2_ = kWidth - 1, vy2_ = kHeight - 1;
    bool world_ = false;
    float wx1_ = 0, wy1_ = 0, wx2_ = 1, wy2_ = 1;
    int cursorRow_ = 1, cursorColumn_ = 1;
    // floodFill's lists, kept from one fill to the next. A copy of a screen
    // starts with lists of its own.
    struct FillLists {
        struct Run {
            int y, x1, x2;
        };
        std::vector<Run> runs;
        std::vector<std::pair<int, int>> seeds;

        FillLists() = default;
        FillLists(const FillLists&) {}
        FillLists& operator=(const FillLists&) { return *this; }
    };
    FillLists fill_;
};

// The frame as 0xAARRGGBB pixels through the display mask and the palette,
// 640 * 480 entries, alpha FFh. A 6-bit value v becomes (v * 255 + 31) / 63,
// the nearest 8-bit value (21 -> 55h, 42 -> AAh, 63 -> FFh).
void frameToRgba(const Screen& screen, std::uint32_t* out);
// One palette entry widened to 0xAARRGGBB.
std::uint32_t paletteRgba(const Screen& screen, int index);

}  // namespace vga
