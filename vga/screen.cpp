#include "vga/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "vga/builtin_font.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The screen's memory straight from the system where it can take the
// pages of the pixels at once.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define KV_SCREEN_MMAP 1
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14
#endif
#else
#define KV_SCREEN_MMAP 0
#endif

namespace vga {

namespace {

using i64 = std::int64_t;
using u64 = std::uint64_t;
__extension__ typedef __int128 Wide;  // for the error term far along a long line

bool onScreen(i64 x, i64 y) {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight;
}

// 6-bit DAC value to the nearest 8-bit value.
std::uint32_t widen6(unsigned v) {
    // Adding 31, just under half of 63, makes the integer division round to nearest: 42 gives
    // 10741 / 63 = 170, and 63 gives 255.
    return (v * 255u + 31u) / 63u;
}

// floor(sqrt(d)), exact for every 64-bit d used here (d < 2^62).
u64 isqrt(u64 d) {
    // A double holds every d below 2^53 exactly; its root is then off by at
    // most one, which the steps below put right.
    auto r = d < (u64{1} << 53) ? static_cast<u64>(std::sqrt(static_cast<double>(d)))
                                : static_cast<u64>(std::sqrt(static_cast<long double>(d)));
    while (r > 0 && r * r > d) --r;
    while ((r + 1) * (r + 1) <= d) ++r;
    return r;
}

// sqrt(d) rounded to the nearest integer (never a tie for integer d).
i64 roundSqrt(u64 d) {
    // The root is above b + 1/2 exactly when d - b * b > b, for integers. With b = 2, d = 6 leaves
    // 2 and stays at 2, while d = 7 leaves 3 and rounds up to 3.
    const u64 b = isqrt(d);
    return static_cast<i64>(d - b * b > b ? b + 1 : b);
}

constexpr double kFar = 1073741824.0;  // 2^30: mapped coordinates stay within +-kFar

// Converting a NaN or an out-of-range double to int is undefined, so both are dealt with before
// the cast; a NaN lands far off the screen.
int toPixel(double v) {
    if (std::isnan(v)) return static_cast<int>(-kFar);
    return static_cast<int>(std::round(std::clamp(v, -kFar, kFar)));
}

}  // namespace

const std::array<Rgb6, 16> kDefaultPalette = {{
    {0, 0, 0},
    {0, 0, 42},
    {0, 42, 0},
    {0, 42, 42},
    {42, 0, 0},
    {42, 0, 42},
    {42, 21, 0},
    {42, 42, 42},
    {21, 21, 21},
    {21, 21, 63},
    {21, 63, 21},
    {21, 63, 63},
    {63, 21, 21},
    {63, 21, 63},
    {63, 63, 21},
    {63, 63, 63},
}};

#if KV_SCREEN_MMAP
void Screen::FreeBlock::operator()(std::uint64_t* p) const {
    ::munmap(p, kBlockBytes);
}

std::unique_ptr<std::uint64_t[], Screen::FreeBlock> Screen::zeroedBlock() {
    void* p =
        ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    // The pixels' pages are all drawn on: taken at once, writable, in one
    // call rather than one fault a page (and a page whose byte is read
    // before it is written would be taken twice, first as the system's
    // shared zero page). Where the system cannot, they are written once.
    // The marks' pages are taken as fills reach them.
    if (::madvise(p, kPixelBytes, MADV_POPULATE_WRITE) != 0) std::memset(p, 0, kPixelBytes);
    return std::unique_ptr<std::uint64_t[], FreeBlock>(static_cast<std::uint64_t*>(p));
}
#else
void Screen::FreeBlock::operator()(std::uint64_t* p) const {
    std::free(p);
}

std::unique_ptr<std::uint64_t[], Screen::FreeBlock> Screen::zeroedBlock() {
    void* p = std::calloc(kBlockBytes / sizeof(std::uint64_t), sizeof(std::uint64_t));
    if (p == nullptr) throw std::bad_alloc();
    // Written once, so that each page of the pixels is taken for writing
    // at once (one whose byte is read first would be taken twice).
    std::memset(p, 0, kPixelBytes);
    return std::unique_ptr<std::uint64_t[], FreeBlock>(static_cast<std::uint64_t*>(p));
}
#endif

Screen::Screen() : block_(zeroedBlock()), font_(kBuiltinFont) {
    resetState();
}

Screen::Screen(const Screen& other)
    : block_(zeroedBlock()),
      palette_(other.palette_),
      generation_(other.generation_),
      blank_(other.blank_),
      writeMask_(other.writeMask_),
      displayMask_(other.displayMask_),
      border_(other.border_),
      refreshOn_(other.refreshOn_),
      graphics_(other.graphics_),
      font_(other.font_),
      fontHeight_(other.fontHeight_),
      colour_(other.colour_),
      lastX_(other.lastX_),
      lastY_(other.lastY_),
      vx1_(other.vx1_),
      vy1_(other.vy1_),
      vx2_(other.vx2_),
      vy2_(other.vy2_),
      world_(other.world_),
      wx1_(other.wx1_),
      wy1_(other.wy1_),
      wx2_(other.wx2_),
      wy2_(other.wy2_),
      cursorRow_(other.cursorRow_),
      cursorColumn_(other.cursorColumn_) {
    std::memcpy(pixels(), other.pixels(), kPixelBytes);
}

Screen& Screen::operator=(const Screen& other) {
    if (this == &other) return *this;
    std::memcpy(pixels(), other.pixels(), kPixelBytes);
    palette_ = other.palette_;
    generation_ = other.generation_;
    blank_ = other.blank_;
    writeMask_ = other.writeMask_;
    displayMask_ = other.displayMask_;
    border_ = other.border_;
    refreshOn_ = other.refreshOn_;
    graphics_ = other.graphics_;
    font_ = other.font_;
    fontHeight_ = other.fontHeight_;
    colour_ = other.colour_;
    lastX_ = other.lastX_;
    lastY_ = other.lastY_;
    vx1_ = other.vx1_, vy1_ = other.vy1_, vx2_ = other.vx2_, vy2_ = other.vy2_;
    world_ = other.world_;
    wx1_ = other.wx1_, wy1_ = other.wy1_, wx2_ = other.wx2_, wy2_ = other.wy2_;
    cursorRow_ = other.cursorRow_;
    cursorColumn_ = other.cursorColumn_;
    return *this;
}

void Screen::resetState() {
    // A screen cleared and not drawn on since (a new screen entering
    // graphics mode) is not cleared again.
    if (!blank_) std::memset(pixels(), 0, kPixelBytes);
    palette_ = kDefaultPalette;
    font_ = kBuiltinFont;
    fontHeight_ = 16;
    writeMask_ = displayMask_ = 0x0F;
    border_ = 0;
    refreshOn_ = true;
    colour_ = 15;
    lastX_ = lastY_ = 0;
    cursorRow_ = cursorColumn_ = 1;
    resetViewport();
    touch();
    blank_ = true;
}

int Screen::pixel(int x, int y) const {
    return onScreen(x, y) ? packedPixel(pixels() + static_cast<std::size_t>(y) * kRowBytes, x) : 0;
}

void Screen::span(i64 y, i64 x1, i64 x2, int colour) {
    if (y < 0 || y >= kHeight) return;
    x1 = std::max<i64>(x1, 0);
    x2 = std::min<i64>(x2, kWidth - 1);
    if (x1 > x2) return;
    std::uint8_t* row = pixels() + y * kRowBytes;
    // A right half of a byte at the start and a left half at the end alone,
    // the whole bytes between at once.
    if ((x1 & 1) != 0) put(row, x1++, colour);
    if (x1 <= x2 && (x2 & 1) == 0) put(row, x2--, colour);
    if (x1 > x2) return;
    std::uint8_t* bytes = row + x1 / 2;
    const auto count = static_cast<std::size_t>((x2 - x1 + 1) / 2);
    const auto both = static_cast<std::uint8_t>((colour & 15) * 0x11);
    if (writeMask_ == 0x0F) {
        std::memset(bytes, both, count);
        return;
    }
    const auto write = static_cast<std::uint8_t>(writeMask_ * 0x11);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>((bytes[i] & ~write) | (both & write));
}

// --- primitives ----------------------------------------------------------

namespace {

// Four bytes as a word, the first at the top, and back.
std::uint32_t loadBig(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return v;
}
void storeBig(std::uint8_t* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(p, &v, sizeof v);
}

// --- between one byte a pixel and two -------------------------------------------

// `bytes` bytes of the frame buffer as 2 * bytes colour indexes, four bytes
// (eight pixels) at a time where the host's byte order allows it.
void unpackBytes(const std::uint8_t* packed, std::size_t bytes, std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight bytes (sixteen pixels) at a time: the high halves and the low
    // halves, interleaved.
    const __m128i low4 = _mm_set1_epi8(0x0F);
    for (; i + 8 <= bytes; i += 8, out += 16) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(packed + i));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), low4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_unpacklo_epi8(high, _mm_and_si128(v, low4)));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= bytes; i += 4, out += 8) {
            std::uint32_t w;
            std::memcpy(&w, packed + i, sizeof w);
            u64 x = w;  // byte k to the low half of 16-bit group k
            x = (x | x << 16) & 0x0000FFFF0000FFFFull;
            x = (x | x << 8) & 0x00FF00FF00FF00FFull;
            // The left pixel (high four bits) first, then the right one.
            x = (x >> 4 & 0x000F000F000F000Full) | (x & 0x000F000F000F000Full) << 8;
            std::memcpy(out, &x, sizeof x);
        }
    }
    for (; i < bytes; ++i) {
        *out++ = packed[i] >> 4;
        *out++ = packed[i] & 15;
    }
}

