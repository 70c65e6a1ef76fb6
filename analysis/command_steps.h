// Steps the analysis commands share: showing a new graph, the work list, the
// spectrum choice, and the end of a command.
#pragma once

#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace analysis {

// A newly computed graph (graphState already set): the menu taken off, the
// work area cleared, the limits fitted, the window drawn and kept as the
// picture under the menu. The command then closes the menu over it.
void showNewGraph(core::ProgramState& st, toolkit::Ui& ui);

// The graph of an experiment worked out from its own files: the kind is
// marked computed, or not when it holds no point; the menu is taken off
// and, when computed, the graph shown in place of the one before.
void showExperimentGraph(core::ProgramState& st, toolkit::Ui& ui, std::int16_t kind, bool computed);

// Points 1..count of (x, y) that belong to one command: its work list, or
// the few points it draws on the graph.
struct PointList {
    core::PointArray x{}, y{};
    core::PointArray dy = core::noValues();  // the uncertainty of y, where known
    int count = 0;
};

// The work list: the points 1..n of (x, y) that have a value and lie inside
// the window limits, borders included, in order. Its size is recorded in
// workCount.
void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   int n, PointList& list);
// The same with the uncertainties dy of y carried along (nullptr: none).
void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   const core::PointArray* dy, int n, PointList& list);

// The work list of the transmission curve, with its uncertainties.
void buildTransmissionList(core::ProgramState& st, PointList& work);

// Points i and j of a list as a list of two.
PointList segmentOf(const PointList& list, int i, int j);
// Draws the points of a list in the graph window (its limits and plot
// frame) with a plotSeries code: 0 a line, 10 filled circles.
void plotPoints(core::ProgramState& st, toolkit::Ui& ui, const PointList& points, int colour,
                int code);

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
