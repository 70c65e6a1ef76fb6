// The graph window.
#pragma once

#include "core/state.h"
#include "vga/screen.h"

namespace graphs {
// Draws the graph selected by graphState.
void drawGraphWindow(core::ProgramState& st, vga::Screen& s);
// Fits the window limits to the data of the current graph.
void initLimits(core::ProgramState& st);
}  // namespace graphs
