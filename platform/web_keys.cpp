/*
 * Turns one browser key-down event into key strings by trying cases in a fixed order, returning at
 * the first that applies: Ctrl with a left or right arrow, the two tables of named keys, Ctrl with
 * a letter, then a single typed character. An event that fits none comes back with no keys and
 * taken false. Nothing is kept between calls.
 */
#include "platform/web_keys.h"

#include <cstddef>

#include "platform/platform.h"
#include "platform/sdl_window.h"
#include "vga/cp437.h"

namespace platform {

namespace {

struct Named {
    const char* key;
    int code;
};

// F2 to F10 count up from kF1, so those codes must stay consecutive; F11 and F12 have their own.
constexpr Named kExtended[] = {
    {"ArrowUp", key::kUp},       {"ArrowDown", key::kDown}, {"ArrowLeft", key::kLeft},
    {"ArrowRight", key::kRight}, {"PageUp", key::kPgUp},    {"PageDown", key::kPgDn},
    {"Insert", key::kInsert},    {"Delete", key::kDelete},  {"Home", key::kHome},
    {"End", key::kEnd},          {"F1", key::kF1},          {"F2", key::kF1 + 1},
    {"F3", key::kF1 + 2},        {"F4", key::kF1 + 3},      {"F5", key::kF1 + 4},
    {"F6", key::kF1 + 5},        {"F7", key::kF1 + 6},      {"F8", key::kF1 + 7},
    {"F9", key::kF1 + 8},        {"F10", key::kF1 + 9},     {"F11", key::kF11},
    {"F12", key::kF12},
};

constexpr Named kOrdinary[] = {
    {"Enter", key::kReturn},
    {"Escape", key::kEsc},
    {"Backspace", key::kBackspace},
    {"Tab", key::kTab},
};

// The number of code points of a UTF-8 text.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        vga::decodeUtf8(s, i);
        // Steps over a byte the decoder did not advance past, or the loop would never end.
        if (i == at) ++i;
        ++n;
    }
    return n;
}

}  // namespace

WebKeys webKeyToKeys(const WebKeyEvent& ev) {
    WebKeys out;
    const bool ctrlOnly = ev.ctrl && !ev.alt;  // AltGr comes as Ctrl + Alt
    // Must precede the table search, which would match the bare arrow name and lose the Ctrl.
    if (ctrlOnly && (ev.key == "ArrowLeft" || ev.key == "ArrowRight")) {
        out.keys.push_back(extendedKey(ev.key == "ArrowLeft" ? key::kCtrlLeft : key::kCtrlRight));
        out.taken = true;
        return out;
    }
    for (const Named& n : kExtended) {
        if (ev.key == n.key) {
            out.keys.push_back(extendedKey(n.code));
            out.taken = true;
            return out;
        }
    }
    for (const Named& n : kOrdinary) {
        if (ev.key == n.key) {
            out.keys.push_back(ordinaryKey(n.code));
            out.taken = true;
            return out;
        }
    }
    if (ev.meta) return out;  // the system's own shortcuts
    // Ctrl + a letter: the control codes 1..26, by the letter the layout
    // puts on the key.
    if (ctrlOnly) {
        char c = ev.key.size() == 1 ? ev.key[0] : 0;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // A layout without Latin letters falls back to the key's position: "KeyC" gives 'c', sent
        // as code 3.
        if (c < 'a' || c > 'z') {
            if (ev.code.size() == 4 && ev.code.rfind("Key", 0) == 0 && ev.code[3] >= 'A' &&
                ev.code[3] <= 'Z')
                c = static_cast<char>(ev.code[3] - 'A' + 'a');
        }
        if (c >= 'a' && c <= 'z') {
            out.keys.push_back(ordinaryKey(1 + (c - 'a')));
            out.taken = true;
        }
        return out;
    }
    // A key that types one character ("Dead", "Shift", "CapsLock" and the
    // like are names, not characters).
    if (ev.key.empty() || codePoints(ev.key) != 1) return out;
    std::string typed;
    textInputToKeys(ev.key, typed, out.unmapped);
    for (char c : typed) out.keys.push_back(std::string(1, c));
    // Taken even if the character was unmapped and keys is empty.
    out.taken = true;
    return out;
}

}  // namespace platform
