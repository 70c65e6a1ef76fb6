// Screenshots: the frame through its palette as an 8-bit RGB PNG.
#include "platform/png_writer.h"

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vga/screen.h"

namespace platform {

bool writeScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(vga::kWidth) * vga::kHeight);
    vga::frameToRgba(screen, argb.data());
    std::vector<std::uint8_t> rgb(argb.size() * 3);
    for (std::size_t i = 0; i < argb.size(); ++i) {
        rgb[3 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(argb[i]);
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = vga::kWidth;
    image.height = vga::kHeight;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), vga::kWidth * 3, nullptr)) {
        error = "cannot write " + path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    return true;
}

}  // namespace platform
