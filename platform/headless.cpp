// Headless platform: the key script drives the program.
#include "platform/headless.h"

#include <utility>

namespace platform {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptEvent> events, SnapshotFn snapshot, EndFn end)
    : events_(std::move(events)), snapshot_(std::move(snapshot)), end_(std::move(end)) {}

std::string HeadlessPlatform::pollKey() {
    std::string key;
    if (playScript(events_, next_, clock_, snapshot_, key)) return key;
    if (end_) end_();
    throw ProgramEnd{0};
}

}  // namespace platform