// 2 * bytes colour indexes (taken AND 15) as `bytes` bytes of the frame
// buffer, eight pixels at a time where the host's byte order allows it.
void packBytes(const std::uint8_t* pixels, std::size_t bytes, std::uint8_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen pixels at a time: each pair (a 16-bit group, the left pixel
    // in its low byte) to one byte, then the groups packed to bytes.
    const __m128i low4 = _mm_set1_epi8(0x0F), lowByte = _mm_set1_epi16(0x00FF);
    for (; i + 8 <= bytes; i += 8, pixels += 16) {
        const __m128i v =
            _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels)), low4);
        const __m128i pairs =
            _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowByte), 4), _mm_srli_epi16(v, 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(pairs, _mm_setzero_si128()));
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 4 <= bytes; i += 4, pixels += 8) {
            u64 x;
            std::memcpy(&x, pixels, sizeof x);
            x &= 0x0F0F0F0F0F0F0F0Full;
            // Each pair of bytes (left, right) to one byte in its low half.
            x = (x & 0x00FF00FF00FF00FFull) << 4 | (x >> 8 & 0x00FF00FF00FF00FFull);
            x = (x | x >> 8) & 0x0000FFFF0000FFFFull;
            x = (x | x >> 16) & 0xFFFFFFFFull;
            const auto w = static_cast<std::uint32_t>(x);
            std::memcpy(out + i, &w, sizeof w);
        }
    }
    for (; i < bytes; ++i, pixels += 2)
        out[i] = static_cast<std::uint8_t>((pixels[0] & 15) << 4 | (pixels[1] & 15));
}

