// The commands of the Gráficos menu, run while a graph is shown, and the
// menu's table. Each takes the menu off the screen first; one that ends
// normally leaves the graph window drawn and closes the menu over it.
#pragma once

#include "core/menus.h"
#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace graphs {

// g, Conmutar gráfica: the next graph that exists, its limits fitted.
toolkit::MenuOutcome switchGraphCommand(core::ProgramState& st, toolkit::Ui& ui);
// I, Inicializar límites: the limits fitted to the data again.
toolkit::MenuOutcome resetLimitsCommand(core::ProgramState& st, toolkit::Ui& ui);
// C, Cursor: the read-out cross; the window is redrawn when it ends, unless
// the window is empty (lastError 1, the menu stays open).
toolkit::MenuOutcome cursorCommand(core::ProgramState& st, toolkit::Ui& ui);
// B, Barras de error: the bars of +-sigma switched on or off, the window
// drawn again.
toolkit::MenuOutcome errorBarsCommand(core::ProgramState& st, toolkit::Ui& ui);
// V, Ventana: the zoom rectangle; Return redraws the window on the new
// limits and closes the menu, Esc (lastError 1) leaves everything as it was
// and keeps the menu open.
toolkit::MenuOutcome windowCommand(core::ProgramState& st, toolkit::Ui& ui);

// Every command of the menu needs a graph on the screen.
inline const char* refusalWithoutGraph(const core::ProgramState& st) {
    if (st.graphState != core::GRAPH_NONE) return nullptr;
    return "  No hay ventanas gráficas abiertas.";
}

// The Gráficos menu, by the hot keys of its items (core/menus.cpp).
inline constexpr core::CommandRow kGraficosCommands[] = {
    {"V", refusalWithoutGraph, windowCommand},      {"C", refusalWithoutGraph, cursorCommand},
    {"I", refusalWithoutGraph, resetLimitsCommand}, {"g", refusalWithoutGraph, switchGraphCommand},
    {"B", refusalWithoutGraph, errorBarsCommand},
};

}  // namespace graphs
