// The commands of the Gráficos menu, run while a graph is shown. Each takes
// the menu off the screen first; one that ends normally leaves the graph
// window drawn, saves the screen under the menu anew (so that closing the
// menu keeps the new picture) and closes the menu.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace graphs {

// g, Conmutar gráfica: the next graph that exists, its limits fitted.
void switchGraphCommand(core::ProgramState& st, toolkit::Ui& ui);
// I, Inicializar límites: the limits fitted to the data again.
void resetLimitsCommand(core::ProgramState& st, toolkit::Ui& ui);
// C, Cursor: the read-out cross; the window is redrawn when it ends, unless
// the window is empty (lastError 1, the menu stays open).
void cursorCommand(core::ProgramState& st, toolkit::Ui& ui);
// V, Ventana: the zoom rectangle; Return redraws the window on the new
// limits and closes the menu, Esc (lastError 1) leaves everything as it was
// and keeps the menu open.
void windowCommand(core::ProgramState& st, toolkit::Ui& ui);

}  // namespace graphs
