// A browser's key-down event as the program's key strings: the same codes
// the window gives for the same keys. Kept apart from the page's platform so
// that it builds and is tested natively.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct WebKeyEvent {
    std::string key;   // KeyboardEvent.key: "a", "ñ", "ArrowLeft", "F12", "Dead", ...
    std::string code;  // KeyboardEvent.code: "KeyA", "Numpad8", ...
    bool ctrl = false, alt = false, shift = false, meta = false;
};

struct WebKeys {
    std::vector<std::string> keys;  // key strings, in order
    int unmapped = 0;               // characters code page 437 lacks (a bell each)
    bool taken = false;             // the page keeps the event from the browser
};

WebKeys webKeyToKeys(const WebKeyEvent& ev);

}  // namespace platform
