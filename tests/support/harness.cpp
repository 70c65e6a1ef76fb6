/*
 * Plays key scripts against the program without a real display, either through a whole run on a
 * folder that serves as drive C or through a Direct object whose parts a test calls itself. Both
 * parse the script into events for a HeadlessPlatform, whose callback takes the snapshots: a whole
 * run writes them to files, a Direct object keeps them in memory as text. The screen has to exist
 * before the Ui, and so does the platform, whose callback therefore reaches the Ui only when a
 * snapshot is due. The remaining helpers make folders and files, pick rows out of snapshots and
 * put together key strings.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "core/menus.h"
#include "platform/key_script.h"
#include "tests/support/frames.h"
#include "tests/support/process_root.h"
#include "vga/screen_text.h"

namespace kvtest {

std::string Run::row(int r) const {
    return vga::rowText(*screen, r);
}

std::filesystem::path tempDir(const std::string& tag) {
    static ProcessRoot root("kvtest-");
    const std::string stem = tag + "-";
    // create_directory reports whether it made the folder, so the first
    // name it makes is new for this call.
    for (int i = 0; i < 1000000; ++i) {
        const std::filesystem::path dir = root.path() / (stem + std::to_string(i));
        std::error_code ec;
        // An existing folder gives false with no error code, and the loop tries the next number: a
        // second call with the tag "ica" passes over ica-0 and makes ica-1. A real error would
        // only repeat, so it throws at once.
        if (std::filesystem::create_directory(dir, ec)) return dir;
        if (ec) throw std::runtime_error("cannot create " + dir.string() + ": " + ec.message());
    }
    throw std::runtime_error("no free temporary folder name for " + tag);
}

Direct::Direct(const std::string& script) {
    std::vector<platform::ScriptEvent> events;
    platform::ScriptError err;
    EXPECT_TRUE(platform::parseKeyScript(script, events, err)) << err.message;
    // The callback holds this, so the object must stay at its address while the platform can still
    // call it. It ignores the kind and path of the event and stores the screen's text in script
    // order.
    platform = std::make_unique<platform::HeadlessPlatform>(
        std::move(events), [this](platform::ScriptEvent::Kind, const std::string&) {
            snapshots.push_back(vga::screenText(*screen));
        });
    ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*screen, *platform});
    // Nothing here goes through app::runProgram, so graphics mode and the menus are set up by hand
    // before the test calls any part.
    screen->enterGraphicsMode();
    core::buildMenus(st->menus);
}

// Snapshots count from 0, and at() throws if the script took fewer than the test expects.
std::string Direct::row(std::size_t n, int r) const {
    return textRow(snapshots.at(n), r);
}

std::vector<std::uint8_t> Direct::frame() const {
    return frameBytes(*screen);
}

// Rows count from 1: for the text "a", "b", "c" on three lines, row 2 reads twice and gives "b".
// Row 0 reads nothing and gives an empty string.
std::string textRow(const std::string& text, int r) {
    std::istringstream in(text);
    std::string line;
    for (int i = 0; i < r && std::getline(in, line); ++i) {
    }
    return line;
}

std::string fileRow(const std::filesystem::path& file, int r) {
    return textRow(readFile(file), r);
}

std::string textShot(const std::filesystem::path& file) {
    return "{text " + file.string() + "}";
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Each call hands out its own copy, so a test may change or delete files without disturbing the
// built demo or another test.
std::filesystem::path demoDir() {
    const std::filesystem::path copy = tempDir("demo-drive");
    std::filesystem::copy(std::filesystem::path(KV_BINARY_DIR) / "shipped-demo", copy,
                          std::filesystem::copy_options::recursive);
    return copy;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has an empty parent path, which create_directories cannot make.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> folderNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no specified order, so sorting lets a test compare against a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

std::unique_ptr<Run> runScript(const std::filesystem::path& driveC, const std::string& script) {
    std::vector<platform::ScriptEvent> events;
    platform::ScriptError err;
    if (!platform::parseKeyScript(script, events, err)) {
        ADD_FAILURE() << "malformed key script, line " << err.line << ": " << err.message;
        // Drops whatever was parsed before the error, so that no part of a malformed script is
        // played.
        events.clear();
    }

    auto run = std::make_unique<Run>();
    run->st = std::make_unique<core::ProgramState>();
    run->screen = std::make_unique<vga::Screen>();
    // The callback outlives this function inside the returned Run, so it holds the heap object's
    // address, which stays the same when the unique_ptr is handed over, and not the local
    // variable.
    Run* r = run.get();
    run->platform = std::make_unique<platform::HeadlessPlatform>(
        std::move(events), [r](platform::ScriptEvent::Kind kind, const std::string& path) {
            std::string error;
            if (!app::writeSnapshot(kind, path, *r->st, *r->ui, error)) {
                ADD_FAILURE() << "snapshot " << path << ": " << error;
            }
        });
    run->ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*run->screen, *run->platform});
    run->st->drive = platform::DriveC(driveC);

    app::StartupOptions options;
    options.dataDir = KV_BINARY_DIR;
    // A new folder for each run keeps one run from finding the file another has left.
    options.icaPath = tempDir("ica") / "ica.bin";
    try {
        app::runProgram(*run->st, *run->ui, options);
        run->exited = true;
    } catch (const platform::ProgramEnd&) {
        run->exited = false;
    }
    return run;
}

// Sorted like the result of tableKeys, so a menu and its command table can be compared whatever
// their order. Duplicates stay in, so a key used twice on one side shows up as a difference. Items
// without a key, or with exactly "S", are left out.
std::vector<std::string> commandItemKeys(const toolkit::Menu& menu) {
    std::vector<std::string> keys;
    for (const toolkit::MenuItem& item : menu.items)
        if (!item.hotKey.empty() && item.hotKey != "S") keys.push_back(item.hotKey);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<std::string> tableKeys(std::span<const core::CommandRow> table) {
    std::vector<std::string> keys;
    for (const core::CommandRow& row : table) keys.emplace_back(row.hotKey);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::string repeat(const std::string& key, int times) {
    std::string keys;
    for (int i = 0; i < times; ++i) keys += key;
    return keys;
}

// The twelve {del} keys are there to clear the field's old contents first, so this relies on those
// being no longer than twelve characters.
std::string typed(const std::string& text) {
    return repeat("{del}", 12) + text + "{enter}";
}

}  // namespace kvtest
