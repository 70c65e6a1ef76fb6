// The frame, background, zero lines, ticks, number labels and titles of the
// plot area.
//
// Ticks are not searched for at round numbers: each axis has a fixed number
// of equally spaced positions between its limits (both ends included), each
// position is rounded for display (inwards at the two ends, to the nearest
// value in between), and the tick and label go to the rounded value. A
// position whose rounded value falls outside the range by 1 % of the range
// or more is left out.
#include "graphs/axes.h"

#include <algorithm>
#include <cmath>

#include "core/numtext.h"
#include "graphs/plot.h"
#include "toolkit/text.h"

namespace graphs {

namespace {

constexpr std::uint16_t kDashed = 0xF0F0;
constexpr int kLabelRightEdge = 635;  // x labels end here at the latest
constexpr int kTitleRightEdge = 639;  // and the x title here

int signOf(float v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

int length(const std::string& s) {
    return static_cast<int>(s.size());
}

// Position w (1..count) of an axis from lo to hi: its value and rounding
// mode ("e" up at the first, "d" down at the last, "r" in between).
struct Position {
    float value;
    const char* mode;
};
Position position(int w, int count, float lo, float hi) {
    if (w == 1) return {lo, "e"};
    if (w == count) return {hi, "d"};
    const float step = (hi - lo) / static_cast<float>(count - 1);
    return {lo + static_cast<float>(w - 1) * step, "r"};
}

// Whether a rounded position is drawn: close enough to where it should be,
// or inside the range.
bool drawn(float exact, float value, float lo, float hi) {
    return std::fabs(exact - value) / std::fabs(hi - lo) < 0.01f || (lo <= value && value <= hi);
}

}  // namespace

void drawAxes(toolkit::Ui& ui, int left, int top, int right, int bottom, float xMin, float yMin,
              float xMax, float yMax, const std::string& xTitle, const std::string& yTitle,
              const PlotStyle& style) {
    if (yMin == yMax || xMin == xMax) {
        ui.bell();
        return;
    }
    vga::Screen& s = ui.screen;
    const int frameColour = style[0], plotBackground = style[1], numberColour = style[2],
              labelBackground = style[3], xTitleColour = style[4], yTitleColour = style[5],
              tickLength = style[6], labelGap = style[7], xDigits = style[8], yDigits = style[9],
              xWidth = style[10], yWidth = style[11], zeroLineColour = style[14];
    // Both ends are always labelled positions.
    const int xCount = std::max<int>(style[12], 2), yCount = std::max<int>(style[13], 2);

    s.box(left, top, right, bottom, frameColour);
    s.fillRect(left + 1, top + 1, right - 1, bottom - 1, plotBackground);

    // Dashed zero lines, when 0 lies strictly inside a range.
    s.setViewport(left, top, right, bottom);
    s.setWorldWindow(xMin, yMin, xMax, yMax);
    if (signOf(xMin) * signOf(xMax) < 0)
        s.styledLine(s.mapX(0), s.mapY(yMin), s.mapX(0), s.mapY(yMax), zeroLineColour, kDashed);
    if (signOf(yMin) * signOf(yMax) < 0)
        s.styledLine(s.mapX(xMin), s.mapY(0), s.mapX(xMax), s.mapY(0), zeroLineColour, kDashed);
    s.resetViewport();

    const double xSpan = static_cast<double>(xMax) - xMin, ySpan = static_cast<double>(yMax) - yMin;
    auto pixelX = [&](float v) { return (static_cast<double>(v) - xMin) * (right - left) / xSpan; };
    auto pixelY = [&](float v) { return (static_cast<double>(yMax) - v) * (bottom - top) / ySpan; };

    // The x title goes halfway between the end of the last label but one and
    // the start of the last label. Should either be left out, the place it
    // would have had on the plot area stands in for it.
    int prevLabelEnd = nearestPixel(left + (right - left) * static_cast<double>(xCount - 2) /
                                               static_cast<double>(xCount - 1));
    int lastLabelStart = right;
    for (int w = 1; w <= xCount; ++w) {
        const Position p = position(w, xCount, xMin, xMax);
        float value = p.value;
        std::string label;
        core::roundToText(value, xWidth, xDigits, label, p.mode);
        if (!drawn(p.value, value, xMin, xMax)) continue;
        const int n = length(label);
        int lx = nearestPixel(pixelX(value) + (left - 4 * n));
        if (lx + 8 * n > kLabelRightEdge) lx = kLabelRightEdge - 8 * n;
        toolkit::drawText(s, lx, bottom + labelGap, label, numberColour, labelBackground);
        if (w == xCount - 1) prevLabelEnd = lx + 8 * n;
        if (w == xCount) lastLabelStart = lx;
        const int tx = nearestPixel(pixelX(value) + left);
        s.drawLine(tx, bottom, tx, bottom - tickLength, frameColour);
    }
    int titleX = nearestPixel((lastLabelStart + prevLabelEnd) / 2.0);

    // The y title goes halfway between the two topmost labels (or where they
    // would have been).
    int prevLabelY = nearestPixel((bottom - top) / static_cast<double>(yCount - 1) + (top - 8));
    int lastLabelY = top - 8;
    for (int w = 1; w <= yCount; ++w) {
        const Position p = position(w, yCount, yMin, yMax);
        float value = p.value;
        std::string label;
        core::roundToText(value, yWidth, yDigits, label, p.mode);
        if (!drawn(p.value, value, yMin, yMax)) continue;
        const int n = length(label);
        const int ly = nearestPixel(pixelY(value) + (top - 8));
        toolkit::drawText(s, left - 8 * n - labelGap, ly, label, numberColour, labelBackground);
        if (w == yCount - 1) prevLabelY = ly;
        if (w == yCount) lastLabelY = ly;
        const int ty = nearestPixel(pixelY(value) + top);
        s.drawLine(left, ty, left + tickLength, ty, frameColour);
    }
    const int titleY = nearestPixel((lastLabelY + prevLabelY) / 2.0);

    const int nx = length(xTitle);
    titleX -= 4 * nx;
    if (titleX + 8 * nx > kTitleRightEdge) titleX = kTitleRightEdge - 8 * nx;
    toolkit::drawText(s, titleX, nearestPixel(bottom + labelGap * 2.8), xTitle, xTitleColour,
                      labelBackground);
    toolkit::drawText(s, nearestPixel(left - 8 * length(yTitle) - labelGap * 2.5), titleY, yTitle,
                      yTitleColour, labelBackground);
}

}  // namespace graphs