// --- finding colours along a row --------------------------------------------------

constexpr u64 kLowBits = 0x1111111111111111ull;  // the low bit of each 4-bit group

// Sixteen pixels of a row from pixel x (a multiple of 16), the first in the
// top four bits.
u64 sixteenAt(const std::uint8_t* row, int x) {
    u64 w;
    std::memcpy(&w, row + x / 2, sizeof w);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
}

// The low bit of each 4-bit group of w that holds `colour` (0..15), or of
// each that does not.
u64 groupsOf(u64 w, int colour, bool equal) {
    u64 v = w ^ (kLowBits * static_cast<u64>(colour));
    v |= v >> 1;
    v |= v >> 2;
    return (equal ? ~v : v) & kLowBits;
}

// The first pixel of x..right whose colour is (equal) or is not `colour`;
// right + 1 when there is none. Sixteen pixels at a time, from the block of
// sixteen that holds x, the pixels before x left out.
int scanRight(const std::uint8_t* row, int x, int right, int colour, bool equal) {
    if (x > right) return right + 1;
    int block = x & ~15;
    u64 g = groupsOf(sixteenAt(row, block), colour, equal) & kLowBits >> 4 * (x - block);
    for (;;) {
        if (g != 0) return std::min(block + std::countl_zero(g) / 4, right + 1);
        block += 16;
        if (block > right) return right + 1;
        g = groupsOf(sixteenAt(row, block), colour, equal);
    }
}

// The last pixel of left..x whose colour is (equal) or is not `colour`;
// left - 1 when there is none. Sixteen pixels at a time, from the block of
// sixteen that holds x, the pixels after x left out.
int scanLeft(const std::uint8_t* row, int x, int left, int colour, bool equal) {
    if (x < left) return left - 1;
    int block = x & ~15;
    u64 g = groupsOf(sixteenAt(row, block), colour, equal) & kLowBits << 4 * (15 - (x - block));
    for (;;) {
        if (g != 0) return std::max(block + 15 - std::countr_zero(g) / 4, left - 1);
        block -= 16;
        if (block + 15 < left) return left - 1;
        g = groupsOf(sixteenAt(row, block), colour, equal);
    }
}

// A glyph's row of eight bits as eight 4-bit groups in screen order from
// the top bits down, Fh where the bit is set.
constexpr std::array<std::uint32_t, 256> kGlyphRowNibbles = [] {
    std::array<std::uint32_t, 256> rows{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::uint32_t word = 0;
        for (int k = 0; k < 8; ++k) word = word << 4 | ((bits & (0x80u >> k)) != 0 ? 0xFu : 0u);
        rows[bits] = word;
    }
    return rows;
}();

}  // namespace

