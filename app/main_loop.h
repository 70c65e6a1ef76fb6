// The main loop and the dispatch of every menu.
#pragma once

#include <string>

#include "core/state.h"
#include "toolkit/menu.h"
#include "toolkit/ui.h"

namespace app {

// Runs until the exit question is answered with S.
void runMainLoop(core::ProgramState& st, toolkit::Ui& ui);

// The refusal message (standard message box).
void refuse(core::ProgramState& st, toolkit::Ui& ui, const char* utf8Message);

}  // namespace app
