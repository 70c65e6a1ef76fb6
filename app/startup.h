// Start-up: state, configuration, image, graphics mode and the title screen.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "toolkit/texts.h"
#include "toolkit/ui.h"

namespace app {

struct StartupOptions {
    // Folder searched for f1s16x32.bin when it is not in the current
    // directory of drive C: (the program's data folder). When it is empty,
    // findDataDir (if given) finds that folder, asked only then: most runs
    // have the font on drive C:.
    std::filesystem::path dataDir;
    std::filesystem::path (*findDataDir)() = nullptr;
    // The title font the program carries (app/title_font.h), taken before
    // the data folder is looked for; empty: none.
    std::string_view builtinFont;
    // Inter-application area file; empty: the default place.
    std::filesystem::path icaPath;
    // The spectra named on the command line (app/open_files.h), read after
    // the title screen.
    std::vector<std::string> spectra;
};

// Steps 1 to 12 of start-up: everything up to the title screen.
void startUp(core::ProgramState& st, toolkit::Ui& ui, const StartupOptions& options);
void drawTitleScreen(core::ProgramState& st, vga::Screen& s, const toolkit::Texts* texts = nullptr);
// The credit line of the title screen (CP437).
std::string creditLine();

}  // namespace app
