// talmiron: stores the word 5020h (bytes 20h, 50h) at the start of the
// inter-application area and leaves the other 14 bytes as they are. Prints
// nothing unless it fails. --version and --help (as the only argument) say
// what they say and touch nothing; any other arguments are ignored.
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/inter_app_area.h"

#ifndef KELVANO_VERSION
#define KELVANO_VERSION "0.1.0"
#endif

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("talmiron (kelvano) %s\n", KELVANO_VERSION);
        return 0;
    }
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::printf(
            "usage: talmiron\n\nStores the start word in the area kelvano reads at "
            "start-up (see talmiron(1)).\n");
        return 0;
    }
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
