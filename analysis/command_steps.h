// Steps the analysis commands share: showing a new graph, the work list, the
// spectrum choice, and the end of a command.
#pragma once

#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace analysis {

// A newly computed graph (graphState already set): the menu taken off, the
// work area cleared, the limits fitted and the window drawn. The command
// then closes the menu over it.
void showNewGraph(core::ProgramState& st, toolkit::Ui& ui);

// The work list: the points 1..n of (x, y) that have a value and lie inside
// the window limits, borders included, in order.
void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   int n);

// Work-list points i and j as points 1 and 2 of segX/segY.
void segmentOf(core::ProgramState& st, int i, int j);
// Draws points 1..n of segX/segY in the graph window (its limits and plot
// frame) with a plotSeries code: 0 a line, 10 filled circles.
void plotSegments(core::ProgramState& st, toolkit::Ui& ui, int n, int colour, int code);

// Which spectrum a command works on: with both loaded, the Espectro box
// (1 unattenuated, 2 attenuated, 0 when it is left with Esc); with one
// loaded, that one; 0 with none.
int chooseSpectrum(core::ProgramState& st, toolkit::Ui& ui);

// The end of a command that drew on the graph: the reporting error policy
// is installed again, the menu taken off and the graph window drawn afresh
// from the state (which removes lines, fills and boxes); the menu closes
// over it.
toolkit::MenuOutcome endCommand(core::ProgramState& st, toolkit::Ui& ui);

}  // namespace analysis
