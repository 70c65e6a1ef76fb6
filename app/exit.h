// The exit question.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace core {
// Returns true when the user answered S or s (the program is to end).
bool exitConfirmation(ProgramState& st, toolkit::Ui& ui);
}  // namespace core
