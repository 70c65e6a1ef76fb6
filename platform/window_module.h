// The window platform lives in a module of its own (the SDL2 window), loaded
// only when a window is opened: a headless run never loads SDL and the
// libraries it pulls in.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

struct WindowOptions {
    int scale = 0;  // 0: the largest integer scale that fits the desktop
    std::string title = "kelvano";
};

// The module's file name, and the entry point it exports.
constexpr const char* kWindowModuleName = "kelvano-window.so";
constexpr const char* kWindowModuleEntry = "kelvano_open_window_v1";
// The entry: a new window platform, or nullptr and a one-line reason.
using OpenWindowFn = Platform* (*)(const WindowOptions& options, std::string& error);

// Why no window was opened.
enum class WindowFailure {
    None,
    NoModule,   // the module is not there or cannot be loaded
    NoDisplay,  // the module is loaded, but it cannot open a window
};

// Loads the module (beside the program, else in `installedDir` relative to
// the program's folder) and opens the window. Returns nullptr, a one-line
// reason and which of the two failed when the module or the window cannot
// be had.
std::unique_ptr<Platform> openWindow(const WindowOptions& options, const std::string& installedDir,
                                     std::string& error, WindowFailure& failure);

}  // namespace platform
