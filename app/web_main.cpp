// kelvano's main() in the web page (WebAssembly build only). The page has
// mounted its stored files (IndexedDB) at kHome before main runs; drive C:
// is the folder c in it, given the demo spectra on the first visit. The
// program itself is the same as on the desktop: runProgram with a platform
// that draws into the page.
#include <emscripten.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/app.h"
#include "platform/file_save.h"
#include "platform/web_platform.h"

EM_JS(void, kv_drive_ready, (const char* drive),
      { window.kelvanoPage.driveReady(UTF8ToString(drive)); });
EM_JS(void, kv_program_ended, (int status), { window.kelvanoPage.programEnded(status); });

namespace {

namespace fs = std::filesystem;

constexpr const char* kHome = "/home/kelvano";  // kept in IndexedDB by the page
constexpr const char* kData = "/kelvano";       // packed into the page: font, demo folder

// The first visit, or the first after the drive was emptied: the demo
// folder is copied onto drive C:.
void prepareDrive(const fs::path& drive) {
    std::error_code ec;
    const fs::path marker = fs::path(kHome) / "seeded";
    fs::create_directories(drive, ec);
    if (fs::exists(marker, ec)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(kData) / "demo", ec)) {
        if (!e.is_regular_file(ec)) continue;
        const fs::path target = drive / e.path().filename();
        if (!fs::exists(target, ec)) fs::copy_file(e.path(), target, ec);
    }
    platform::writeWholeFile(marker, "1\n");
}

}  // namespace

int main() {
    const fs::path drive = fs::path(kHome) / "c";
    prepareDrive(drive);
    // Snapshots of a key script ({shot F} and the like) land on drive C:.
    if (::chdir(drive.c_str()) != 0) std::cerr << "kelvano: cannot enter " << drive << "\n";
    kv_drive_ready(drive.c_str());

    auto st = std::make_unique<core::ProgramState>();
    auto screen = std::make_unique<vga::Screen>();
    std::unique_ptr<toolkit::Ui> ui;
    st->drive = platform::DriveC(drive);
    platform::WebPlatform page([&](platform::ScriptEvent::Kind kind, const std::string& path) {
        std::string error;
        if (!app::writeSnapshot(kind, path, *st, *ui, error))
            std::cerr << "kelvano: " << error << "\n";
    });
    ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*screen, page});

    app::StartupOptions options;
    options.dataDir = kData;
    int status = 0;
    try {
        app::runProgram(*st, *ui, options);
    } catch (const platform::ProgramEnd& end) {
        status = end.status;
    } catch (const std::exception& e) {
        std::cerr << "kelvano: " << e.what() << "\n";
        status = 1;
    }
    kv_program_ended(status);
    return status;
}
