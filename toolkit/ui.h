// What every interactive part of the program works with: the screen it
// draws on and the platform it takes keys from.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "vga/screen.h"

namespace toolkit {

class MenuScreen;

struct Ui {
    vga::Screen& screen;
    platform::Platform& platform;
    long bells = 0;  // bells sounded so far
    // What F12 does: it saves a picture of the screen, wherever the program
    // waits for a key, and the key itself never reaches the waiting loop.
    // Without it F12 is an ordinary extended key.
    std::function<void(Ui&)> pictureKey = nullptr;
    // The pull-down menu open now, whose commands are running (see
    // toolkit/menu_screen.h); none outside the menus.
    MenuScreen* openMenu = nullptr;

    // Shows the frame, then polls once; "" when no key is waiting.
    std::string pollKey() {
        platform.present(screen);
        std::string k = platform.pollKey();
        if (pictureKey && k == platform::extendedKey(platform::key::kF12)) {
            pictureKey(*this);
            k.clear();
        }
        if (k.empty()) platform.idle();
        return k;
    }
    // Polls until a key is available and takes it.
    std::string waitKey() {
        for (;;) {
            std::string k = pollKey();
            if (!k.empty()) return k;
        }
    }
    void bell() {
        ++bells;
        platform.bell();
    }
    double clock() { return platform.clockSeconds(); }
};

inline bool isExtended(const std::string& key) {
    return key.size() == 2 && key[0] == '\0';
}
inline int extendedCode(const std::string& key) {
    return isExtended(key) ? static_cast<unsigned char>(key[1]) : -1;
}
inline int ordinaryCode(const std::string& key) {
    return key.size() == 1 ? static_cast<unsigned char>(key[0]) : -1;
}

}  // namespace toolkit
