// The read-out cross and the zoom rectangle, drawn through the plane write
// mask 08h. Only bit 3 of the pixels under their strokes changes: setting
// it shows the strokes as the bright versions of the colours underneath,
// clearing it gives those colours back exactly. The graph window draws only
// colours below 8 inside the plot area, so moving the overlay leaves no
// trace there. The read-out is written as text cells in colour 14 on 0:
// bit 3 is set on the strokes and cleared on the rest of each cell, so a
// new read-out of 22 characters replaces the previous one.
#include "graphs/cursor.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/numtext.h"
#include "graphs/plot.h"
#include "toolkit/text.h"

namespace graphs {

namespace {

constexpr int kOverlay = 0x08;
constexpr int kAllPlanes = 0x0F;
constexpr int kReadoutLength = 22;
constexpr int kStartStep = 8;

using platform::key::kCtrlLeft;
using platform::key::kCtrlRight;
using platform::key::kDown;
using platform::key::kLeft;
using platform::key::kPgDn;
using platform::key::kPgUp;
using platform::key::kRight;
using platform::key::kUp;

// Puts the write mask back to all planes however the loop ends (also when
// the run is ended from a key poll).
struct AllPlanesAtEnd {
    vga::Screen& s;
    ~AllPlanesAtEnd() { s.setPlaneWriteMask(kAllPlanes); }
};

// Exchanges inverted bounds; false when either range is empty.
bool orderedAndOpen(core::WindowLimits& w) {
    if (w.xMax < w.xMin) std::swap(w.xMin, w.xMax);
    if (w.yMin > w.yMax) std::swap(w.yMin, w.yMax);
    return !(w.yMax == w.yMin || w.xMin == w.xMax);
}

bool ends(const std::string& key) {
    const int c = toolkit::ordinaryCode(key);
    return c == platform::key::kReturn || c == platform::key::kEsc;
}

// A digit key 1..9 sets the step; other keys leave it.
void maybeStep(const std::string& key, int& step) {
    if (key.size() != 1) return;
    const double n = core::parseNumber(key);
    if (n >= 1 && n <= 9) step = static_cast<int>(n);
}

void cross(vga::Screen& s, int x, int y, int colour) {
    s.drawLine(x, y - 8, x, y + 8, colour);
    s.drawLine(x - 14, y, x + 14, y, colour);
}

void outline(vga::Screen& s, int l, int t, int r, int b, int colour) {
    s.drawLine(l, t, l, b, colour);
    s.drawLine(l, b, r, b, colour);
    s.drawLine(r, b, r, t, colour);
    s.drawLine(r, t, l, t, colour);
}

}  // namespace

std::string cursorReadout(const core::WindowLimits& w, const core::PlotFrame& f, int cx, int cy) {
    // In double precision: a range between limits near the ends of the
    // single range does not fit a single, the value under the cross does.
    const auto along = [](float from, float to, int pixels, int span) {
        return static_cast<float>(from + pixels * (static_cast<double>(to) - from) / span);
    };
    float wx = along(w.xMin, w.xMax, cx - f.left, f.right - f.left);
    float wy = along(w.yMin, w.yMax, f.bottom - cy, f.bottom - f.top);
    std::string xt, yt;
    core::roundToText(wx, 7, 2, xt, "E");
    core::roundToText(wy, 7, 2, yt, "E");
    std::string text = "( " + xt + " , " + yt + " ) ";
    if (text.size() < kReadoutLength) text.resize(kReadoutLength, ' ');
    return text;
}

void graphCursor(toolkit::Ui& ui, core::WindowLimits& limits, const core::PlotFrame& f, int colour,
                 std::int16_t& error) {
    error = 0;
    if (!orderedAndOpen(limits)) {
        error = 1;
        return;
    }
    vga::Screen& s = ui.screen;
    s.setPlaneDisplayMask(kAllPlanes);
    AllPlanesAtEnd restore{s};
    int cx = nearestPixel((f.left + f.right) / 2.0), cy = nearestPixel((f.top + f.bottom) / 2.0);
    s.setPlaneWriteMask(kOverlay);

    // The read-out sits inside the top-left corner of the plot area.
    const int rx = f.left + 8, ry = 18 * (f.top / 16);
    auto readout = [&] { toolkit::drawText(s, rx, ry, cursorReadout(limits, f, cx, cy), 14, 0); };
    readout();
    cross(s, cx, cy, colour);

    int step = kStartStep;
    for (;;) {
        const std::string key = ui.pollKey();
        if (ends(key)) break;
        if (toolkit::isExtended(key)) {
            int nx = cx, ny = cy;
            switch (toolkit::extendedCode(key)) {
                case kRight:
                    nx = std::min(cx + step, static_cast<int>(f.right));
                    break;
                case kLeft:
                    nx = std::max(cx - step, static_cast<int>(f.left));
                    break;
                case kDown:
                    ny = std::min(cy + step, static_cast<int>(f.bottom));
                    break;
                case kUp:
                    ny = std::max(cy - step, static_cast<int>(f.top));
                    break;
                default:
                    break;
            }
            if (nx == cx && ny == cy) continue;
            cross(s, cx, cy, 0);
            cx = nx;
            cy = ny;
            cross(s, cx, cy, colour);
            readout();
        } else {
            maybeStep(key, step);
        }
    }
}

void adjustLimits(toolkit::Ui& ui, core::WindowLimits& limits, const core::PlotFrame& f, int colour,
                  std::int16_t& error) {
    error = 0;
    if (!orderedAndOpen(limits)) {
        error = 1;
        return;
    }
    vga::Screen& s = ui.screen;
    s.setPlaneDisplayMask(kAllPlanes);
    AllPlanesAtEnd restore{s};
    const int left = f.left, top = f.top, right = f.right, bottom = f.bottom;
    // The middle half of the plot in each direction.
    int l = nearestPixel(left + (right - left) / 4.0),
        r = nearestPixel(right - (right - left) / 4.0);
    int t = nearestPixel(top + (bottom - top) / 4.0),
        b = nearestPixel(bottom - (bottom - top) / 4.0);
    s.setPlaneWriteMask(kOverlay);
    outline(s, l, t, r, b, colour);

    int step = kStartStep;
    std::string key;
    for (;;) {
        key = ui.pollKey();
        if (ends(key)) break;
        if (!toolkit::isExtended(key)) {
            maybeStep(key, step);
            continue;
        }
        // One edge moves; opposite edges keep at least step pixels apart.
        int nl = l, nr = r, nt = t, nb = b;
        switch (toolkit::extendedCode(key)) {
            case kRight:
                nl = std::min(l + step, r - step);
                break;
            case kLeft:
                nl = std::max(l - step, left);
                break;
            case kCtrlRight:
                nr = std::min(r + step, right);
                break;
            case kCtrlLeft:
                nr = std::max(r - step, l + step);
                break;
            case kDown:
                nt = std::min(t + step, b - step);
                break;
            case kUp:
                nt = std::max(t - step, top);
                break;
            case kPgDn:
                nb = std::min(b + step, bottom);
                break;
            case kPgUp:
                nb = std::max(b - step, t + step);
                break;
            default:
                break;
        }
        if (nl == l && nr == r && nt == t && nb == b) continue;
        // The old outline off, the new one on: the moved edge at its new
        // place and the two edges beside it meeting it, corners included.
        outline(s, l, t, r, b, 0);
        l = nl, r = nr, t = nt, b = nb;
        outline(s, l, t, r, b, colour);
    }
    s.setPlaneWriteMask(kAllPlanes);

    if (toolkit::ordinaryCode(key) == platform::key::kReturn) {
        // All four from the old limits, then stored. Worked out in double
        // precision: the rectangle lies inside the window, so the new limits
        // fit a single even where the width of the old range does not.
        const core::WindowLimits old = limits;
        const double dx = static_cast<double>(old.xMax) - old.xMin;
        const double dy = static_cast<double>(old.yMax) - old.yMin;
        const auto along = [](float from, int pixels, double range, int span) {
            return static_cast<float>(from + pixels * range / span);
        };
        limits.xMin = along(old.xMin, l - left, dx, right - left);
        limits.xMax = along(old.xMin, r - left, dx, right - left);
        limits.yMax = along(old.yMin, bottom - t, dy, bottom - top);
        limits.yMin = along(old.yMin, bottom - b, dy, bottom - top);
        return;
    }
    // Esc: the rectangle off again, the limits as they were.
    s.setPlaneWriteMask(kOverlay);
    s.drawLine(l, t, r, t, 0);
    s.drawLine(r, t, r, b, 0);
    s.drawLine(r, b, l, b, 0);
    s.drawLine(l, b, l, t, 0);
    s.setPlaneWriteMask(kAllPlanes);
    error = 1;
}

}  // namespace graphs
