// Runs the whole program, or one part of it, in-process on a headless
// platform, for tests that check its state, its screen text and its pixels;
// temporary folders and files for those tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/menus.h"
#include "core/state.h"
#include "platform/headless.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace kvtest {

struct Run {
    std::unique_ptr<core::ProgramState> st;
    std::unique_ptr<vga::Screen> screen;
    std::unique_ptr<platform::HeadlessPlatform> platform;
    std::unique_ptr<toolkit::Ui> ui;
    bool exited = false;  // the program ended through the exit question

    // Screen text of row r (1..30), UTF-8.
    std::string row(int r) const;
    int pixel(int x, int y) const { return screen->pixel(x, y); }
    long bells() const { return ui->bells; }
};

// A fresh, empty temporary folder. All folders of one test process lie
// under one folder of its own (kvtest-<pid> in the system's temporary
// folder), which is removed when the process exits normally.
std::filesystem::path tempDir(const std::string& tag);

// A fixture with a fresh temporary folder `dir` for each test, removed when
// the test ends. A subclass that has a SetUp of its own calls this one first.
class TempDirTest : public ::testing::Test {
  protected:
    explicit TempDirTest(std::string tag) : tag_(std::move(tag)) {}
    void SetUp() override { dir = tempDir(tag_); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;

  private:
    std::string tag_;
};

// A fresh copy of the demo drive as it ships (demo spectra, configuration,
// title font), made at each call: no test sees the build's demo folder,
// the drive `make run` shows, nor what another test or call left.
std::filesystem::path demoDir();

// Starts kelvano with drive C: at driveC and feeds it the key script; returns
// when the script is used up or the program has ended. A malformed script
// fails the calling test.
std::unique_ptr<Run> runScript(const std::filesystem::path& driveC, const std::string& script);

// Program state, screen, a headless platform fed from a key script, and a Ui,
// for calling one part of the program directly on a state the test sets.
// The screen starts in graphics mode and the menus are built. Each snapshot
// directive ({text}, {shot}, {state}) records the whole screen text at that
// moment instead of writing a file. A malformed script fails the test.
struct Direct {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    std::unique_ptr<platform::HeadlessPlatform> platform;
    std::unique_ptr<toolkit::Ui> ui;
    std::vector<std::string> snapshots;  // 30 lines of screen text each

    explicit Direct(const std::string& script);
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

    // Text row r (1..30) of snapshot n (0 the first), UTF-8.
    std::string row(std::size_t n, int r) const;
    // The whole frame, one byte a pixel.
    std::vector<std::uint8_t> frame() const;
};

// Line r (1..) of a screen text, without line end; "" past its end.
std::string textRow(const std::string& text, int r);
// Line r of a screen-text file written by a {text} directive.
std::string fileRow(const std::filesystem::path& file, int r);
// The script directive that writes the screen text to `file`.
std::string textShot(const std::filesystem::path& file);
bool contains(const std::string& haystack, const std::string& needle);
// `key` (a key or any piece of script) `times` times over.
std::string repeat(const std::string& key, int times);
// Keys that clear a 12-character entry field, type `text` and press Return.
std::string typed(const std::string& text);

// Writes a file (bytes as given) under a folder; creates parent folders.
// The hot keys of a menu's items that are commands (neither spacers nor
// Salir), and those of a command table, each sorted: a menu and its table
// agree when both are the same.
std::vector<std::string> commandItemKeys(const toolkit::Menu& menu);
std::vector<std::string> tableKeys(std::span<const core::CommandRow> table);

void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);
// The names in a folder (hidden ones too), sorted.
std::vector<std::string> folderNames(const std::filesystem::path& folder);

}  // namespace kvtest
