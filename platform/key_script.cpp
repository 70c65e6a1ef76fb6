// Key scripts for headless runs, and the UTF-8 to code page 437 conversion of
// typed characters that the window shares with them.
#include "platform/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <system_error>

#include "platform/float_chars.h"
#include "platform/platform.h"
#include "platform/sdl_window.h"
#include "vga/cp437.h"

namespace platform {

namespace {

// Letter case in a directive name does not matter, so {Enter} and {ENTER} both match "enter". The
// cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 0x7F can be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text, so it is valid only as long as that text is.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The named keys that take no argument.
struct NamedKey {
    const char* name;
    // Chooses between extendedKey(code) and ordinaryKey(code) in parseDirective.
    bool extended;
    int code;
};
// Names must be lower case here, because parseDirective compares them with the lowered name. F1 to
// F10 count up from kF1, while F11 and F12 have codes of their own.
constexpr NamedKey kNamedKeys[] = {
    {"enter", false, key::kReturn},
    {"esc", false, key::kEsc},
    {"bksp", false, key::kBackspace},
    {"tab", false, key::kTab},
    {"up", true, key::kUp},
    {"down", true, key::kDown},
    {"left", true, key::kLeft},
    {"right", true, key::kRight},
    {"pgup", true, key::kPgUp},
    {"pgdn", true, key::kPgDn},
    {"home", true, key::kHome},
    {"end", true, key::kEnd},
    {"ins", true, key::kInsert},
    {"del", true, key::kDelete},
    {"ctrl-left", true, key::kCtrlLeft},
    {"ctrl-right", true, key::kCtrlRight},
    {"f1", true, key::kF1},
    {"f2", true, key::kF1 + 1},
    {"f3", true, key::kF1 + 2},
    {"f4", true, key::kF1 + 3},
    {"f5", true, key::kF1 + 4},
    {"f6", true, key::kF1 + 5},
    {"f7", true, key::kF1 + 6},
    {"f8", true, key::kF1 + 7},
    {"f9", true, key::kF1 + 8},
    {"f10", true, key::kF1 + 9},
    {"f11", true, key::kF11},
    {"f12", true, key::kF12},
};

bool allDigits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A plain decimal integer (digits only) within lo..hi.
std::optional<int> parseCode(std::string_view s, int lo, int hi) {
    // This check keeps out a minus sign, which from_chars would accept for an int. A number too
    // big for int passes it but then fails through ec, and leading zeros are fine: "007" gives 7.
    if (!allDigits(s)) return std::nullopt;
    int v = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
    return v;
}

// A non-negative decimal number: digits with an optional fraction ("2",
// "0.5", ".5", "3."); no sign, no exponent.
std::optional<double> parseSeconds(std::string_view s) {
    std::size_t dot = s.find('.');
    // Without a dot, substr(0, npos) takes the entire text as the whole part.
    std::string_view whole = s.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    bool wholeOk = whole.empty() || allDigits(whole);
    bool fracOk = frac.empty() || allDigits(frac);
    // The shape is checked first because doubleFromChars also reads "-1", "1e3" and "inf". In
    // "1.2.3" the fraction is "2.3", which is not all digits, so it is refused; a lone "." fails
    // because both parts are empty.
    if (!wholeOk || !fracOk || (whole.empty() && frac.empty())) return std::nullopt;
    double v = 0;
    auto [ptr, ec] = doubleFromChars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// One directive, the text between the braces. Returns an error message, or
// "" when the event was filled in.
std::string parseDirective(std::string_view body, ScriptEvent& ev) {
    body = trim(body);
    std::size_t split = body.find_first_of(" \t");
    // Only the name is lowered; the argument keeps its case, which matters for file names.
    std::string name = lower(body.substr(0, split));
    std::string_view arg =
        split == std::string_view::npos ? std::string_view() : trim(body.substr(split));

    if (name.empty()) return "empty braces {}";
    for (const NamedKey& k : kNamedKeys) {
        if (name != k.name) continue;
        if (!arg.empty()) return "{" + name + "} takes no argument";
        ev.kind = ScriptEvent::Kind::Key;
        ev.key = k.extended ? extendedKey(k.code) : ordinaryKey(k.code);
        return "";
    }
    if (name == "key" || name == "ext") {
        bool ext = name == "ext";
        // {key 0} is refused but {ext 0} is accepted; both stop at 255.
        std::optional<int> code = parseCode(arg, ext ? 0 : 1, 255);
        if (!code) {
            return "{" + name + " N} needs a whole number " + (ext ? "0" : "1") + "..255, not \"" +
                   std::string(arg) + "\"";
        }
        ev.kind = ScriptEvent::Kind::Key;
        ev.key = ext ? extendedKey(*code) : ordinaryKey(*code);
        return "";
    }
    if (name == "wait") {
        std::optional<double> s = parseSeconds(arg);
        if (!s)
            return "{wait N} needs a non-negative number of seconds, not \"" + std::string(arg) +
                   "\"";
        ev.kind = ScriptEvent::Kind::Wait;
        ev.seconds = *s;
        return "";
    }
    if (name == "shot" || name == "text" || name == "state") {
        if (arg.empty()) return "{" + name + " FILE} needs a file name";
        ev.kind = name == "shot"   ? ScriptEvent::Kind::Shot
                  : name == "text" ? ScriptEvent::Kind::Text
                                   : ScriptEvent::Kind::State;
        // The path is the whole trimmed argument, so it may contain blanks: {shot my file} gives
        // "my file". It cannot contain "}", since the caller ends the directive at the first one.
        ev.path = std::string(arg);
        return "";
    }
    return "unknown name {" + std::string(body.substr(0, split)) + "}";
}

}  // namespace

// All or nothing: on failure events is left empty and err holds the 1-based line and the message;
// on success err is reset. The end of a line types no key, so a script has to write {enter} where
// it wants one.
bool parseKeyScript(std::string_view text, std::vector<ScriptEvent>& events, ScriptError& err) {
    events.clear();
    err = ScriptError{};
    int lineNo = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
        start = nl == std::string_view::npos ? text.size() : nl + 1;
        // Counted before comment lines are skipped, so reported numbers match the script as seen
        // in an editor.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Only a "#" in the first column starts a comment. After a leading blank it is ordinary
        // text, and both characters are typed.
        if (!line.empty() && line.front() == '#') continue;

        auto fail = [&](std::string message) {
            err.line = lineNo;
            err.message = std::move(message);
            events.clear();
            return false;
        };
        // Takes a byte already in code page 437, or an ASCII character, which is the same there.
        auto typed = [&](char c) {
            ScriptEvent ev;
            ev.kind = ScriptEvent::Kind::Key;
            ev.key = std::string(1, c);
            ev.line = lineNo;
            events.push_back(std::move(ev));
        };

        std::size_t i = 0;
        while (i < line.size()) {
            char c = line[i];
            if (c == '{') {
                // The doubled brace has to be tested before looking for the closing one, or "{{"
                // would be taken as the start of a directive.
                if (i + 1 < line.size() && line[i + 1] == '{') {
                    typed('{');
                    i += 2;
                    continue;
                }
                // The search stays within the line, so a directive cannot run on to the next one.
                std::size_t close = line.find('}', i + 1);
                if (close == std::string_view::npos) return fail("unclosed brace \"{\"");
                ScriptEvent ev;
                ev.line = lineNo;
                std::string problem = parseDirective(line.substr(i + 1, close - i - 1), ev);
                if (!problem.empty()) return fail(problem);
                events.push_back(std::move(ev));
                i = close + 1;
                continue;
            }
            if (c == '}') {
                if (i + 1 < line.size() && line[i + 1] == '}') {
                    typed('}');
                    i += 2;
                    continue;
                }
                return fail("stray \"}\" (write }} for a literal brace)");
            }
            std::size_t at = i;
            char32_t u = vga::decodeUtf8(line, i);
            if (i == at) ++i;  // never stall on a decoder that did not advance
            // A tab is let through as a key, ahead of the test below that rejects the other
            // control characters.
            if (u == U'\t' || (u >= 0x20 && u < 0x7F)) {
                typed(static_cast<char>(u));
                continue;
            }
            if (u < 0x20 || u == 0x7F) return fail("control character in the text (use {key N})");
            std::optional<std::uint8_t> b = vga::unicodeToCp437(u);
            if (!b || u == 0xFFFD) {
                // The bytes from at to i are the character as written in the script, so the
                // message shows it unchanged.
                return fail("character \"" + std::string(line.substr(at, i - at)) +
                            "\" is not in code page 437");
            }
            typed(static_cast<char>(*b));
        }
    }
    return true;
}

// Unlike parseKeyScript, this never fails: what cannot be typed is left out, and unmapped counts
// those characters, not their bytes. Both outputs are reset first, so nothing accumulates between
// calls.
void textInputToKeys(const std::string& utf8, std::string& keysOut, int& unmapped) {
    keysOut.clear();
    unmapped = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t at = i;
        char32_t u = vga::decodeUtf8(utf8, i);
        if (i == at) ++i;
        if (u >= 0x20 && u < 0x7F) {
            keysOut.push_back(static_cast<char>(u));
            continue;
        }
        if (u < 0x20 || u == 0x7F) continue;  // control codes come as key-down events
        std::optional<std::uint8_t> b = vga::unicodeToCp437(u);
        // The code page's symbols for 1..31 and 127 would read as control
        // keys; they cannot be typed as characters.
        if (!b || u == 0xFFFD || *b < 0x20 || *b == 0x7F) {
            ++unmapped;
            continue;
        }
        keysOut.push_back(static_cast<char>(*b));
    }
}

// True means one poll is answered, with an empty key for a wait; false means the script is used
// up, and key is then left untouched. With the events {wait 2}, {shot a}, x, the first call adds 2
// to clock and returns "", the second takes the snapshot and returns "x", and the third returns
// false.
bool playScript(const std::vector<ScriptEvent>& events, std::size_t& next, double& clock,
                const SnapshotFn& snapshot, std::string& key) {
    while (next < events.size()) {
        // The event is consumed before it is acted on, so it is not played again even if the
        // snapshot call throws.
        const ScriptEvent& ev = events[next++];
        switch (ev.kind) {
            case ScriptEvent::Kind::Key:
                key = ev.key;
                return true;
            case ScriptEvent::Kind::Wait:
                clock += ev.seconds;
                key.clear();
                return true;
            case ScriptEvent::Kind::Shot:
            case ScriptEvent::Kind::Text:
            case ScriptEvent::Kind::State:
                // Calling an empty std::function would throw, so without a callback snapshots are
                // skipped. The break leaves only the switch, and the loop goes on to the next
                // event within the same poll.
                if (snapshot) snapshot(ev.kind, ev.path);
                break;
        }
    }
    return false;
}

}  // namespace platform
