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

// Loads the module (beside the program, else in `installedDir` relative to
// the program's folder) and opens the window. Returns nullptr and a
// one-line reason when the module or the window cannot be had.
std::unique_ptr<Platform> openWindow(const WindowOptions& options, const std::string& installedDir,
                                     std::string& error);

}  // namespace platform
