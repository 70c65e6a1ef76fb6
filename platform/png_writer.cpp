// Screenshots: the frame's colour indexes, two pixels to a byte, with the
// palette as the display shows it (the plane display mask applied).
//
// The encoder is written for the screen: every row is filtered with "up"
// (the difference to the row above), so the large areas of one colour and
// the rows that repeat become long runs of zeros, and the deflate stream is
// one block of the fixed codes holding literals and repeats of the byte
// before (distance 1). That takes a few runs' worth of work a row instead
// of a general compressor's search.
#include "platform/png_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/file_save.h"
#include "vga/screen.h"

namespace platform {

namespace {

constexpr int kRowBytes = vga::kWidth / 2;

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A fixed Huffman code: the code bits already reversed (deflate sends
// codes from their first bit on, into the low end of each byte), and their
// count.
struct Code {
    std::uint32_t bits = 0;
    int length = 0;
};

constexpr std::uint32_t reversed(std::uint32_t code, int length) {
    std::uint32_t r = 0;
    for (int i = 0; i < length; ++i) r |= ((code >> i) & 1u) << (length - 1 - i);
    return r;
}

constexpr Code fixedCode(int symbol) {
    if (symbol < 144) return {reversed(0x30u + symbol, 8), 8};
    if (symbol < 256) return {reversed(0x190u + (symbol - 144), 9), 9};
    if (symbol < 280) return {reversed(static_cast<std::uint32_t>(symbol - 256), 7), 7};
    return {reversed(0xC0u + (symbol - 280), 8), 8};
}

constexpr std::array<Code, 256> makeLiteralCodes() {
    std::array<Code, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = fixedCode(i);
    return t;
}
constexpr std::array<Code, 256> kLiteral = makeLiteralCodes();

// A repeat of length 3..258 at distance 1: the length's code, its extra
// bits and the five zero bits of distance code 0, as one group of bits.
constexpr std::array<Code, 259> makeRepeatCodes() {
    constexpr int base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    constexpr int extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<Code, 259> t{};
    for (int len = 3; len <= 258; ++len) {
        int i = 28;
        while (base[i] > len) --i;
        const Code c = fixedCode(257 + i);
        const auto extraBits = static_cast<std::uint32_t>(len - base[i]);
        t[len] = {c.bits | extraBits << c.length, c.length + extra[i] + 5};
    }
    return t;
}
constexpr std::array<Code, 259> kRepeat = makeRepeatCodes();

// Deflate bits, first bit in the low end of each byte, and the Adler-32
// sum of the bytes they stand for.
class DeflateWriter {
  public:
    explicit DeflateWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void put(Code c) {
        acc_ |= static_cast<std::uint64_t>(c.bits) << count_;
        count_ += c.length;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(acc_));
            acc_ >>= 8;
            count_ -= 8;
        }
    }
    void literal(std::uint8_t b) {
        put(kLiteral[b]);
        a_ += b;
        if (a_ >= kMod) a_ -= kMod;
        b_ += a_;
        if (b_ >= kMod) b_ -= kMod;
        last_ = b;
    }
    // `n` more copies of the byte just written.
    void repeat(std::size_t n) {
        // The sums after n bytes of value v: a + n v, and b + n a + v n (n + 1) / 2.
        const std::uint64_t v = last_, a = a_, m = n % kMod;
        b_ = static_cast<std::uint32_t>((b_ + m * a + v * ((n * (n + 1) / 2) % kMod)) % kMod);
        a_ = static_cast<std::uint32_t>((a + m * v) % kMod);
        while (n >= 3) {
            std::size_t len = n < 258 ? n : 258;
            if (n - len == 1 || n - len == 2) len = 255;  // leave no tail of 1 or 2
            put(kRepeat[len]);
            n -= len;
        }
        for (; n > 0; --n) put(kLiteral[last_]);
    }
    void finish() {
        put({0, 7});  // end of block (code 256: seven zero bits)
        if (count_ > 0) put({0, 8 - count_});
    }
    std::uint32_t adler() const { return b_ << 16 | a_; }

