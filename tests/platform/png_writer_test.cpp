/*
 * Draws on a vga::Screen, writes it as a PNG into a temporary folder and reads the file back with
 * libpng, taking the expected colours from vga::paletteRgba. One helper decodes the pixels, the
 * other reads the stored format and palette, which decoding to RGB would hide. Further tests look
 * at the folder itself: what becomes of a file already there, of a picture that runs out of room
 * and of a path that cannot be created.
 */
#include "platform/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"
#include "vga/screen.h"

namespace fs = std::filesystem;

namespace {

// A decoded picture, three bytes a pixel in red, green, blue order, rows packed from the top
// without padding.
struct Png {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    // Gives 0xFFRRGGBB, the layout of vga::paletteRgba, so the two compare directly. At width 640,
    // pixel (1, 2) starts at byte (2 * 640 + 1) * 3 = 3843. There is no range check: x and y must
    // lie inside the picture.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return 0xFF000000u | (p[0] << 16) | (p[1] << 8) | p[2];
    }
};

bool readPng(const fs::path& path, Png& out, png_uint_32& format) {
    png_image image;
    // libpng requires the structure zeroed, apart from the version, before a read begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Keeps the file's own format before the next line replaces it with the one wanted for
    // decoding.
    format = image.format;
    image.format = PNG_FORMAT_RGB;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    // The size follows from image.format, so this has to come after the switch to RGB: 640 * 480 *
    // 3 = 921600 bytes.
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The file's header fields and palette, read with the low-level reader.
struct PngHeader {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0, paletteSize = 0;
    std::vector<png_color> palette;
};

bool readHeader(const fs::path& path, PngHeader& h) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports a failure by jumping back here, so this must be
    // set before the first read; the branch then frees the reader and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    png_get_IHDR(png, info, &h.width, &h.height, &h.bitDepth, &h.colourType, nullptr, nullptr,
                 nullptr);
    png_colorp pal = nullptr;
    // The palette pointer belongs to libpng's structures and dies with them below, hence the copy.
    if (png_get_PLTE(png, info, &pal, &h.paletteSize) != 0)
        h.palette.assign(pal, pal + h.paletteSize);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

TEST(Screenshot, WritesTheFrameThroughThePalette) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    // Red sits in the low byte, green is times 256 and blue times 65536, each 0 to 63: here red
    // 18, green 36, blue 36.
    screen.setPaletteEntry(5, 65536 * 36 + 256 * 36 + 18);
    // Both corners are included, so this fills four pixels; the next call sets just the bottom
    // right one of the frame.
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
    EXPECT_EQ(format & PNG_FORMAT_FLAG_ALPHA, 0u);
    EXPECT_NE(format & PNG_FORMAT_FLAG_COLOR, 0u);
    // 16 colours indexed, 4 bits a pixel, the palette as shown.
    PngHeader h;
    ASSERT_TRUE(readHeader(file, h));
    EXPECT_EQ(h.bitDepth, 4);
    EXPECT_EQ(h.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(h.paletteSize, 16);
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t want = vga::paletteRgba(screen, i);
        EXPECT_EQ(h.palette[i].red, static_cast<png_byte>(want >> 16)) << i;
        EXPECT_EQ(h.palette[i].green, static_cast<png_byte>(want >> 8)) << i;
        EXPECT_EQ(h.palette[i].blue, static_cast<png_byte>(want)) << i;
    }
    EXPECT_EQ(png.at(100, 200), vga::paletteRgba(screen, 5));
    EXPECT_EQ(png.at(101, 201), vga::paletteRgba(screen, 5));
    EXPECT_EQ(png.at(639, 479), vga::paletteRgba(screen, 14));
    EXPECT_EQ(png.at(0, 0), vga::paletteRgba(screen, 0));
    // 6-bit (18, 36, 36) widened to 8 bits.
    std::uint32_t c = png.at(100, 200);
    // 18 * 255 / 63 is 72.9 and 36 * 255 / 63 is 145.7; the tolerance of 1 allows for different
    // ways of rounding.
    EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 73, 1);
    EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 146, 1);
    fs::remove_all(dir);
}

// Every pixel of a frame that uses all 16 colours in odd and even columns,
// with the display mask hiding a plane: the picture shows what the screen
// shows.
TEST(Screenshot, EveryPixelAsShown) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x) screen.fillRect(x, y, x, y, (x * 7 + y * 3) % 16);
    // 0x0B is binary 1011, which drops the bit worth 4: colour 5 shows as 1 and 12 as 8.
    screen.setPlaneDisplayMask(0x0B);
    const fs::path dir = kvtest::tempDir("png");
    std::string error;
    ASSERT_TRUE(platform::writeScreenshot(screen, (dir / "all.png").string(), error)) << error;
    Png png;
    png_uint_32 format = 0;
    ASSERT_TRUE(readPng(dir / "all.png", png, format));
    // Counted rather than checked one by one, as a bad picture could otherwise print 307200
    // failures.
    int wrong = 0;
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x)
            if (png.at(x, y) != vga::paletteRgba(screen, ((x * 7 + y * 3) % 16) & 0x0B)) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// Runs of every length the compressed data splits differently (within a
