// A scripted platform for the toolkit tests: keys come from a queue, bells
// are counted, every shown frame is kept, and an empty queue ends the run.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "toolkit/ui.h"
#include "vga/builtin_font.h"
#include "vga/screen.h"

namespace tktest {

class FakePlatform : public platform::Platform {
  public:
    std::deque<std::string> keys;
    long bells = 0;
    std::vector<std::unique_ptr<vga::Screen>> frames;  // one per poll

    std::string pollKey() override {
        if (keys.empty()) throw platform::ProgramEnd{1};
        std::string k = keys.front();
        keys.pop_front();
        return k;
    }
    void bell() override { ++bells; }
    double clockSeconds() override { return 0; }
    void present(const vga::Screen& screen) override {
        frames.push_back(std::make_unique<vga::Screen>(screen));
    }
    void idle() override {}
};

inline std::string ext(int code) {
    return platform::extendedKey(code);
}
inline std::string ord(int code) {
    return platform::ordinaryKey(code);
}
inline const std::string kReturn = ord(platform::key::kReturn);
inline const std::string kEsc = ord(platform::key::kEsc);
inline const std::string kUp = ext(platform::key::kUp), kDown = ext(platform::key::kDown),
                         kLeft = ext(platform::key::kLeft), kRight = ext(platform::key::kRight);

// Screen, platform and Ui together; the screen starts in graphics mode.
struct Bench {
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    FakePlatform platform;
    toolkit::Ui ui{*screen, platform};

    Bench() { screen->enterGraphicsMode(); }
    void feed(const std::vector<std::string>& ks) { platform.keys.assign(ks.begin(), ks.end()); }
};

// True when `text` appears opaquely in the built-in font at (x, y) in
// colours fg on bg.
inline bool showsText(const vga::Screen& s, int x, int y, const std::string& text, int fg, int bg) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto code = static_cast<unsigned char>(text[i]);
        for (int r = 0; r < 16; ++r)
            for (int b = 0; b < 8; ++b) {
                const bool on = (vga::kBuiltinFont[code * 16 + r] >> (7 - b)) & 1;
                if (s.pixel(x + 8 * static_cast<int>(i) + b, y + r) != (on ? fg : bg)) return false;
            }
    }
    return true;
}

// True when every pixel of the two screens is the same.
inline bool samePixels(const vga::Screen& a, const vga::Screen& b) {
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) return false;
    return true;
}

// Fills the screen with a pattern in which neighbouring pixels differ.
inline void fillPattern(vga::Screen& s) {
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x) s.fillRect(x, y, x, y, (x + 3 * y) % 16);
}

}  // namespace tktest