void Screen::drawGlyph(int code, int x, int y, int fg, int bg) {
    const int h = fontHeight_;
    const std::uint8_t* glyph = font_ + (code & 255) * h;
    if (x >= 0 && x <= kWidth - 8) {
        // The whole cell width on the screen: a row of eight at a time, as
        // a 32-bit word of 4-bit groups in screen order from the top bits
        // down. Each pixel keeps the planes the write mask leaves alone and
        // takes the foreground where the glyph's bit is set, the background
        // elsewhere. From an even x the row is four whole bytes; from an
        // odd x the right half of one byte and the four after it.
        constexpr std::uint32_t kOnes = 0x11111111u;
        const std::uint32_t write = kOnes * static_cast<std::uint32_t>(writeMask_);
        // A row is bg where the glyph has no bit and fg where it has one:
        // b ^ ((f ^ b) & set), of which only the planes written change.
        const std::uint32_t b = kOnes * static_cast<std::uint32_t>(bg & 15) & write;
        const std::uint32_t fb = (kOnes * static_cast<std::uint32_t>(fg & 15) ^
                                  kOnes * static_cast<std::uint32_t>(bg & 15)) &
                                 write;
        // The rows of the cell on the screen.
        const i64 first = std::max<i64>(0, -static_cast<i64>(y));
        const i64 last = std::min<i64>(h, kHeight - static_cast<i64>(y));
        std::uint8_t* p = pixels() + (static_cast<i64>(y) + first) * kRowBytes + x / 2;
        if ((x & 1) == 0) {
            for (i64 i = first; i < last; ++i, p += kRowBytes) {
                const std::uint32_t set = kGlyphRowNibbles[glyph[i]];
                storeBig(p, (loadBig(p) & ~write) | (b ^ (fb & set)));
            }
        } else {
            // Pixel 0 in the low half of p[0]; pixels 1..7 from p[1] to the
            // top half of p[4].
            const std::uint32_t head = write >> 28, rest = write << 4;
            for (i64 i = first; i < last; ++i, p += kRowBytes) {
                const std::uint32_t value = b ^ (fb & kGlyphRowNibbles[glyph[i]]);
                p[0] = static_cast<std::uint8_t>((p[0] & ~head) | (value >> 28));
                storeBig(p + 1, (loadBig(p + 1) & ~rest) | (value << 4));
            }
        }
        touch();
        return;
    }
    for (int i = 0; i < h; ++i) {
        const i64 row = static_cast<i64>(y) + i;
        if (row < 0 || row >= kHeight) continue;
        const unsigned bits = glyph[i];
        for (int b = 0; b < 8; ++b)
            plot(static_cast<i64>(x) + b, row, (bits & (0x80u >> b)) != 0 ? fg : bg);
    }
    touch();
}

void Screen::fillRect(int x1, int y1, int x2, int y2, int colour) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // Clamping the rows here bounds the loop for huge rectangles; span clips the columns.
    const int top = std::max(y1, 0), bottom = std::min(y2, kHeight - 1);
    for (int y = top; y <= bottom; ++y) span(y, x1, x2, colour);
    touch();
}

// Bresenham's line, handing each pixel to plotFn. Coordinates are widened because the difference
// of two ints may not fit an int. A sloped line is cut to the screen along its major axis only, so
// plotFn can be given an off-screen minor coordinate and must clip it.
template <class Plot>
void Screen::traceLine(int ax1, int ay1, int ax2, int ay2, Plot&& plotFn) {
    i64 x1 = ax1, y1 = ay1, x2 = ax2, y2 = ay2;
    if (x1 == x2) {  // vertical run (or a single point)
        if (x1 < 0 || x1 >= kWidth) return;
        const i64 top = std::max<i64>(std::min(y1, y2), 0);
        const i64 bottom = std::min<i64>(std::max(y1, y2), kHeight - 1);
        for (i64 y = top; y <= bottom; ++y) plotFn(x1, y);
        return;
    }
    // How halfway cases round depends on the direction, so a fixed direction makes a line cover
    // the same pixels whichever end is named first.
    if (x2 < x1) {  // always traced from the left end
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= kHeight) return;
        const i64 left = std::max<i64>(x1, 0), right = std::min<i64>(x2, kWidth - 1);
        for (i64 x = left; x <= right; ++x) plotFn(x, y1);
        return;
    }
    const i64 dx = x2 - x1, dy = std::abs(y2 - y1), sy = y2 > y1 ? 1 : -1;
    const bool yMajor = dy > dx;
    const i64 major = yMajor ? dy : dx, minor = yMajor ? dx : dy;
    // Only the steps k (0..major) whose major coordinate is on the screen.
    i64 kLo, kHi;
    // Each case solves the on-screen condition for k. A line starting at x1 = -100 gets kLo = 100
    // and skips the hundred steps left of the screen.
    if (!yMajor) {
        kLo = -x1, kHi = kWidth - 1 - x1;
    } else if (sy > 0) {
        kLo = -y1, kHi = kHeight - 1 - y1;
    } else {
        kLo = y1 - (kHeight - 1), kHi = y1;
    }
    kLo = std::max<i64>(kLo, 0);
    kHi = std::min(kHi, major);
    if (kLo > kHi) return;
    // The error term starts at 2 * minor - major; after k steps with j minor
    // steps among them it is 2 * minor * (k + 1) - major * (2 * j + 1), and j
    // is floor((2 * minor * k + major) / (2 * major)). Starting at kLo from
    // this closed form draws exactly the pixels of the full trace.
    i64 j = static_cast<i64>((static_cast<Wide>(2 * minor) * kLo + major) /
                             (static_cast<Wide>(2) * major));
    // The products can pass 2^63 with extreme coordinates, but their difference stays between -2 *
    // major and 2 * minor, so narrowing the result loses nothing.
    i64 err = static_cast<i64>(static_cast<Wide>(2 * minor) * (kLo + 1) -
                               static_cast<Wide>(major) * (2 * j + 1));
    // For major = 5 and minor = 2, err runs -1, 3, -3, 1, -5, -1 and j runs 0, 0, 1, 1, 2, 2 over
    // k = 0 to 5.
    for (i64 k = kLo; k <= kHi; ++k) {
        if (yMajor)
            plotFn(x1 + j, y1 + sy * k);
        else
            plotFn(x1 + k, y1 + sy * j);
        if (err >= 0) {
            ++j;
            err += 2 * (minor - major);
        } else {
            err += 2 * minor;
        }
    }
}

