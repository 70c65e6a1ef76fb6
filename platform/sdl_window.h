// The window platform (SDL2): the frame at an integer scale, letterboxed in
// the border colour, keys as key strings, a short tone as the bell. Built
// as the window module (platform/window_module.h).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/window_module.h"

namespace platform {

class SdlPlatform : public Platform {
  public:
    // Returns nullptr and a one-line reason when no window can be opened.
    static std::unique_ptr<SdlPlatform> open(const WindowOptions& options, std::string& error);
    ~SdlPlatform() override;

    std::string pollKey() override;
    void bell() override;
    double clockSeconds() override;
    void present(const vga::Screen& screen) override;
    void idle() override;
    void showStatus(const std::string& text) override;

    struct Impl;

  private:
    explicit SdlPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// UTF-8 text of one SDL text-input event to key strings; characters that
// code page 437 lacks are reported through `unmapped` (they sound the bell).
void textInputToKeys(const std::string& utf8, std::string& keysOut, int& unmapped);

}  // namespace platform
