// The toolkit tests' platform and bench: keys from a queue, bells counted,
// every shown frame kept; an empty queue ends the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "toolkit/ui.h"
#include "vga/builtin_font.h"
#include "vga/screen.h"

namespace tktest {

// Keeps a copy of every frame shown.
class FakePlatform : public kvtest::QueuePlatform {
  public:
    std::vector<std::unique_ptr<vga::Screen>> frames;

    void present(const vga::Screen& screen) override {
        frames.push_back(std::make_unique<vga::Screen>(screen));
    }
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
    std::unique_ptr<vga::Screen> screen = kvtest::freshScreen();
    FakePlatform platform;
    toolkit::Ui ui{*screen, platform};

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

}  // namespace tktest
