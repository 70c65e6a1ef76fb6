// Writes the frame as a 640 x 480 PNG: 16-colour indexed (a palette of the
// 16 entries as shown, 4 bits a pixel), so the picture is exact and small.
#pragma once

#include <string>

namespace vga {
class Screen;
}

namespace platform {

// Creates or replaces the file at `path`, saved whole (platform/file_save.h;
// a pipe, /dev/stdout, takes the bytes as they come).
bool writeScreenshot(const vga::Screen& screen, const std::string& path, std::string& error);

// Creates the file at `path` only if no file of that name exists. Returns
// 0, or the errno value of the failure (EEXIST when the name is taken); a
// file that could not be written completely is removed again.
int writeNewScreenshot(const vga::Screen& screen, const std::string& path, std::string& error);

}  // namespace platform
