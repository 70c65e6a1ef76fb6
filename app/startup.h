// Start-up: state, configuration, image, graphics mode and the title screen.
#pragma once

#include <filesystem>

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {

struct StartupOptions {
    // Folder searched for f1s16x32.bin when it is not in the current
    // directory of drive C: (the program's data folder).
    std::filesystem::path dataDir;
    // Inter-application area file; empty: the default place.
    std::filesystem::path icaPath;
};

// Steps 1 to 12 of start-up: everything up to the title screen.
void startUp(core::ProgramState& st, toolkit::Ui& ui, const StartupOptions& options);
void drawTitleScreen(core::ProgramState& st, vga::Screen& s);
// The credit line of the title screen (CP437).
std::string creditLine();

}  // namespace app
