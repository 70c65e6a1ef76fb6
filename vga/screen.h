// The 640 x 480, 16-colour screen: a frame buffer of 4-bit colour indexes,
// the palette, the plane masks, the current font and the drawing operations.
//
// Every operation takes plain int coordinates; whatever a caller passes,
// nothing outside the buffer is touched (pixels that fall off the screen are
// skipped one by one, see the notes at each operation).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vga {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTextRows = 30;
constexpr int kTextColumns = 80;

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    bool operator==(const Rgb6&) const = default;
};

// The standard VGA 16-colour palette that entering the graphics mode restores.
extern const std::array<Rgb6, 16> kDefaultPalette;

// A rectangle of pixels taken off the screen, to be put back later.
struct SavedRect {
    int x1 = 0, y1 = 0, width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // row by row, colour indexes
    bool empty() const { return pixels.empty(); }
    void release() {  // shrink to nothing once the pop-up is gone
        pixels.clear();
        pixels.shrink_to_fit();
        width = height = 0;
    }
};

class Screen {
public:
    Screen();

    // --- frame buffer --------------------------------------------------
    // Colour index stored at (x, y); 0 for a point off the screen.
    int pixel(int x, int y) const;
    const std::uint8_t* data() const { return pixels_.data(); }
    // Bumped by every change of pixels, palette, masks or refresh, so that a
    // presenter can tell whether there is anything new to show.
    std::uint64_t generation() const { return generation_; }

    // --- the three fast primitives -------------------------------------
    void drawGlyph(int code, int x, int y, int fg, int bg);
    void fillRect(int x1, int y1, int x2, int y2, int colour);
    void drawLine(int x1, int y1, int x2, int y2, int colour);

    // --- display controls -----------------------------------------------
    void setPlaneWriteMask(int mask);
    int planeWriteMask() const { return writeMask_; }
    void setPlaneDisplayMask(int mask);
    int planeDisplayMask() const { return displayMask_; }
    // colour = 65536 * blue + 256 * green + red, each 0..63.
    void setPaletteEntry(int index, std::int32_t colour);
    Rgb6 paletteEntry(int index) const { return palette_[index & 15]; }
    void setBorderColour(int index);
    int borderColour() const { return border_; }
    void setScreenRefresh(bool on);
    bool refreshOn() const { return refreshOn_; }

    // Current font of drawGlyph: a table of 256 glyphs of `height` bytes.
    // The table must outlive its installation.
    void installFont(const std::uint8_t* table, int height);
    void restoreBuiltinFont();
    const std::uint8_t* fontTable() const { return font_; }
    int fontHeight() const { return fontHeight_; }

    // --- modes -----------------------------------------------------------
    // Clears to 0, default palette, built-in font, masks 0Fh, no viewport.
    void enterGraphicsMode();
    void leaveGraphicsMode();
    bool graphicsMode() const { return graphics_; }
    void clearScreen();

    // --- general drawing operations --------------------------------------
    // These are clipped to the viewport; the primitives above are not.
    void setColour(int colour) { colour_ = colour & 15; }
    int colour() const { return colour_; }
    void point(int x, int y);  // current colour
    void point(int x, int y, int colour);
    int lastX() const { return lastX_; }
    int lastY() const { return lastY_; }
    void line(int x1, int y1, int x2, int y2, int colour);
    void lineTo(int x2, int y2, int colour);  // from the last point
    // Only the pixels whose style bit is set are drawn (bit 15 first).
    void styledLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style);
    void box(int x1, int y1, int x2, int y2, int colour);
    void circle(int cx, int cy, int radius, int colour);
    void floodFill(int x, int y, int fillColour, int borderColour);

    // Both corners included; corners may come in any order.
    SavedRect saveRect(int x1, int y1, int x2, int y2) const;
    void putRect(const SavedRect& saved, int x, int y);
    void putRect(const SavedRect& saved) { putRect(saved, saved.x1, saved.y1); }

    // Viewport and world window of the graph operations.
    void setViewport(int x1, int y1, int x2, int y2);
    void resetViewport();  // whole screen, no world window
    void setWorldWindow(float wx1, float wy1, float wx2, float wy2);
    bool hasWorldWindow() const { return world_; }
    // World (or, without a window, pixel) coordinates to pixels.
    int mapX(float wx) const;
    int mapY(float wy) const;
    void pointW(float wx, float wy, int colour);
    void lineW(float wx1, float wy1, float wx2, float wy2, int colour);

    // Text cursor (row 1..30, column 1..80), read by the entry fields.
    void setTextCursor(int row, int column);
    int textCursorRow() const { return cursorRow_; }
    int textCursorColumn() const { return cursorColumn_; }

private:
    // Plot one pixel through the plane write mask; off-screen is skipped.
    void plot(int x, int y, int colour);
    // Plot one pixel of a general operation (also clipped to the viewport).
    void plotClipped(int x, int y, int colour);
    template <class Plot>
    void traceLine(int x1, int y1, int x2, int y2, Plot&& plotFn);
    void touch() { ++generation_; }

    std::array<std::uint8_t, kWidth * kHeight> pixels_{};
    std::array<Rgb6, 16> palette_{};
    std::uint64_t generation_ = 0;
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
};

// The frame as 0xAARRGGBB pixels through the display mask and the palette
// (6-bit values widened to 8 bits), 640 * 480 entries.
void frameToRgba(const Screen& screen, std::uint32_t* out);
// One palette entry widened to 0xAARRGGBB.
std::uint32_t paletteRgba(const Screen& screen, int index);

}  // namespace vga