bool Screen::straightLine(i64 x1, i64 y1, i64 x2, i64 y2, int colour, bool clipped) {
    if (x1 != x2 && y1 != y2) return false;
    // The pixels a trace would plot, one by one, are those of the stretch
    // that lies in the screen (and the viewport).
    i64 left = 0, top = 0, right = kWidth - 1, bottom = kHeight - 1;
    if (clipped) {
        left = std::max<i64>(left, vx1_), right = std::min<i64>(right, vx2_);
        top = std::max<i64>(top, vy1_), bottom = std::min<i64>(bottom, vy2_);
    }
    if (y1 == y2) {
        if (y1 < top || y1 > bottom) return true;
        const i64 from = std::max(std::min(x1, x2), left), to = std::min(std::max(x1, x2), right);
        if (from <= to) span(y1, from, to, colour);
        return true;
    }
    if (x1 < left || x1 > right) return true;
    const i64 from = std::max(std::min(y1, y2), top), to = std::min(std::max(y1, y2), bottom);
    std::uint8_t* row = pixels() + from * kRowBytes;
    for (i64 y = from; y <= to; ++y, row += kRowBytes) put(row, x1, colour);
    return true;
}

void Screen::drawLine(int x1, int y1, int x2, int y2, int colour) {
    if (!straightLine(x1, y1, x2, y2, colour, false))
        traceLine(x1, y1, x2, y2, [&](i64 x, i64 y) { plot(x, y, colour); });
    touch();
}

// --- display controls ------------------------------------------------------

void Screen::setPlaneWriteMask(int mask) {
    writeMask_ = mask & 15;
    touch();
}

void Screen::setPlaneDisplayMask(int mask) {
    displayMask_ = mask & 15;
    touch();
}

void Screen::setPaletteEntry(int index, std::int32_t colour) {
    // Unsigned, so the shifts are plain bit moves for negative values too. Each of the three low
    // bytes gives one component, cut to 6 bits: 2A0015h yields 21, 0, 42.
    const auto c = static_cast<std::uint32_t>(colour);
    palette_[index & 15] =
        Rgb6{static_cast<std::uint8_t>(c & 63), static_cast<std::uint8_t>((c >> 8) & 63),
             static_cast<std::uint8_t>((c >> 16) & 63)};
    touch();
}

void Screen::setBorderColour(int index) {
    border_ = index & 15;
    touch();
}

void Screen::setScreenRefresh(bool on) {
    refreshOn_ = on;
    touch();
}

// Only the pointer is kept, so the table must outlive its use and hold 256 * height bytes.
// Unusable arguments select the built-in font. Text already drawn does not change, as glyphs are
// stored as pixels.
void Screen::installFont(const std::uint8_t* table, int height) {
    if (table == nullptr || height < 1 || height > 255) {
        restoreBuiltinFont();
        return;
    }
    font_ = table;
    fontHeight_ = height;
}

void Screen::restoreBuiltinFont() {
    font_ = kBuiltinFont;
    fontHeight_ = 16;
}

// --- modes -------------------------------------------------------------------

void Screen::enterGraphicsMode() {
    resetState();
    graphics_ = true;
}

// The pixels and palette stay as they are; enterGraphicsMode is what clears them.
void Screen::leaveGraphicsMode() {
    graphics_ = false;
    touch();
}

