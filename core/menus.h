// The contents of every menu, filled once at start-up, and the row a menu
// command has in its menu's table.
#pragma once

#include "core/state.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace core {

void buildMenus(Menus& menus);
// Sets the texts of the Espectro box from the two file names.
void fillSpectrumChoice(ProgramState& st);

// One command of a menu: the hot key of its item, why it may not run now
// (the message, UTF-8, or nullptr; no refusal function: it always may), and
// what it does. The menu loop shows the refusal, or runs the command and
// takes the menu off, keeps the new picture and closes the menu when the
// command says so.
struct CommandRow {
    const char* hotKey;
    const char* (*refusal)(const ProgramState& st);
    toolkit::MenuOutcome (*run)(ProgramState& st, toolkit::Ui& ui);
};

}  // namespace core
