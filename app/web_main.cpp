// kelvano's main() in the web page (WebAssembly build only). The page has
// mounted its stored files (IndexedDB) at kHome before main runs; drive C:
// is the folder c in it, given the demo spectra on the first visit. The
// program itself is the same as on the desktop: runProgram with a platform
// that draws into the page. Two things differ, for a page that anyone can
// link to with a script in its address: the snapshots of a key script go
// to the folder CAPTURAS of drive C:, each under a new name, never over a
// file; and a save counts once the browser has stored it (a refusal, as
// when its quota is used up, is a full disk to the program). The page
// passes the language of the screen as on the desktop, `--lang LANG`.
// The page's link "Informe" calls kv_write_report with the program state
// the page was handed at the start (kv_drive_ready): the report of every
// section computed so far goes to C:\INFORME.HTM, through the renderer of
// Fichero, Informe, for the page's download of written files.
#include <emscripten.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>

#include "app/app.h"
#include "app/language.h"
#include "app/report_mode.h"
#include "files/report_html.h"
#include "platform/file_save.h"
#include "platform/snapshot_file.h"
#include "platform/stored_file_calls.h"
#include "platform/web_platform.h"

EM_JS(void, kv_drive_ready, (const char* drive, const void* state),
      { window.kelvanoPage.driveReady(UTF8ToString(drive), state); });
EM_JS(void, kv_program_ended, (int status), { window.kelvanoPage.programEnded(status); });
// Everything written so far into IndexedDB: 0 once it is there, else 1.
// clang-format off
EM_ASYNC_JS(int, kv_store_drive, (), {
    return await new Promise((resolve) => window.kelvanoPage.storeNow(resolve));
});
// clang-format on

namespace {

namespace fs = std::filesystem;

constexpr const char* kHome = "/home/kelvano";  // kept in IndexedDB by the page
constexpr const char* kData = "/kelvano";       // packed into the page: font, demo folder
constexpr const char* kSnapshots = "CAPTURAS";  // on drive C:

// The first visit, or the first after the drive was emptied: the demo
// folder is copied onto drive C:. The snapshots' folder is always there, so
// that the program's file lists do not change with the first snapshot.
void prepareDrive(const fs::path& drive) {
    std::error_code ec;
    const fs::path marker = fs::path(kHome) / "seeded";
    fs::create_directories(drive / kSnapshots, ec);
    if (fs::exists(marker, ec)) return;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(kData) / "demo", ec)) {
        if (!e.is_regular_file(ec)) continue;
        const fs::path target = drive / e.path().filename();
        if (!fs::exists(target, ec)) fs::copy_file(e.path(), target, ec);
    }
    platform::writeWholeFile(marker, "1\n");
}

// The language the page asks for: `--lang LANG`, or Spanish.
std::string askedLanguage(int argc, char** argv) {
    std::string lang = "es";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            lang = argv[++i];
        } else {
            std::cerr << "kelvano: the page passed an unknown argument '" << argv[i] << "'\n";
        }
    }
    return lang;
}

}  // namespace

// The report of `state`'s sections written to drive C: as INFORME.HTM (the
// program's current folder); 0 once written, else the error number. The
// page calls it between two keys, never while a command runs.
extern "C" EMSCRIPTEN_KEEPALIVE int kv_write_report(const core::ProgramState* state) {
    if (state == nullptr) return EINVAL;
    const core::ProgramState& st = *state;
    const std::string html =
        files::reportHtml(st.report, app::reportHead(), st.texts.empty() ? nullptr : &st.texts);
    return platform::writeWholeFile(files::kReportName, html);
}

int main(int argc, char** argv) {
    const fs::path drive = fs::path(kHome) / "c";
    prepareDrive(drive);
    if (::chdir(drive.c_str()) != 0) std::cerr << "kelvano: cannot enter " << drive << "\n";
    auto st = std::make_unique<core::ProgramState>();
    kv_drive_ready(drive.c_str(), st.get());

    const platform::StoredFileCalls stored([] { return kv_store_drive(); });
    auto screen = std::make_unique<vga::Screen>();
    std::unique_ptr<toolkit::Ui> ui;
    st->drive = platform::DriveC(drive, &stored);
    platform::WebPlatform page([&](platform::ScriptEvent::Kind kind, const std::string& name) {
        fs::path file;
        std::string error;
        if (int err = platform::newSnapshotFile(drive / kSnapshots, name, file)) {
            std::cerr << "kelvano: no snapshot " << name << ": " << std::strerror(err) << "\n";
        } else if (!app::writeSnapshot(kind, file.string(), *st, *ui, error)) {
            std::cerr << "kelvano: " << error << "\n";
            std::error_code ec;
            fs::remove(file, ec);
        }
    });
    ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*screen, page});
    // A catalogue that is missing leaves the screen Spanish: the page is
    // still of use, and the console says why.
    if (const std::string lang = askedLanguage(argc, argv); lang != "es") {
        std::string error;
        if (app::loadLanguage(lang, kData, st->texts, error))
            ui->texts = &st->texts;
        else
            std::cerr << "kelvano: --lang " << lang << ": " << error << "\n";
    }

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
