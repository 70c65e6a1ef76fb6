/*
 * Plays key scripts through the headless platform and checks what each poll returns, when
 * snapshots happen and how the program ends. A script is parsed into events, and pollKey works
 * through them: it hands out keys, calls the snapshot callback on the way and moves a simulated
 * clock at a wait. When nothing is left it throws ProgramEnd, so the order of the polls in a test
 * is part of what is tested.
 */
#include "platform/headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_script.h"

using platform::ScriptEvent;

namespace {

const char* kindName(ScriptEvent::Kind kind) {
    switch (kind) {
        case ScriptEvent::Kind::Shot:
            return "shot";
        case ScriptEvent::Kind::Text:
            return "text";
        case ScriptEvent::Kind::State:
            return "state";
        default:
            return "other";
    }
}

std::vector<ScriptEvent> parse(const char* script) {
    std::vector<ScriptEvent> events;
    platform::ScriptError err;
    EXPECT_TRUE(platform::parseKeyScript(script, events, err)) << err.message;
    return events;
}

TEST(Headless, PlaysTheScriptInOrderAndEndsWhenUsedUp) {
    std::vector<std::string> log;
    platform::HeadlessPlatform p(
        parse("a{shot one.png}{text two.txt}{wait 2.5}{up}{state three.json}"),
        [&](ScriptEvent::Kind kind, const std::string& path) {
            log.push_back(std::string(kindName(kind)) + ":" + path + "@" +
                          std::to_string(static_cast<int>(p.clockSeconds() * 10)));
        });
    EXPECT_DOUBLE_EQ(p.clockSeconds(), 0);
    EXPECT_EQ(p.pollKey(), "a");
    EXPECT_TRUE(log.empty());  // the snapshots wait for the next poll

    // Both snapshots are taken, then the wait returns "no key" and moves the
    // clock on.
    EXPECT_EQ(p.pollKey(), "");
    EXPECT_DOUBLE_EQ(p.clockSeconds(), 2.5);
    EXPECT_EQ(log, (std::vector<std::string>{"shot:one.png@0", "text:two.txt@0"}));

    EXPECT_EQ(p.pollKey(), platform::extendedKey(72));
    // The key was the last input, but a snapshot is still waiting, so the script does not yet
    // count as used up.
    EXPECT_FALSE(p.finished());
    try {
        p.pollKey();
        FAIL() << "no ProgramEnd when the script was used up";
    } catch (const platform::ProgramEnd& end) {
        EXPECT_EQ(end.status, 0);
    }
    ASSERT_EQ(log.size(), 3u);  // the last snapshot still happened
    EXPECT_EQ(log[2], "state:three.json@25");
    EXPECT_TRUE(p.finished());
    EXPECT_THROW(p.pollKey(), platform::ProgramEnd);  // and stays ended
}

TEST(Headless, EmptyScriptEndsAtOnceAndBellsAreCounted) {
    // Without snapshots in the script the callback is not needed and may be null.
    platform::HeadlessPlatform p({}, nullptr);
    p.bell();
    p.bell();
    EXPECT_EQ(p.bells(), 2);
    EXPECT_THROW(p.pollKey(), platform::ProgramEnd);
}

}  // namespace
