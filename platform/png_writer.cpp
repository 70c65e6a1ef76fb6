// Screenshots: the frame's colour indexes, two pixels to a byte, with the
// palette as the display shows it (the plane display mask applied).
#include "platform/png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/file_save.h"
#include "vga/screen.h"

namespace platform {

namespace {

struct WriteError {
    std::string message;
};

void onError(png_structp png, png_const_charp message) {
    auto* e = static_cast<WriteError*>(png_get_error_ptr(png));
    e->message = message ? message : "PNG error";
    std::longjmp(png_jmpbuf(png), 1);
}

void onWarning(png_structp, png_const_charp) {}

// The rows, packed: the left pixel of each pair in the high nibble.
std::vector<std::uint8_t> packedRows(const vga::Screen& screen) {
    constexpr int kRowBytes = vga::kWidth / 2;
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(kRowBytes) * vga::kHeight);
    const std::uint8_t* p = screen.data();
    for (std::size_t i = 0; i < rows.size(); ++i, p += 2)
        rows[i] = static_cast<std::uint8_t>((p[0] & 15) << 4 | (p[1] & 15));
    return rows;
}

}  // namespace

bool writeScreenshot(const vga::Screen& screen, std::FILE* out, std::string& error) {
    const std::vector<std::uint8_t> rows = packedRows(screen);
    std::array<png_color, 16> palette{};
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t c = vga::paletteRgba(screen, i & screen.planeDisplayMask());
        palette[i] = {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8),
                      static_cast<png_byte>(c)};
    }
    std::array<png_bytep, vga::kHeight> rowPointers{};
    for (int y = 0; y < vga::kHeight; ++y)
        rowPointers[y] =
            const_cast<png_bytep>(&rows[static_cast<std::size_t>(y) * vga::kWidth / 2]);

    WriteError e;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, onError, onWarning);
    if (!png) {
        error = "cannot start the PNG writer";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = e.message.empty() ? "cannot start the PNG writer" : e.message;
        return false;
    }
    png_init_io(png, out);
    // The screen is mostly large areas of one colour: the fastest setting
    // already packs it well, and the "up" filter helps with what repeats
    // from row to row.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, vga::kWidth, vga::kHeight, 4, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, palette.data(), 16);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    if (std::fflush(out) != 0 || std::ferror(out)) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool writeScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string why;
    bool ok = writeScreenshot(screen, out, why);
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) error = "cannot write " + path + ": " + why;
    return ok;
}

int writeNewScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    // The picture is made in memory and then saved whole under a name that
    // must still be free, so a failure or a killed run leaves no picture
    // cut short.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&data, &size);
    if (!out) {
        const int err = errno;
        error = std::strerror(err);
        return err;
    }
    bool ok = writeScreenshot(screen, out, error);
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    const std::string bytes = data ? std::string(data, size) : std::string();
    std::free(data);
    if (!ok) return EIO;
    const int err = writeWholeFile(path, bytes, WholeFileWrite::Mode::NoReplace);
    if (err != 0) error = std::strerror(err);
    return err;
}

}  // namespace platform
