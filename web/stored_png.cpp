// Screenshots for the page while the program's PNG writer needs libpng,
// which has no WebAssembly build here: the same 16-colour indexed picture
// (palette as shown, 4 bits a pixel), its image data in stored deflate
// blocks, so that no compressor is needed.
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_save.h"
#include "platform/png_writer.h"
#include "vga/screen.h"

namespace platform {

namespace {

// Reflected CRC-32, one byte at a time through a table built on the first call. The register is
// complemented on entry and on exit, so passing an earlier result as crc continues that checksum,
// while the default 0 starts a new one.
std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Most significant byte first, as PNG fields and the zlib trailer need: 640 becomes 00 00 02 80.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length field counts the body alone, but the CRC covers type and body, so start is taken
// after the length is written. It is an index because the inserts may reallocate the vector.
// Exactly four characters of type are used.
void chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& body) {
    put32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    put32(out, crc32(&out[start], out.size() - start));
}

std::vector<std::uint8_t> encode(const vga::Screen& screen) {
    // The rows, each behind filter byte 0, the left pixel of each pair in
    // the high nibble.
    constexpr std::size_t kRowBytes = vga::kWidth / 2;
    std::vector<std::uint8_t> raw;
    raw.reserve((kRowBytes + 1) * vga::kHeight);
    const std::uint8_t* p = screen.data();
    for (int y = 0; y < vga::kHeight; ++y) {
        raw.push_back(0);
        for (std::size_t x = 0; x < kRowBytes; ++x, p += 2)
            raw.push_back(static_cast<std::uint8_t>((p[0] & 15) << 4 | (p[1] & 15)));
    }
    // The zlib header. Read as one number it is 7801h = 30721 = 31 * 991, and the format requires
    // a multiple of 31.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    for (std::size_t at = 0; at < raw.size();) {
        // A stored block has a 16-bit length, so the 321 * 480 = 154080 bytes go out as blocks of
        // 65535, 65535 and 23010.
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        // Bit 0 marks the last block, and the zero bits above it select "stored". The length and
        // its complement follow, low byte first.
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                 raw.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    // Adler-32 of the uncompressed rows, without the block headers. Reducing at every byte keeps
    // both sums below 65521, so each fits its 16-bit half of the trailer.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put32(z, b << 16 | a);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    put32(ihdr, vga::kWidth);
    put32(ihdr, vga::kHeight);
    ihdr.insert(ihdr.end(), {4, 3, 0, 0, 0});  // 4 bits, palette, no interlace
    chunk(out, "IHDR", ihdr);
    std::vector<std::uint8_t> plte;
    for (int i = 0; i < 16; ++i) {
        // The display mask is applied to the palette, since the image data keeps the stored
        // indexes: with mask 7, entry 12 gets the colour of entry 4.
        const std::uint32_t c = vga::paletteRgba(screen, i & screen.planeDisplayMask());
        plte.insert(plte.end(), {static_cast<std::uint8_t>(c >> 16),
                                 static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    }
    chunk(out, "PLTE", plte);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

}  // namespace

bool writeScreenshot(const vga::Screen& screen, std::FILE* out, std::string& error) {
    const std::vector<std::uint8_t> png = encode(screen);
    // Flushing here brings out write errors still hidden in the buffer. The stream stays open for
    // the caller to close.
    if (std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fflush(out) != 0) {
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
    // Closing can fail too, but its message is taken only when writing succeeded, so the first
    // error is the one reported.
    if (std::fclose(out) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) error = "cannot write " + path + ": " + why;
    return ok;
}

// Returns 0 or an errno-style code, and sets error only on failure. The picture is encoded in
// memory before the file is touched.
int writeNewScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    const std::vector<std::uint8_t> png = encode(screen);
    const int err =
        writeWholeFile(path, std::string(png.begin(), png.end()), WholeFileWrite::Mode::NoReplace);
    if (err != 0) error = std::strerror(err);
    return err;
}

}  // namespace platform
