// Calcular, Duane-Hunt: the short-wavelength limit of every series of a
// measurement file asked for with the Leer name box, the graph of the
// limits against 1/U with the fitted straight line, and Planck's constant.
// The loaded spectra stay as they are. It reads a file, so it lives here
// and joins the Calcular table of analysis/commands.h in calcularCommands().
#pragma once

#include <span>

#include "core/menus.h"
#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace app {

toolkit::MenuOutcome runDuaneHunt(core::ProgramState& st, toolkit::Ui& ui);

// The rows of the Calcular menu: those of analysis::kCalcularCommands and
// Duane-Hunt's.
std::span<const core::CommandRow> calcularCommands();

}  // namespace app
