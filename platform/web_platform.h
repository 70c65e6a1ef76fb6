// The page's platform (WebAssembly build only): the frame into the page's
// canvas, keys from its key-down events, the bell through Web Audio, the
// clock from performance.now(). A key script handed over by the page runs
// first, as a headless run's does, and then the keyboard takes over; a long
// one runs in slices, between which the browser paints the last frame and
// does its own work, so that the page never freezes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/platform.h"

namespace platform {

class WebPlatform : public Platform {
  public:
    using SnapshotFn = platform::SnapshotFn;

    explicit WebPlatform(SnapshotFn snapshot);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    std::string pollKey() override;
    void bell() override;
    double clockSeconds() override;
    void present(const vga::Screen& screen) override;
    void idle() override;
    void showStatus(const std::string& text) override;

    // A key-down of the canvas; true when the page keeps it from the browser.
    bool keyDown(const std::string& key, const std::string& code, bool ctrl, bool alt, bool shift,
                 bool meta);

    // Milliseconds of a script's keys between two returns to the browser.
    static constexpr double kSliceMs = 8;

  private:
    void takeScript();
    void show();  // the last frame presented, into the canvas

    SnapshotFn snapshot_;
    std::deque<std::string> keys_;
    std::vector<ScriptEvent> script_;
    std::size_t next_ = 0;
    bool scriptRunning_ = false;
    double clockOffset_ = 0;               // what the scripts' {wait N} added
    double sliceStart_ = 0;                // when the script's present slice began
    const vga::Screen* screen_ = nullptr;  // the screen last presented
    std::vector<std::uint32_t> rgba_;
    std::uint64_t shownGeneration_ = 0;
    bool shown_ = false;
};

}  // namespace platform
