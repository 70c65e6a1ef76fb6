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

}  // namespace graphs
