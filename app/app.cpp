// The program as a whole: start-up, the main loop, and the snapshots a run
// writes (screenshot, screen text, state).
#include "app/app.h"

#include <cstring>
#include <string>
#include <system_error>

#include "app/main_loop.h"
#include "app/open_files.h"
#include "app/screen_picture.h"
#include "core/state_json.h"
#include "platform/file_save.h"
#include "platform/png_writer.h"
#include "vga/screen_text.h"

#ifndef KELVANO_DATA_DIR
// Used only when the build does not define the folder; programDataDir() falls back on it.
#define KELVANO_DATA_DIR "/usr/local/share/kelvano"
#endif
#ifndef KELVANO_VERSION
#define KELVANO_VERSION "0.1.0"
#endif

namespace app {

using core::ProgramState;
using core::stateJson;

namespace {

// Saved whole, as every file the program writes (a pipe takes the bytes as
// they come: --text /dev/stdout).
bool writeAll(const std::string& path, const std::string& bytes, std::string& error) {
    const int err =
        platform::writeWholeFile(path, bytes, platform::WholeFileWrite::Mode::ReplaceOrPipe);
    if (err != 0) {
        error = "cannot write '" + path + "': " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace

void runProgram(ProgramState& st, toolkit::Ui& ui, const StartupOptions& options) {
    const PictureKey f12(st, ui);
    startUp(st, ui, options);
    if (!options.spectra.empty()) openNamedSpectra(st, ui, options.spectra);
    runMainLoop(st, ui);
    ui.screen.leaveGraphicsMode();
}

bool writeSnapshot(platform::ScriptEvent::Kind kind, const std::string& path,
                   const ProgramState& st, const toolkit::Ui& ui, std::string& error) {
    using Kind = platform::ScriptEvent::Kind;
    switch (kind) {
        case Kind::Shot:
            return platform::writeScreenshot(ui.screen, path, error);
        case Kind::Text:
            return writeAll(path, vga::screenText(ui.screen), error);
        case Kind::State:
            return writeAll(path, stateJson(st, ui.bells), error);
        // Key and Wait write nothing and end in the error below. Without a default, compilers can
        // warn when a new kind is not handled.
        case Kind::Key:
        case Kind::Wait:
            break;
    }
    error = "not a snapshot";
    return false;
}

const char* programVersion() {
    return KELVANO_VERSION;
}

std::filesystem::path programDataDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // Beside the program (a build folder), else the share folder of the
        // prefix the program was installed under (also after a move).
        const std::filesystem::path dir = exe.parent_path();
        for (const std::filesystem::path& candidate :
             {dir, dir.parent_path() / "share" / "kelvano"}) {
            if (std::filesystem::is_regular_file(candidate / "f1s16x32.bin", ec)) return candidate;
        }
    }
    return KELVANO_DATA_DIR;
}

std::filesystem::path shippedDemoDir() {
    const std::filesystem::path data = programDataDir();
    std::error_code ec;
    if (std::filesystem::is_directory(data / "shipped-demo", ec)) return data / "shipped-demo";
    return data / "demo";
}

}  // namespace app
