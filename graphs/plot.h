// Curves and point markers on the plot area.
#pragma once

#include <cstdint>

#include "core/state.h"
#include "vga/screen.h"

namespace graphs {

// The nearest integer, halves to the even neighbour, as a point is placed
// on the screen; kept within +-2^30 (and NaN far off the screen) so that no
// value can overflow the conversion.
int nearestPixel(double v);

// Where plotSeries puts a point: window limits in order (xMin < xMax,
// yMin < yMax) mapped onto the pixel rectangle, xMin to `left` and yMin to
// `bottom`.
class PixelMapping {
  public:
    PixelMapping(float xMin, float xMax, float yMin, float yMax, int left, int right, int top,
                 int bottom);
    int x(float v) const { return nearestPixel(left_ + (static_cast<double>(v) - xMin_) * kx_); }
    int y(float v) const { return nearestPixel(bottom_ - (static_cast<double>(v) - yMin_) * ky_); }

  private:
    double xMin_, yMin_, kx_, ky_;
    int left_, bottom_;
};

// Draws points 1..n of (x, y) inside the window limits, mapped onto the
// pixel rectangle; a point outside the limits (or without a value) is not
// drawn and breaks the line. Inverted limits are put in order in the
// caller's variables first; error becomes 1 (nothing drawn) when the window
// is empty, else 0. code: 0 line, 1..14 (wrapping above) markers, -1 dot,
// -2..-100 dashed line with markers, below -100 nothing.
void plotSeries(vga::Screen& s, float& xMin, float& xMax, float& yMin, float& yMax, int left,
                int right, int top, int bottom, const core::PointArray& x,
                const core::PointArray& y, int n, int markerSize, int colour, int code,
                std::int16_t& error);

// The error bars of a series: at each point inside the limits that has an
// uncertainty dy (above 0), a vertical line from y - dy to y + dy in
// `colour`, cut at the top and bottom of the plot, with a cap of two pixels
// either side at each end that lies inside. The limits are taken in order
// as plotSeries takes them (here in copies).
void plotErrorBars(vga::Screen& s, float xMin, float xMax, float yMin, float yMax, int left,
                   int right, int top, int bottom, const core::PointArray& x,
                   const core::PointArray& y, const core::PointArray& dy, int n, int colour);

// One marker of the given code around pixel (x, y), half-size markerSize.
void drawMarker(vga::Screen& s, int code, int colour, int x, int y, int markerSize);

}  // namespace graphs
