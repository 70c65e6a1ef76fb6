// The contents of every menu, filled once at start-up.
#pragma once

#include "core/state.h"

namespace core {
void buildMenus(Menus& menus);
// Sets the texts of the Espectro box from the two file names.
void fillSpectrumChoice(ProgramState& st);
}  // namespace core
