// The one graph window.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace graphs {
// Draws the panel, axes, curves and title of the graph selected by
// graphState (its row in core/graph_kinds.h); clears only what the panel
// covers.
void drawGraphWindow(const core::ProgramState& st, toolkit::Ui& ui);
// The window limits as the curves of that drawing use them: inverted
// limits put in order when the graph plots a series (the axes are drawn
// from the limits as they are).
core::WindowLimits drawnLimits(const core::ProgramState& st);
// drawGraphWindow, then the limits kept as drawn: every command that shows
// the graph goes through here.
void showGraphWindow(core::ProgramState& st, toolkit::Ui& ui);
// Fits the window limits to the data of the current graph.
void initLimits(core::ProgramState& st);
// The graph the Conmutar gráfica command switches to.
std::int16_t nextGraph(const core::ProgramState& st);
}  // namespace graphs
