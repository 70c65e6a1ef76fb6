// Curves and point markers on the plot area.
//
// Clipping is point-wise: a point is drawn (or joined to the one before it)
// only when both its coordinates lie inside the window limits; a point
// outside, or one without a value, breaks the line, and the next point
// inside starts a new one. No segment is cut at the edge of the window.
#include "graphs/plot.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace graphs {

int nearestPixel(double v) {
    constexpr double kFar = 1 << 30;
    if (!(v > -kFar)) return -(1 << 30);
    if (v > kFar) return 1 << 30;
    return static_cast<int>(std::nearbyint(v));
}

namespace {

constexpr std::uint16_t kDashed = 0xF0F0;  // 4 pixels on, 4 off

// The outline of the marker circles: radius 2 and more as the screen's
// circle draws it (the eight reflections of round(sqrt(r^2 - a^2))); radius
// 1 as the eight neighbours of the centre, so that the fill of the filled
// circle starts on the outline and does nothing.
void markerCircle(vga::Screen& s, int x, int y, int radius, int colour) {
    if (radius >= 2) {
        s.circle(x, y, radius, colour);
        return;
    }
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) s.point(x + dx, y + dy, colour);
}

}  // namespace

void drawMarker(vga::Screen& s, int code, int colour, int x, int y, int markerSize) {
    // A negative half-size from the configuration draws as 0: every shape
    // stays whole instead of losing the parts its loops would skip.
    const int m = std::max(markerSize, 0);
    const int c = colour & 15;
    s.setColour(c);

    const bool dashed = code >= -100 && code <= -2;
    int n = code;
    if (dashed) {
        s.styledLine(s.lastX(), s.lastY(), x, y, c, kDashed);
        n = -(code + 1);
    }
    while (n > 14) n -= 14;

    auto from = [&](int px, int py) { s.point(px, py, c); };
    auto to = [&](int px, int py) { s.lineTo(px, py, c); };

    switch (n) {
        case -1:  // dot
            s.point(x, y, c);
            return;
        case 0:  // line from the last point
            to(x, y);
            return;
        case 1:  // filled square
            for (int i = y - m; i <= y + m; ++i) {
                from(x - m, i);
                to(x + m, i);
            }
            break;
        case 2:  // square outline
            s.box(x - m, y - m, x + m, y + m, c);
            break;
        case 3:  // plus, arms m + 1
            from(x, y - m - 1);
            to(x, y + m + 1);
            from(x - m - 1, y);
            to(x + m + 1, y);
            break;
        case 4:  // diagonal cross
            from(x - m, y - m);
            to(x + m, y + m);
            from(x + m, y - m);
            to(x - m, y + m);
            break;
        case 5:  // triangle pointing up
            from(x, y - m - 1);
            to(x + m + 1, y + m + 1);
            to(x - m - 1, y + m + 1);
            to(x, y - m - 1);
            break;
        case 6:  // star: the diagonal cross and a plus with arms m
            from(x - m, y - m);
            to(x + m, y + m);
            from(x + m, y - m);
            to(x - m, y + m);
            from(x, y - m);
            to(x, y + m);
            from(x - m, y);
            to(x + m, y);
            break;
        case 7:  // circle outline
            markerCircle(s, x, y, m + 1, c);
            break;
        case 8:  // filled triangle pointing up
            for (int i = 1; i <= m; ++i) {
                from(x, y - i);
                to(x + i, y + i);
                to(x - i, y + i);
                to(x, y - i);
            }
            from(x, y);
            break;
        case 9:  // triangle pointing down
            from(x, y + m + 1);
            to(x + m + 1, y - m - 1);
            to(x - m - 1, y - m - 1);
            to(x, y + m + 1);
            break;
        case 10:  // filled circle
            markerCircle(s, x, y, m + 1, c);
            s.floodFill(x + 1, y + 1, c, c);
            break;
        case 11:  // diamond outline
            from(x, y - m - 1);
            to(x - m - 1, y);
            to(x, y + m + 1);
            to(x + m + 1, y);
            to(x, y - m - 1);
            break;
        case 12:  // inverted Y
            from(x - m, y + m);
            to(x, y);
            to(x, y - m);
            from(x + m, y + m);
            to(x, y);
            break;
        case 13:  // Y
            from(x - m, y - m);
            to(x, y);
            to(x, y + m);
            from(x + m, y - m);
            to(x, y);
            break;
        case 14:  // filled diamond
            for (int i = 1; i <= m; ++i) {
                from(x, y - i);
                to(x - i, y);
                to(x, y + i);
                to(x + i, y);
                to(x, y - i);
            }
            from(x, y);
            break;
        default:  // below -100: nothing
            return;
    }
    // Dashed mode: the next dashed line starts at this centre.
    if (dashed) s.point(x, y, c);
}

