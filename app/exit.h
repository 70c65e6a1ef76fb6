// The exit question.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {
// Returns true when the user answered S or s (the program is to end).
bool exitConfirmation(core::ProgramState& st, toolkit::Ui& ui);
}  // namespace app
