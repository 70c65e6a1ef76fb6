// Runs the whole program in-process on a headless platform, for scenario
// tests that check its state, its screen text and its pixels.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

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

// A fresh, empty temporary folder (removed at process exit is not promised).
std::filesystem::path tempDir(const std::string& tag);
// The folder the build made as the demo drive (demo spectra, config, font).
std::filesystem::path demoDir();

// Starts kelvano with drive C: at driveC and feeds it the key script; returns
// when the script is used up or the program has ended. A malformed script
// fails the calling test.
std::unique_ptr<Run> runScript(const std::filesystem::path& driveC, const std::string& script);

// Writes a file (bytes as given) under a folder; creates parent folders.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
std::string readFile(const std::filesystem::path& path);

}  // namespace kvtest