PixelMapping::PixelMapping(float xMin, float xMax, float yMin, float yMax, int left, int right,
                           int top, int bottom)
    : xMin_(xMin),
      yMin_(yMin),
      kx_(static_cast<double>(right - left) / (static_cast<double>(xMax) - xMin)),
      ky_(static_cast<double>(bottom - top) / (static_cast<double>(yMax) - yMin)),
      left_(left),
      bottom_(bottom) {}

void plotSeries(vga::Screen& s, float& xMin, float& xMax, float& yMin, float& yMax, int left,
                int right, int top, int bottom, const core::PointArray& x,
                const core::PointArray& y, int n, int markerSize, int colour, int code,
                std::int16_t& error) {
    error = 0;
    if (xMax < xMin) std::swap(xMin, xMax);
    if (yMin > yMax) std::swap(yMin, yMax);
    if (yMin == yMax || xMin == xMax) {
        error = 1;
        return;
    }
    const PixelMapping at(xMin, xMax, yMin, yMax, left, right, top, bottom);
    const int last = std::min(n, core::pointCapacity);
    bool first = true;
    for (int i = 1; i <= last; ++i) {
        const float xi = x[static_cast<std::size_t>(i)], yi = y[static_cast<std::size_t>(i)];
        // Written so that a point without a value (NaN) fails the test.
        if (!(xMin <= xi && xi <= xMax && yMin <= yi && yi <= yMax)) {
            first = true;  // the next point inside starts a new line
            continue;
        }
        const int py = at.y(yi);
        const int px = at.x(xi);
        if (code == 0 && first) {
            first = false;
            s.point(px, py, colour);
        } else if (code >= -100 && code <= -2 && first) {
            first = false;
            drawMarker(s, -(code + 1), colour, px, py, markerSize);
            s.point(px, py, colour);
        } else {
            drawMarker(s, code, colour, px, py, markerSize);
        }
    }
}

void plotErrorBars(vga::Screen& s, float xMin, float xMax, float yMin, float yMax, int left,
                   int right, int top, int bottom, const core::PointArray& x,
                   const core::PointArray& y, const core::PointArray& dy, int n, int colour) {
    if (xMax < xMin) std::swap(xMin, xMax);
    if (yMin > yMax) std::swap(yMin, yMax);
    if (yMin == yMax || xMin == xMax) return;
    const double kx = static_cast<double>(right - left) / (static_cast<double>(xMax) - xMin);
    const double ky = static_cast<double>(bottom - top) / (static_cast<double>(yMax) - yMin);
    const int last = std::min(n, core::pointCapacity);
    for (int i = 1; i <= last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const float xi = x[k], yi = y[k], di = dy[k];
        if (!(xMin <= xi && xi <= xMax && yMin <= yi && yi <= yMax) || !(di > 0)) continue;
        const int px = nearestPixel(left + (static_cast<double>(xi) - xMin) * kx);
        // Rows of the ends, kept to the plot (and to int range).
        auto rowOf = [&](double v) {
            const double r = bottom - (v - yMin) * ky;
            return r < top ? top - 1 : r > bottom ? bottom + 1 : nearestPixel(r);
        };
        const int high = rowOf(static_cast<double>(yi) + di);
        const int low = rowOf(static_cast<double>(yi) - di);
        s.drawLine(px, std::max(high, top), px, std::min(low, bottom), colour);
        for (int end : {high, low}) {
            if (end < top || end > bottom) continue;
            s.drawLine(std::max(px - 2, left), end, std::min(px + 2, right), end, colour);
        }
    }
}

}  // namespace graphs
