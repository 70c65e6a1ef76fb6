// The whole program: options, the platform chosen, start-up, main loop, and
// the snapshots a headless run writes.
#pragma once

#include <filesystem>
#include <string>

#include "app/startup.h"
#include "core/state.h"
#include "platform/key_script.h"
#include "toolkit/ui.h"

namespace app {

// Start-up, title screen and main loop until the exit question accepts.
// ProgramEnd (window closed, script used up) passes through.
void runProgram(core::ProgramState& st, toolkit::Ui& ui, const StartupOptions& options);

// Writes a screenshot (PNG), the screen text or the state JSON.
bool writeSnapshot(platform::ScriptEvent::Kind kind, const std::string& path,
                   const core::ProgramState& st, const toolkit::Ui& ui, std::string& error);

// The folder the program's data (title font) is looked for in after the
// current directory: beside the executable, else the installed data folder.
std::filesystem::path programDataDir();

// The demo folder as it ships, which --home copies: the demo folder of the
// data folder, or in a build folder the copy the build keeps apart
// (shipped-demo), since there the demo folder is the drive `make run` shows
// and holds what was saved on it.
std::filesystem::path shippedDemoDir();

// The version, as --version shows it.
const char* programVersion();

// kelvano's main(): parses the options and runs. Returns the exit status.
int kelvanoMain(int argc, char** argv);

}  // namespace app
