// Writes the frame, through its palette, as a 640 x 480 PNG.
#pragma once

#include <string>

namespace vga {
class Screen;
}

namespace platform {
bool writeScreenshot(const vga::Screen& screen, const std::string& path, std::string& error);
}
