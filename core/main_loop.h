// The main loop and the dispatch of every menu.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace core {

// Runs until the exit question is answered with S.
void runMainLoop(ProgramState& st, toolkit::Ui& ui);

// The refusal message (standard message box).
void refuse(ProgramState& st, toolkit::Ui& ui, const char* utf8Message);
// Writes a prompt on the help line.
void showPrompt(vga::Screen& s, const std::string& cp437Text);

}  // namespace core