void Screen::clearScreen() {
    // Going through span means the write mask applies: planes masked off keep their contents,
    // unlike in resetState.
    for (int y = 0; y < kHeight; ++y) span(y, 0, kWidth - 1, 0);
    touch();
}

// --- general drawing operations ------------------------------------------------

void Screen::point(int x, int y) {
    point(x, y, colour_);
}

void Screen::point(int x, int y, int colour) {
    plotClipped(x, y, colour);
    // The position moves even when the point itself is clipped away, so a following lineTo starts
    // from the place that was asked for.
    lastX_ = x;
    lastY_ = y;
    touch();
}

void Screen::line(int x1, int y1, int x2, int y2, int colour) {
    if (!straightLine(x1, y1, x2, y2, colour, true))
        traceLine(x1, y1, x2, y2, [&](i64 x, i64 y) { plotClipped(x, y, colour); });
    lastX_ = x2;
    lastY_ = y2;
    touch();
}

void Screen::lineTo(int x2, int y2, int colour) {
    line(lastX_, lastY_, x2, y2, colour);
}

void Screen::styledLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    // traceLine may run from the other end, so the pattern position is measured from the given
    // start instead of counted per call.
    traceLine(x1, y1, x2, y2, [&](i64 x, i64 y) {
        // Pixels from (x1, y1) along the line: the distance on the major axis.
        const i64 n = std::max(std::abs(x - x1), std::abs(y - y1));
        // The highest style bit belongs to the first pixel. FF00h draws pixels 0 to 7, skips 8 to
        // 15 and repeats.
        if ((style & (0x8000u >> (n % 16))) != 0) plotClipped(x, y, colour);
    });
    lastX_ = x2;
    lastY_ = y2;
    touch();
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
    straightLine(x1, y1, x2, y1, colour, true);
    straightLine(x1, y2, x2, y2, colour, true);
    straightLine(x1, y1, x1, y2, colour, true);
    straightLine(x2, y1, x2, y2, colour, true);
    lastX_ = x2;
    lastY_ = y2;
    touch();
}

void Screen::circle(int cx, int cy, int radius, int colour) {
    if (radius < 1) return;
    const auto r2 = static_cast<u64>(radius) * static_cast<u64>(radius);
    auto bOf = [&](i64 a) { return roundSqrt(r2 - static_cast<u64>(a * a)); };
    // The last offset of the octant: the largest a with a <= b(a).
    i64 aMax = static_cast<i64>(isqrt(r2 / 2));
    while (aMax > 0 && aMax > bOf(aMax)) --aMax;
    while (aMax + 1 <= radius && aMax + 1 <= bOf(aMax + 1)) ++aMax;

    auto octants = [&](i64 a) {
        const i64 b = bOf(a);
        const i64 xs[2] = {cx - a, cx + a}, ys[2] = {cy - b, cy + b};
        const i64 xs2[2] = {cx - b, cx + b}, ys2[2] = {cy - a, cy + a};
        for (i64 px : xs)
            for (i64 py : ys) plotClipped(px, py, colour);
        for (i64 px : xs2)
            for (i64 py : ys2) plotClipped(px, py, colour);
    };
    // Every visible point has its offset a either across the visible columns
    // (cx +- a) or across the visible rows (cy +- a): visit only those a.
    const i64 left = std::max(vx1_, 0), right = std::min(vx2_, kWidth - 1);
    const i64 top = std::max(vy1_, 0), bottom = std::min(vy2_, kHeight - 1);
    // The four ranges overlap (all four are 0 .. aMax for a circle wholly
    // on the screen): each offset is visited once, in rising order.
    std::pair<i64, i64> ranges[4] = {{left - cx, right - cx},
                                     {cx - right, cx - left},
                                     {top - cy, bottom - cy},
                                     {cy - bottom, cy - top}};
    for (auto& [lo, hi] : ranges) {
        lo = std::max<i64>(lo, 0);
        hi = std::min(hi, aMax);
    }
    std::sort(std::begin(ranges), std::end(ranges));
    i64 next = 0;  // the first offset not yet visited
    for (const auto& [lo, hi] : ranges)
        for (i64 a = std::max(lo, next); a <= hi; ++a) {
            octants(a);
            next = a + 1;
        }
    touch();
}

