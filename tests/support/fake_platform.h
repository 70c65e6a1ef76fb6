// A scripted platform for tests that call the program's parts directly:
// keys come from a queue, bells are counted, the clock stands where the test
// puts it, and nothing is shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"

namespace vga {
class Screen;
}

namespace kvtest {

// An empty queue ends the run with ProgramEnd{1}: a test that did not expect
// to be asked for a key fails instead of hanging. A subclass can answer a
// poll itself, or note what the screen shows, in beforeKey().
class QueuePlatform : public platform::Platform {
  public:
    std::deque<std::string> keys;
    long bells = 0;
    double clock = 0;

    std::string pollKey() override {
        if (std::optional<std::string> own = beforeKey()) return *own;
        if (keys.empty()) throw platform::ProgramEnd{1};
        std::string k = std::move(keys.front());
        keys.pop_front();
        return k;
    }
    void bell() override { ++bells; }
    double clockSeconds() override { return clock; }
    void present(const vga::Screen&) override {}
    void idle() override {}

  protected:
    // Called at every poll before the queue is read; a key returned here
    // answers the poll and leaves the queue as it is.
    virtual std::optional<std::string> beforeKey() { return std::nullopt; }
};

}  // namespace kvtest
