// The one graph window.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace graphs {
// Draws the panel, axes, curves and title of the graph selected by
// graphState; clears only what the panel covers.
void drawGraphWindow(core::ProgramState& st, toolkit::Ui& ui);
// Fits the window limits to the data of the current graph.
void initLimits(core::ProgramState& st);
// The graph the Conmutar gráfica command switches to.
std::int16_t nextGraph(const core::ProgramState& st);
}  // namespace graphs