void Screen::floodFill(int x, int y, int fillColour, int borderColour) {
    // The region is every pixel 4-connected to (x, y) that is inside the
    // viewport and not of the border colour, as the pixels stand before the
    // fill. It is found run by run first, with a mark per pixel in the
    // marks' bitmap, and painted afterwards; the marks are cleared again
    // over the runs alone. A run is a whole stretch of pixels not of the
    // border colour in one row (within the viewport): the first run found
    // in a stretch meets no marked pixel, as a marked one would belong to a
    // run of that stretch already. So a stretch is all marked or all not,
    // and one mark tells which.
    const int border = borderColour & 15;
    const int left = std::max(vx1_, 0), right = std::min(vx2_, kWidth - 1);
    const int top = std::max(vy1_, 0), bottom = std::min(vy2_, kHeight - 1);
    if (x < left || x > right || y < top || y > bottom) return;
    if (pixel(x, y) == border) return;
    std::uint64_t* const marks = this->marks();
    auto seen = [&](std::size_t i) { return (marks[i / 64] >> (i % 64) & 1u) != 0; };
    // Marks i = from..to on or off, a word at a time.
    auto mark = [&](std::size_t from, std::size_t to, bool on) {
        while (from <= to) {
            const std::size_t word = from / 64, first = from % 64;
            const std::size_t last = std::min<std::size_t>(63, first + (to - from));
            const std::uint64_t bits =
                (last == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (last + 1)) - 1) &
                ~((std::uint64_t{1} << first) - 1);
            marks[word] = on ? marks[word] | bits : marks[word] & ~bits;
            from += last - first + 1;
        }
    };

    std::vector<FillLists::Run>& runs = fill_.runs;
    std::vector<std::pair<int, int>>& seeds = fill_.seeds;
    runs.clear();
    seeds.assign(1, {x, y});
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        const std::size_t rowStart = static_cast<std::size_t>(sy) * kWidth;
        if (seen(rowStart + sx)) continue;  // seeds are never of the border colour
        const std::uint8_t* row = pixels() + static_cast<std::size_t>(sy) * kRowBytes;
        const int x1 = scanLeft(row, sx - 1, left, border, true) + 1;
        const int x2 = scanRight(row, sx + 1, right, border, true) - 1;
        mark(rowStart + x1, rowStart + x2, true);
        runs.push_back({sy, x1, x2});
        // One seed for each stretch not yet taken above and below the run.
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < top || ny > bottom) continue;
            const std::size_t nStart = static_cast<std::size_t>(ny) * kWidth;
            const std::uint8_t* next = pixels() + static_cast<std::size_t>(ny) * kRowBytes;
            // Sixteen pixels at a time: the pixels of x1..x2 not of the
            // border colour, and the first of each stretch of them (one
            // whose left neighbour, in the block or the one before, is not
            // in a stretch).
            u64 carry = 0;  // the block before ends in a stretch
            for (int block = x1 & ~15; block <= x2; block += 16) {
                u64 open = groupsOf(sixteenAt(next, block), border, false);
                if (block < x1) open &= kLowBits >> 4 * (x1 - block);
                if (block + 15 > x2) open &= kLowBits << 4 * (block + 15 - x2);
                u64 starts = open & ~(open >> 4 | carry << 60);
                carry = open & 1;
                while (starts != 0) {
                    const int k = std::countl_zero(starts) / 4;
                    if (!seen(nStart + static_cast<std::size_t>(block + k)))
                        seeds.push_back({block + k, ny});
                    starts &= ~(u64{1} << (60 - 4 * k));
                }
            }
        }
    }
    for (const FillLists::Run& r : runs) {
        const std::size_t rowStart = static_cast<std::size_t>(r.y) * kWidth;
        mark(rowStart + r.x1, rowStart + r.x2, false);
        span(r.y, r.x1, r.x2, fillColour);
    }
    touch();
}

SavedRect Screen::saveRect(int x1, int y1, int x2, int y2) const {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    SavedRect s;
    s.x1 = x1;
    s.y1 = y1;
    const int left = std::max(x1, 0), right = std::min(x2, kWidth - 1);
    const int top = std::max(y1, 0), bottom = std::min(y2, kHeight - 1);
    if (left > right || top > bottom) return s;
    s.offsetX = static_cast<i64>(left) - x1;
    s.offsetY = static_cast<i64>(top) - y1;
    s.width = right - left + 1;
    s.height = bottom - top + 1;
    s.pixels.resize(static_cast<std::size_t>(s.width) * s.height);
    std::uint8_t* out = s.pixels.data();
    for (int row = top; row <= bottom; ++row) {
        const std::uint8_t* src = pixels() + static_cast<std::size_t>(row) * kRowBytes;
        int x = left;
        if ((x & 1) != 0) *out++ = src[x++ / 2] & 15;
        const auto whole = static_cast<std::size_t>((right - x + 1) / 2);  // whole bytes
        unpackBytes(src + x / 2, whole, out);
        out += 2 * whole;
        x += static_cast<int>(2 * whole);
        if (x <= right) *out++ = src[x / 2] >> 4;
    }
    return s;
}

