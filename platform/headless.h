// Headless platform: keys from a parsed script, a clock that only {wait N}
// advances, no window, no sound.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/key_script.h"
#include "platform/platform.h"

namespace platform {

class HeadlessPlatform : public Platform {
  public:
    using SnapshotFn = platform::SnapshotFn;
    using EndFn = std::function<void()>;

    // end: called when the script is used up, before the run is ended; a
    // program with nothing left to do but exit may exit there, at the key
    // request, instead of unwinding the whole run.
    HeadlessPlatform(std::vector<ScriptEvent> events, SnapshotFn snapshot, EndFn end = nullptr);

    // Takes the next script event: a key is returned; a wait advances the
    // clock and returns ""; a snapshot is written and the next event is
    // taken. When the script is used up, calls `end` and throws
    // ProgramEnd{0}.
    std::string pollKey() override;
    void bell() override { ++bells_; }
    double clockSeconds() override { return clock_; }
    void present(const vga::Screen&) override {}
    void idle() override {}
    void showStatus(const std::string& text) override { status_ = text; }

    long bells() const { return bells_; }
    bool finished() const { return next_ >= events_.size(); }
    // The last notice shown (there is no title to show it in).
    const std::string& status() const { return status_; }

  private:
    std::vector<ScriptEvent> events_;
    SnapshotFn snapshot_;
    EndFn end_;
    std::size_t next_ = 0;
    double clock_ = 0;
    long bells_ = 0;
    std::string status_;
};

}  // namespace platform
