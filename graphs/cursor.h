// The read-out cross and the zoom rectangle over the graph window. Both are
// shown as an overlay: while they are on screen, drawing changes only bit 3
// of each pixel (plane write mask 08h), so that drawing in colour 8 turns
// the colours 0..7 under the strokes into their bright versions 8..15 and
// drawing in colour 0 turns them back, and moving them never redraws the
// graph.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"
#include "toolkit/ui.h"

namespace graphs {

// The cross, moved with the arrow keys by a step of 1..9 pixels (digit
// keys; 8 at the start), with the data coordinates under it read out in the
// top-left corner of the plot area, until Return or Esc. Inverted limits
// are put in order first; error becomes 1 (nothing drawn) when the window
// is empty, else 0. The last cross and read-out stay on the screen.
void graphCursor(toolkit::Ui& ui, core::WindowLimits& limits, const core::PlotFrame& frame,
                 int colour, std::int16_t& error);

// The zoom rectangle, starting on the middle half of the plot: the arrows
// move its left and top edges, Ctrl with the horizontal arrows its right
// edge, the page keys its bottom edge. Return makes its inside the new
// window (error 0); Esc erases it and leaves the limits as they were
// (error 1). An empty window draws nothing and gives error 1.
void adjustLimits(toolkit::Ui& ui, core::WindowLimits& limits, const core::PlotFrame& frame,
                  int colour, std::int16_t& error);

// The read-out text of the cursor at pixel (cx, cy).
std::string cursorReadout(const core::WindowLimits& limits, const core::PlotFrame& frame, int cx,
                          int cy);

}  // namespace graphs