void Screen::putRect(const SavedRect& saved, int x, int y) {
    if (saved.width <= 0 || saved.height <= 0 ||
        saved.pixels.size() < static_cast<std::size_t>(saved.width) * saved.height)
        return;
    const i64 left = static_cast<i64>(x) + saved.offsetX;
    const i64 top = static_cast<i64>(y) + saved.offsetY;
    for (int row = 0; row < saved.height; ++row) {
        const i64 py = top + row;
        if (py < 0 || py >= kHeight) continue;
        const std::uint8_t* src = saved.pixels.data() + static_cast<std::size_t>(row) * saved.width;
        const i64 from = std::max<i64>(left, 0), to = std::min<i64>(left + saved.width, kWidth);
        std::uint8_t* dst = pixels() + py * kRowBytes;
        i64 px = from;
        if (writeMask_ == 0x0F) {
            // Whole bytes two pixels at a time; a half at either end alone.
            if ((px & 1) != 0 && px < to) put(dst, px, src[px - left]), ++px;
            if (px < to) {
                const auto whole = static_cast<std::size_t>((to - px) / 2);
                packBytes(src + (px - left), whole, dst + px / 2);
                px += static_cast<i64>(2 * whole);
            }
        }
        for (; px < to; ++px) put(dst, px, src[px - left]);
    }
    touch();
}

// The corners are put in order but not limited to the screen, so circle and floodFill intersect
// the viewport with it before use.
void Screen::setViewport(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    vx1_ = x1, vy1_ = y1, vx2_ = x2, vy2_ = y2;
}

// Also turns world mapping off, after which the float methods take plain pixel coordinates.
void Screen::resetViewport() {
    vx1_ = 0, vy1_ = 0, vx2_ = kWidth - 1, vy2_ = kHeight - 1;
    world_ = false;
}

// Only the window is stored. mapX and mapY read the viewport at each call, so a later setViewport
// moves the mapping too.
void Screen::setWorldWindow(float wx1, float wy1, float wx2, float wy2) {
    wx1_ = wx1, wy1_ = wy1, wx2_ = wx2, wy2_ = wy2;
    world_ = true;
}

// Maps wx1_ to the left viewport edge and wx2_ to the right one. With columns 100 to 300 and a
// window from 0 to 10, 2.5 gives 100 + 0.25 * 200 = 150. Values outside the window extrapolate,
// and a window of zero width gives the left edge.
int Screen::mapX(float wx) const {
    if (!world_) return toPixel(wx);
    const double span = static_cast<double>(wx2_) - wx1_;
    if (span == 0) return vx1_;
    return toPixel(vx1_ + (static_cast<double>(wx) - wx1_) / span * (vx2_ - vx1_));
}

// World y grows upwards, so wy1_ maps to the bottom row: with rows 50 to 250 and a window from 0
// to 10, 2.5 gives 250 - 50 = 200. Without a world window nothing is flipped.
int Screen::mapY(float wy) const {
    if (!world_) return toPixel(wy);
    const double span = static_cast<double>(wy2_) - wy1_;
    if (span == 0) return vy2_;
    return toPixel(vy2_ - (static_cast<double>(wy) - wy1_) / span * (vy2_ - vy1_));
}

void Screen::pointW(float wx, float wy, int colour) {
    if (std::isnan(wx) || std::isnan(wy)) return;
    point(mapX(wx), mapY(wy), colour);
}

void Screen::lineW(float wx1, float wy1, float wx2, float wy2, int colour) {
    // Checked before mapping, since toPixel would turn a NaN into a distant point and a stray line
    // would cross the screen. The last position also stays put.
    if (std::isnan(wx1) || std::isnan(wy1) || std::isnan(wx2) || std::isnan(wy2)) return;
    line(mapX(wx1), mapY(wy1), mapX(wx2), mapY(wy2), colour);
}

// Rows and columns count from 1; values out of range move to the nearest edge.
void Screen::setTextCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kTextRows);
    cursorColumn_ = std::clamp(column, 1, kTextColumns);
}

// --- presentation ----------------------------------------------------------------

std::uint32_t paletteRgba(const Screen& screen, int index) {
    const Rgb6 e = screen.paletteEntry(index);
    // Opaque alpha in the top byte, then red, green and blue. Default entry 6, with 42, 21, 0,
    // becomes FFAA5500h.
    return 0xFF000000u | widen6(e.r) << 16 | widen6(e.g) << 8 | widen6(e.b);
}

void frameToRgba(const Screen& screen, std::uint32_t* out) {
    std::uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = paletteRgba(screen, i & screen.planeDisplayMask());
    const std::uint8_t* p = screen.packed();
    for (int i = 0; i < kRowBytes * kHeight; ++i) {
        *out++ = lut[p[i] >> 4];
        *out++ = lut[p[i] & 15];
    }
}

}  // namespace vga
