// talmiron: stores the word 5020h (bytes 20h, 50h) at the start of the
// inter-application area and leaves the other 14 bytes as they are. Takes no
// arguments (any are ignored) and prints nothing unless it fails.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/inter_app_area.h"

int main() {
    constexpr std::uint16_t kValue = 20512;  // 5020h
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(kValue % 256),
                                   static_cast<std::uint8_t>(kValue / 256)};
    std::string error;
    platform::InterAppArea area;
    if (!area.write(0, bytes, 2, error)) {
        std::fprintf(stderr, "talmiron: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
