/*
 * Runs tables of scripts through the key-script parser and of UTF-8 strings through the conversion
 * to code page 437 keys. A good script must give an exact list of events, compared field by field;
 * a malformed one must fail with its line number, a message and an emptied list. The small
 * builders K, W and S make the expected events and leave the fields a kind does not use at 0 or
 * empty, so stray values in those are caught too.
 */
#include "platform/key_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl_window.h"

using platform::extendedKey;
using platform::ordinaryKey;
using platform::ScriptEvent;
using Kind = ScriptEvent::Kind;

namespace {

// One expected event, written compactly: a key string, or a directive with
// its number or file name.
struct Ev {
    Kind kind;
    std::string key;
    // Stays 0 for anything but a Wait, and the comparison covers it for all kinds, so a parsed key
    // must carry 0 seconds as well.
    double seconds = 0;
    std::string path;
};
Ev K(std::string k) {
    return {Kind::Key, std::move(k), 0, ""};
}
Ev W(double s) {
    return {Kind::Wait, "", s, ""};
}
Ev S(Kind kind, std::string p) {
    return {kind, "", 0, std::move(p)};
}

struct Good {
    const char* script;
    std::vector<Ev> events;
};

TEST(KeyScript, ParsesGoodScripts) {
    // Line ends give no event, and names match in either case. A doubled brace stands for one
    // brace, so "{{}}a{{" is four keys. Spaces around a directive's words are dropped: "{ key  65
    // }" is code 65, the same event as a typed A.
    const Good cases[] = {
        {"", {}},
        {"ab 1", {K("a"), K("b"), K(" "), K("1")}},
        {"a\nb\r\nc", {K("a"), K("b"), K("c")}},
        {"# a comment {nonsense\nx", {K("x")}},
        {" #x", {K(" "), K("#"), K("x")}},  // only a # at the line start begins a comment
        {"{enter}{esc}{bksp}{tab}",
         {K(ordinaryKey(13)), K(ordinaryKey(27)), K(ordinaryKey(8)), K(ordinaryKey(9))}},
        {"{up}{down}{left}{right}{pgup}{pgdn}",
         {K(extendedKey(72)), K(extendedKey(80)), K(extendedKey(75)), K(extendedKey(77)),
          K(extendedKey(73)), K(extendedKey(81))}},
        {"{home}{end}{ins}{del}{ctrl-left}{ctrl-right}",
         {K(extendedKey(71)), K(extendedKey(79)), K(extendedKey(82)), K(extendedKey(83)),
          K(extendedKey(115)), K(extendedKey(116))}},
        {"{f1}{F10}{ENTER}{Ctrl-Left}",
         {K(extendedKey(59)), K(extendedKey(68)), K(ordinaryKey(13)), K(extendedKey(115))}},
        {"{f11}{F12}", {K(extendedKey(133)), K(extendedKey(134))}},
        {"{key 1}{key 255}{ext 0}{ext 255}{ key  65 }",
         {K(ordinaryKey(1)), K(ordinaryKey(255)), K(extendedKey(0)), K(extendedKey(255)), K("A")}},
        {"{{}}a{{", {K("{"), K("}"), K("a"), K("{")}},
        {"{wait 2}{wait 0.25}{wait .5}{wait 0}", {W(2), W(0.25), W(0.5), W(0)}},
        {"{shot out/a.png}{text t.txt}{STATE my state.json}",
         {S(Kind::Shot, "out/a.png"), S(Kind::Text, "t.txt"), S(Kind::State, "my state.json")}},
        // UTF-8 text becomes code page 437 bytes.
        {"áñÑü¿¡º", {K("\xA0"), K("\xA4"), K("\xA5"), K("\x81"), K("\xA8"), K("\xAD"), K("\xA7")}},
        {"a\tb", {K("a"), K("\t"), K("b")}},
    };
    for (const Good& c : cases) {
        SCOPED_TRACE(c.script);
        std::vector<ScriptEvent> events;
        platform::ScriptError err;
        ASSERT_TRUE(platform::parseKeyScript(c.script, events, err)) << err.message;
        // Must stop the test on a mismatch, because the loop below indexes c.events with the
        // parser's count.
        ASSERT_EQ(events.size(), c.events.size());
        for (std::size_t i = 0; i < events.size(); ++i) {
            EXPECT_EQ(events[i].kind, c.events[i].kind) << i;
            EXPECT_EQ(events[i].key, c.events[i].key) << i;
            EXPECT_DOUBLE_EQ(events[i].seconds, c.events[i].seconds) << i;
            EXPECT_EQ(events[i].path, c.events[i].path) << i;
        }
    }
}

TEST(KeyScript, EventsKnowTheirLine) {
    std::vector<ScriptEvent> events;
    platform::ScriptError err;
    ASSERT_TRUE(platform::parseKeyScript("a\n# c\n\n{wait 1}b", events, err));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].line, 1);
    EXPECT_EQ(events[1].line, 4);
    EXPECT_EQ(events[2].line, 4);
}

TEST(KeyScript, RefusesMalformedScriptsNamingTheLine) {
    // The limits differ by directive: key takes 1 to 255, ext also 0. Wait takes plain decimals
    // only, so "1e3" and "inf" are refused, as is a lone point.
    const struct {
        const char* script;
        int line;
    } cases[] = {
        {"{nope}", 1},       {"ok\n{enter", 2},  // unclosed brace (a directive never spans lines)
        {"ok\nok\na}b", 3},                      // stray closing brace
        {"{}", 1},           {"{key 0}", 1},    {"{key 256}", 1},
        {"{key x}", 1},      {"{key}", 1},      {"{ext -1}", 1},
        {"{wait}", 1},       {"{wait -1}", 1},  {"{wait 1e3}", 1},
        {"{wait 1.2.3}", 1}, {"{wait .}", 1},   {"{wait inf}", 1},
        {"{shot}", 1},       {"{state   }", 1}, {"{enter 2}", 1},
        {"a\n\n€", 3},   // not in code page 437
        {"x\n\xff", 2},  // malformed UTF-8
        {"\x01", 1},     // control character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Starts with one event in the list, so the emptiness check below proves that a failed
        // parse also clears what the caller had there, not just the keys read before the error,
        // such as the "ok" ahead of "{enter".
        std::vector<ScriptEvent> events{ScriptEvent{}};
        platform::ScriptError err;
        EXPECT_FALSE(platform::parseKeyScript(c.script, events, err));
        EXPECT_EQ(err.line, c.line);
        EXPECT_FALSE(err.message.empty());
        EXPECT_TRUE(events.empty());
    }
}

TEST(TextInput, ConvertsUtf8ToCodePage437) {
    const struct {
        const char* utf8;
        std::string keys;
        // Characters left out of keys. The rest still converts: "x€y" gives "xy" and 1, where a
        // script holding the same sign is refused whole.
        int unmapped;
    } cases[] = {
        {"a", "a", 0},
        {"á", "\xA0", 0},
        {"ñ", "\xA4", 0},
        {"Ñ¿¡µ", "\xA5\xA8\xAD\xE6", 0},
        {"€", "", 1},
        {"x€y", "xy", 1},
        {"☺", "", 1},  // the code page's picture for 1 is not a
                       // typed character
        {"\xff", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        // Junk in both outputs shows that the call overwrites them instead of appending or adding
        // to them.
        std::string keys = "junk";
        int unmapped = -1;
        platform::textInputToKeys(c.utf8, keys, unmapped);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(unmapped, c.unmapped);
    }
}

}  // namespace
