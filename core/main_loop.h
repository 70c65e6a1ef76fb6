// The main loop and the dispatch of every menu.
#pragma once

#include <string>

#include "core/state.h"
#include "toolkit/menu.h"
#include "toolkit/ui.h"

namespace core {

// Runs until the exit question is answered with S.
void runMainLoop(ProgramState& st, toolkit::Ui& ui);

// The refusal message (standard message box).
void refuse(ProgramState& st, toolkit::Ui& ui, const char* utf8Message);
// Writes a prompt on the help line.
void showPrompt(vga::Screen& s, const std::string& cp437Text);

// Saves the screen under a pull-down of that header (with its 14-pixel
// shadow) into `buffer`.
void saveUnderPullDown(vga::Screen& s, const toolkit::MenuHeader& header, vga::SavedRect& buffer);
// Puts a saved rectangle back and shrinks its buffer.
void restoreAndRelease(vga::Screen& s, vga::SavedRect& buffer);

}  // namespace core
