// The page's key-down events give the window's key codes.
#include "platform/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using platform::extendedKey;
using platform::ordinaryKey;
namespace key = platform::key;

// One key-down event and what it must give. No keys does not imply not taken: AltGr with € yields
// none, yet is taken and counted in unmapped, while a dead key or a lone Shift is not taken at
// all.
struct Case {
    platform::WebKeyEvent ev;
    std::vector<std::string> keys;
    bool taken;
    int unmapped = 0;
};

// Meta has no parameter here; a case that needs it sets the field afterwards.
platform::WebKeyEvent ev(std::string k, std::string code = "", bool ctrl = false,
                         bool alt = false) {
    platform::WebKeyEvent e;
    e.key = std::move(k);
    e.code = std::move(code);
    e.ctrl = ctrl;
    e.alt = alt;
    return e;
}

TEST(WebKeys, KeyDownEventsGiveTheWindowsCodes) {
    // A plain c would be typed; with Meta held the event must be left alone, giving no keys and
    // taken false.
    platform::WebKeyEvent meta = ev("c", "KeyC");
    meta.meta = true;
    // The key text decides, not the physical code: ArrowRight from Numpad6 is still the right
    // arrow, and Ctrl with "a" on KeyQ gives 1. Control codes follow the alphabet in either case,
    // so Z gives 26. Ctrl together with Alt must not take that path, or AltGr characters such as @
    // could not be typed. F11 and F12 are 133 and 134, not a continuation of F10's 68.
    const Case cases[] = {
        {ev("ArrowUp"), {extendedKey(key::kUp)}, true},
        {ev("ArrowLeft", "ArrowLeft", true), {extendedKey(key::kCtrlLeft)}, true},
        {ev("ArrowRight", "ArrowRight", true), {extendedKey(key::kCtrlRight)}, true},
        {ev("ArrowRight", "Numpad6"), {extendedKey(key::kRight)}, true},
        {ev("PageUp"), {extendedKey(key::kPgUp)}, true},
        {ev("PageDown"), {extendedKey(key::kPgDn)}, true},
        {ev("Home"), {extendedKey(key::kHome)}, true},
        {ev("End"), {extendedKey(key::kEnd)}, true},
        {ev("Insert"), {extendedKey(key::kInsert)}, true},
        {ev("Delete"), {extendedKey(key::kDelete)}, true},
        {ev("F1"), {extendedKey(59)}, true},
        {ev("F10"), {extendedKey(68)}, true},
        {ev("F11"), {extendedKey(133)}, true},
        {ev("F12"), {extendedKey(134)}, true},
        {ev("Enter"), {ordinaryKey(13)}, true},
        {ev("Escape"), {ordinaryKey(27)}, true},
        {ev("Backspace"), {ordinaryKey(8)}, true},
        {ev("Tab"), {ordinaryKey(9)}, true},
        {ev("a", "KeyA"), {"a"}, true},
        {ev("S", "KeyS"), {"S"}, true},
        {ev(" ", "Space"), {" "}, true},
        {ev("1", "Digit1"), {"1"}, true},
        // The Spanish characters of the entry fields, in code page 437.
        {ev("ñ", "Semicolon"), {"\xA4"}, true},
        {ev("Ñ", "Semicolon"), {"\xA5"}, true},
        {ev("á", "KeyA"), {"\xA0"}, true},
        {ev("é", "KeyE"), {"\x82"}, true},
        {ev("í", "KeyI"), {"\xA1"}, true},
        {ev("ó", "KeyO"), {"\xA2"}, true},
        {ev("ú", "KeyU"), {"\xA3"}, true},
        {ev("ü", "KeyU"), {"\x81"}, true},
        {ev("¿", "Equal"), {"\xA8"}, true},
        {ev("¡", "Equal"), {"\xAD"}, true},
        {ev("º", "Backquote"), {"\xA7"}, true},
        // Ctrl + a letter is its control code, by the letter of the layout.
        {ev("a", "KeyQ", true), {ordinaryKey(1)}, true},
        {ev("Z", "KeyZ", true), {ordinaryKey(26)}, true},
        // AltGr (Ctrl + Alt) types its character.
        {ev("@", "Digit2", true, true), {"@"}, true},
        {ev("€", "KeyE", true, true), {}, true, 1},  // not in the code page: a bell
        {ev("Dead", "BracketLeft"), {}, false},
        {ev("Shift", "ShiftLeft"), {}, false},
        {ev("Control", "ControlLeft", true), {}, false},
        {meta, {}, false},
    };
    // The checks do not stop the loop, so one run reports all failing rows. The message shows only
    // the key text, which some rows share: "ArrowRight" and "a" each occur twice, with different
    // codes and modifiers.
    for (const Case& c : cases) {
        const platform::WebKeys got = platform::webKeyToKeys(c.ev);
        EXPECT_EQ(got.keys, c.keys) << c.ev.key;
        EXPECT_EQ(got.taken, c.taken) << c.ev.key;
        EXPECT_EQ(got.unmapped, c.unmapped) << c.ev.key;
    }
}

}  // namespace