  private:
    static constexpr std::uint32_t kMod = 65521;
    std::vector<std::uint8_t>& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    std::uint32_t a_ = 1, b_ = 0;
    std::uint8_t last_ = 0;
};

void putBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// Appends a chunk of `type` whose data the callback appends.
template <class Fill>
void chunk(std::vector<std::uint8_t>& out, const char* type, Fill&& fill) {
    const std::size_t at = out.size();
    putBe32(out, 0);
    out.insert(out.end(), type, type + 4);
    fill();
    const auto length = static_cast<std::uint32_t>(out.size() - at - 8);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    putBe32(out, crc32(out.data() + at + 4, length + 4));
}

// The deflate data of the filtered rows.
void compressRows(const vga::Screen& screen, DeflateWriter& w) {
    static constexpr std::uint8_t kZeros[kRowBytes] = {};  // the row above the first
    // The frame buffer's rows are a 4-bit PNG's already.
    const std::uint8_t* p = screen.packed();
    static_assert(kRowBytes == vga::kRowBytes);
    for (int y = 0; y < vga::kHeight; ++y, p += kRowBytes) {
        const std::uint8_t* cur = p;
        const std::uint8_t* prev = y == 0 ? kZeros : p - kRowBytes;
        w.literal(2);  // filter type "up"
        int i = 0;
        while (i < kRowBytes) {
            const auto d = static_cast<std::uint8_t>(cur[i] - prev[i]);
            int j = i + 1;
            if (d == 0) {
                // Equal stretches, eight bytes at a time.
                while (j + 8 <= kRowBytes && std::memcmp(cur + j, prev + j, 8) == 0) j += 8;
            }
            while (j < kRowBytes && static_cast<std::uint8_t>(cur[j] - prev[j]) == d) ++j;
            w.literal(d);
            if (j - i > 1) w.repeat(static_cast<std::size_t>(j - i - 1));
            i = j;
        }
    }
}

// The whole PNG file of the frame.
std::vector<std::uint8_t> encodePng(const vga::Screen& screen) {
    std::vector<std::uint8_t> png;
    png.reserve(32768);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), kSignature, kSignature + 8);
    chunk(png, "IHDR", [&] {
        putBe32(png, vga::kWidth);
        putBe32(png, vga::kHeight);
        // 4 bits a pixel, palette colours, deflate, adaptive filters, no interlace.
        static constexpr std::uint8_t kRest[5] = {4, 3, 0, 0, 0};
        png.insert(png.end(), kRest, kRest + 5);
    });
    chunk(png, "PLTE", [&] {
        for (int i = 0; i < 16; ++i) {
            const std::uint32_t c = vga::paletteRgba(screen, i & screen.planeDisplayMask());
            png.push_back(static_cast<std::uint8_t>(c >> 16));
            png.push_back(static_cast<std::uint8_t>(c >> 8));
            png.push_back(static_cast<std::uint8_t>(c));
        }
    });
    chunk(png, "IDAT", [&] {
        png.push_back(0x78);  // zlib: deflate, 32 KB window
        png.push_back(0x01);
        DeflateWriter w(png);
        w.put({1, 1});  // the last block
        w.put({1, 2});  // of the fixed codes
        compressRows(screen, w);
        w.finish();
        putBe32(png, w.adler());
    });
    chunk(png, "IEND", [] {});
    return png;
}

}  // namespace

bool writeScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    // Saved whole, as every file the program writes: a failure or a killed
    // run leaves the earlier picture of that name, never part of one.
    const std::vector<std::uint8_t> png = encodePng(screen);
    const int err = writeWholeFile(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        WholeFileWrite::Mode::ReplaceOrPipe);
    if (err != 0) {
        error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

int writeNewScreenshot(const vga::Screen& screen, const std::string& path, std::string& error) {
    // The picture is made in memory and then saved whole under a name that
    // must still be free, so a failure or a killed run leaves no picture
    // cut short.
    const std::vector<std::uint8_t> png = encodePng(screen);
    const int err = writeWholeFile(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()),
        WholeFileWrite::Mode::NoReplace);
    if (err != 0) error = std::strerror(err);
    return err;
}

}  // namespace platform
