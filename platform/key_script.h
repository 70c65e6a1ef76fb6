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

#include <cstddef>
#include <functional>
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

// Writes a snapshot ({shot}, {text}, {state}) of the program at that point.
using SnapshotFn = std::function<void(ScriptEvent::Kind, const std::string& path)>;

// Plays a script from events[next] to the next key: true with that key, or
// with "" after a {wait}, whose seconds are added to `clock`; every snapshot
// on the way is handed to `snapshot` (when set). False when the script is
// used up.
bool playScript(const std::vector<ScriptEvent>& events, std::size_t& next, double& clock,
                const SnapshotFn& snapshot, std::string& key);

// Parses a whole script. On a malformed script returns false, leaves events
// empty and fills err. A character that code page 437 lacks is an error.
bool parseKeyScript(std::string_view text, std::vector<ScriptEvent>& events, ScriptError& err);

}  // namespace platform
