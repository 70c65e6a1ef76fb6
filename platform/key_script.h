// Key scripts for headless runs.
//
//   text outside braces      typed as it stands (UTF-8 converted to CP437;
//                            a tab is key 9, other control characters are errors)
//   line ends                ignored; a line starting with # is a comment
//   {enter} {esc} {bksp} {tab} {up} {down} {left} {right} {pgup} {pgdn}
//   {home} {end} {ins} {del} {ctrl-left} {ctrl-right} {f1}..{f12}
//   {key N} {ext N}          ordinary / extended code N
//   {{ }}                    literal braces
//   {wait N}                 the clock moves on N seconds (decimals allowed)
//   {shot FILE} {text FILE} {state FILE}   write a snapshot at that point
// Names are case-insensitive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ScriptEvent {
    enum class Kind { Key, Wait, Shot, Text, State };
    Kind kind = Kind::Key;
    std::string key;     // Key: the key string
    double seconds = 0;  // Wait
    std::string path;    // Shot, Text, State
    int line = 0;        // script line it came from
};

struct ScriptError {
    int line = 0;         // 1-based line of the script
    std::string message;  // what is wrong, without the line number
};

// Parses a whole script. On a malformed script returns false, leaves events
// empty and fills err. A character that code page 437 lacks is an error.
bool parseKeyScript(std::string_view text, std::vector<ScriptEvent>& events, ScriptError& err);

}  // namespace platform
