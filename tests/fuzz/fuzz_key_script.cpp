// The key-script parser on arbitrary text.
//
// What the parser promises: a malformed script is refused with the number
// of a line it has and a message, and gives no events; a good one gives
// events that the headless platform can hand out: key strings of one byte
// or "\0" + code, waits of a finite number of seconds, snapshots with a
// file name, in the order of their lines.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/key_script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kvfuzz::asText(data, size);
    int lines = 0;
    for (std::size_t at = 0; at < text.size(); ++lines) {
        const std::size_t nl = text.find('\n', at);
        at = nl == std::string_view::npos ? text.size() : nl + 1;
    }

    std::vector<platform::ScriptEvent> events{platform::ScriptEvent{}};
    platform::ScriptError err;
    if (!platform::parseKeyScript(text, events, err)) {
        KV_FUZZ_CHECK(events.empty(), "a refused script gave events");
        KV_FUZZ_CHECK(
            err.line >= 1 && err.line <= lines,
            "refused on line " + std::to_string(err.line) + " of " + std::to_string(lines));
        KV_FUZZ_CHECK(!err.message.empty(), "refused without a message");
        return 0;
    }

    using Kind = platform::ScriptEvent::Kind;
    int line = 1;
    std::size_t keys = 0;
    for (const platform::ScriptEvent& ev : events) {
        KV_FUZZ_CHECK(ev.line >= line && ev.line <= lines, "events out of line order");
        line = ev.line;
        switch (ev.kind) {
            case Kind::Key:
                KV_FUZZ_CHECK(ev.key.size() == 1 || (ev.key.size() == 2 && ev.key[0] == '\0'),
                              "a key string of neither form");
                KV_FUZZ_CHECK(ev.key != std::string(1, '\0'), "the ordinary key 0");
                ++keys;
                break;
            case Kind::Wait:
                KV_FUZZ_CHECK(std::isfinite(ev.seconds) && ev.seconds >= 0,
                              "a wait of " + std::to_string(ev.seconds) + " seconds");
                break;
            case Kind::Shot:
            case Kind::Text:
            case Kind::State:
                KV_FUZZ_CHECK(!ev.path.empty(), "a snapshot without a file name");
                break;
        }
    }

    // The headless platform hands out exactly the keys, then ends the run.
    std::size_t snapshots = 0, taken = 0;
    platform::HeadlessPlatform p(std::move(events), [&](Kind, const std::string&) { ++snapshots; });
    try {
        for (;;)
            if (!p.pollKey().empty()) ++taken;
    } catch (const platform::ProgramEnd& end) {
        KV_FUZZ_CHECK(end.status == 0, "a used-up script ended with a status");
    }
    KV_FUZZ_CHECK(taken == keys, "the platform handed out a different number of keys");
    return 0;
}