// row, across the repeats of rows, and scattered pixels), read back pixel
// for pixel with libpng, which checks the sums of the data as well.
TEST(Screenshot, RunsOfEveryLengthReadBack) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    // The fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int y = 0; y < vga::kHeight; ++y) {
        if (y % 3 == 2) continue;  // a row like the one above
        // Row 0 has runs of 1 and row 298 runs of 299; row 300 starts again at 1. The two colours
        // of a row add up to 15, so neighbouring runs always differ: row 4 alternates 4 and 11.
        const int run = y % 300 + 1;
        for (int x = 0; x < vga::kWidth; ++x) {
            int colour = (x / run) % 2 == 0 ? y % 16 : 15 - y % 16;
            if (y % 7 == 0 && rng() % 5 == 0) colour = static_cast<int>(rng() % 16);
            screen.fillRect(x, y, x, y, colour);
        }
        if (y % 3 == 1) screen.fillRect(0, y + 1, 639, y + 1, 0);
    }
    // Copies rows 1, 4, 7 and so on into the row below, once their random pixels are in place, so
    // the data also holds whole repeated rows.
    for (int y = 2; y < vga::kHeight; y += 3)
        for (int x = 0; x < vga::kWidth; ++x) screen.fillRect(x, y, x, y, screen.pixel(x, y - 1));
    const fs::path dir = kvtest::tempDir("png");
    std::string error;
    ASSERT_TRUE(platform::writeScreenshot(screen, (dir / "runs.png").string(), error)) << error;
    Png png;
    png_uint_32 format = 0;
    ASSERT_TRUE(readPng(dir / "runs.png", png, format));
    int wrong = 0;
    for (int y = 0; y < vga::kHeight; ++y)
        for (int x = 0; x < vga::kWidth; ++x)
            if (png.at(x, y) != vga::paletteRgba(screen, screen.pixel(x, y))) ++wrong;
    EXPECT_EQ(wrong, 0);
}

// A picture over a longer file of that name leaves the picture alone, byte
// for byte what a new file gets.
TEST(Screenshot, ReplacesALongerFileWhole) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    screen.fillRect(10, 10, 200, 100, 3);
    const fs::path dir = kvtest::tempDir("png");
    kvtest::writeFile(dir / "old.png", std::string(100000, 'x'));
    std::string error;
    ASSERT_TRUE(platform::writeScreenshot(screen, (dir / "old.png").string(), error)) << error;
    ASSERT_TRUE(platform::writeScreenshot(screen, (dir / "new.png").string(), error)) << error;
    // The byte comparison is what catches a leftover tail of x's, since a PNG reader stops at the
    // picture's end chunk and could accept the file.
    EXPECT_EQ(kvtest::readFile(dir / "old.png"), kvtest::readFile(dir / "new.png"));
    Png png;
    png_uint_32 format = 0;
    EXPECT_TRUE(readPng(dir / "old.png", png, format));
}

TEST(Screenshot, ANewPictureNeverReplacesAFile) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    const fs::path dir = kvtest::tempDir("png");
    const fs::path taken = dir / "KELV0001.PNG";
    kvtest::writeFile(taken, "mine");
    std::string error;
    // Returns an errno value with 0 for success, the opposite sense of the bool from
    // writeScreenshot.
    EXPECT_EQ(platform::writeNewScreenshot(screen, taken.string(), error), EEXIST);
    EXPECT_EQ(kvtest::readFile(taken), "mine");
    EXPECT_EQ(platform::writeNewScreenshot(screen, (dir / "KELV0002.PNG").string(), error), 0)
        << error;
    Png png;
    png_uint_32 format = 0;
    EXPECT_TRUE(readPng(dir / "KELV0002.PNG", png, format));
}

TEST(Screenshot, APictureThatDoesNotFitLeavesNothing) {
    vga::Screen screen;
    screen.enterGraphicsMode();
    const fs::path dir = kvtest::tempDir("pngfull");
    kvtest::SmallDisk disk(dir);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    // One byte more than a 4096-byte page, so the file takes two.
    kvtest::writeFile(dir / "FILL", std::string(4097, 'f'));  // both pages
    std::string error;
    EXPECT_EQ(platform::writeNewScreenshot(screen, (dir / "KELV0001.PNG").string(), error), ENOSPC);
    // Even an empty or partial KELV0001.PNG would show up here, so a failed write has to take its
    // file away again.
    EXPECT_EQ(kvtest::folderNames(dir), std::vector<std::string>{"FILL"});
}

TEST(Screenshot, ReportsAFileThatCannotBeCreated) {
    vga::Screen screen;
    std::string error;
    EXPECT_FALSE(platform::writeScreenshot(screen, "/nonexistent-folder/x/shot.png", error));
    EXPECT_NE(error.find("shot.png"), std::string::npos) << error;
}

}  // namespace
