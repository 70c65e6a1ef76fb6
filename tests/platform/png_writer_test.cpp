#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "vga/screen.h"

namespace fs = std::filesystem;

namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

bool readPng(const fs::path& path, Png& out, png_uint_32& format) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    format = image.format;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

TEST(Screenshot, WritesTheFrameThroughThePalette) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    screen.setPaletteEntry(5, 65536 * 36 + 256 * 36 + 18);
    screen.fillRect(100, 200, 101, 201, 5);
    screen.fillRect(639, 479, 639, 479, 14);
    fs::path dir = kvtest::tempDir("png");
    fs::path file = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(platform::writeScreenshot(screen, file.string(), error)) << error;

    Png png;
    png_uint_32 format = 0;
    ASSERT_TRUE(readPng(file, png, format));
    EXPECT_EQ(png.width, 640);
    EXPECT_EQ(png.height, 480);
    EXPECT_EQ(format & PNG_FORMAT_FLAG_ALPHA, 0u);  // plain RGB
    EXPECT_NE(format & PNG_FORMAT_FLAG_COLOR, 0u);
    EXPECT_EQ(png.at(100, 200), vga::paletteRgba(screen, 5));
    EXPECT_EQ(png.at(101, 201), vga::paletteRgba(screen, 5));
    EXPECT_EQ(png.at(639, 479), vga::paletteRgba(screen, 14));
    EXPECT_EQ(png.at(0, 0), vga::paletteRgba(screen, 0));
    // 6-bit (18, 36, 36) widened to 8 bits.
    std::uint32_t c = png.at(100, 200);
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 73, 1);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 146, 1);
    fs::remove_all(dir);
}

TEST(Screenshot, ReportsAFileThatCannotBeCreated) {
    vga::Screen screen;
    std::string error;
    EXPECT_FALSE(platform::writeScreenshot(screen, "/nonexistent-folder/x/shot.png", error));
    EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
}

}  // namespace
