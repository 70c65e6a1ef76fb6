// The Parámetros commands: six numeric entries and the abscissa choice.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {

// key: 'A', 'N', 'E', 'D', 'C' or 'G'.
void enterParameter(core::ProgramState& st, toolkit::Ui& ui, char key);
// Returns true when a choice was made (the Parámetros menu then closes).
bool chooseAbscissa(core::ProgramState& st, toolkit::Ui& ui);
// The text a value is offered as in its entry field.
std::string shownAs(float value);

}  // namespace app
