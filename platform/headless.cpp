// Headless platform: the key script drives the program.
#include "platform/headless.h"

#include <utility>

namespace platform {

HeadlessPlatform::HeadlessPlatform(std::vector<ScriptEvent> events, SnapshotFn snapshot)
    : events_(std::move(events)), snapshot_(std::move(snapshot)) {}

std::string HeadlessPlatform::pollKey() {
    while (next_ < events_.size()) {
        const ScriptEvent& ev = events_[next_++];
        switch (ev.kind) {
            case ScriptEvent::Kind::Key:
                return ev.key;
            case ScriptEvent::Kind::Wait:
                clock_ += ev.seconds;
                return "";
            case ScriptEvent::Kind::Shot:
            case ScriptEvent::Kind::Text:
            case ScriptEvent::Kind::State:
                if (snapshot_) snapshot_(ev.kind, ev.path);
                break;
        }
    }
    throw ProgramEnd{0};
}

}  // namespace platform
