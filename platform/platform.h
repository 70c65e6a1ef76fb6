// The one seam between the program and the machine it runs on: keys, bell,
// clock and showing the frame. Every modal loop of the program goes through
// it; the window and the headless runner are its two implementations.
#pragma once

#include <string>

namespace vga {
class Screen;
}

namespace platform {

// Key strings: "" no key, one character an ordinary key, or two characters
// "\0" + code for an extended key.
inline std::string extendedKey(int code) {
    return std::string(1, '\0') + static_cast<char>(code);
}
inline std::string ordinaryKey(int code) {
    return std::string(1, static_cast<char>(code));
}

namespace key {
constexpr int kBackspace = 8, kTab = 9, kReturn = 13, kEsc = 27;
constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kPgUp = 73, kPgDn = 81;
constexpr int kCtrlLeft = 115, kCtrlRight = 116, kInsert = 82, kDelete = 83;
constexpr int kHome = 71, kEnd = 79, kF1 = 59;  // F1..F10 are 59..68
constexpr int kF11 = 133, kF12 = 134;
}  // namespace key

// Thrown out of a poll when the run has to end at once: the window was
// closed, or a key script is used up. main() catches it and ends with
// `status`.
struct ProgramEnd {
    int status = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;
    // Next key, or "" when none is waiting. May throw ProgramEnd.
    virtual std::string pollKey() = 0;
    virtual void bell() = 0;
    // Monotonic seconds since some fixed point.
    virtual double clockSeconds() = 0;
    // Show the frame (when it changed and refresh is on).
    virtual void present(const vga::Screen& screen) = 0;
    // Called when a poll found no key: the window sleeps briefly.
    virtual void idle() = 0;
    // A short notice outside the screen (UTF-8): the window shows it in its
    // title for a few seconds; a platform without a title may keep it.
    virtual void showStatus(const std::string& /*text*/) {}
};

}  // namespace platform
