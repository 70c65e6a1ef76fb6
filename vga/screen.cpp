#include "vga/screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "vga/builtin_font.h"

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
    const u64 b = isqrt(d);
    return static_cast<i64>(d - b * b > b ? b + 1 : b);
}

constexpr double kFar = 1073741824.0;  // 2^30: mapped coordinates stay within +-kFar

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

Screen::Screen() : font_(kBuiltinFont) {
    resetState();
}

void Screen::resetState() {
    // A screen cleared and not drawn on since (a new screen entering
    // graphics mode) is not cleared again.
    if (!blank_) pixels_.fill(0);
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
    return onScreen(x, y) ? pixels_[static_cast<std::size_t>(y) * kWidth + x] : 0;
}

void Screen::span(i64 y, i64 x1, i64 x2, int colour) {
    if (y < 0 || y >= kHeight) return;
    x1 = std::max<i64>(x1, 0);
    x2 = std::min<i64>(x2, kWidth - 1);
    if (x1 > x2) return;
    std::uint8_t* row = pixels_.data() + y * kWidth;
    if (writeMask_ == 0x0F) {
        std::memset(row + x1, colour & 15, static_cast<std::size_t>(x2 - x1 + 1));
        return;
    }
    const int keep = ~writeMask_ & 15, set = colour & writeMask_;
    for (i64 x = x1; x <= x2; ++x) row[x] = static_cast<std::uint8_t>((row[x] & keep) | set);
}

// --- primitives ----------------------------------------------------------

namespace {

// A glyph's row of eight bits as eight bytes in screen order (the high bit
// leftmost), 0xFF where the bit is set: one word per row to draw.
constexpr std::array<std::uint64_t, 256> kGlyphRowBytes = [] {
    std::array<std::uint64_t, 256> rows{};
    for (unsigned bits = 0; bits < 256; ++bits) {
        std::uint8_t bytes[8] = {};
        for (int k = 0; k < 8; ++k) bytes[k] = (bits & (0x80u >> k)) != 0 ? 0xFF : 0;
        std::uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little)
            for (int k = 7; k >= 0; --k) word = word << 8 | bytes[k];
        else
            for (int k = 0; k < 8; ++k) word = word << 8 | bytes[k];
        rows[bits] = word;
    }
    return rows;
}();

}  // namespace

void Screen::drawGlyph(int code, int x, int y, int fg, int bg) {
    const int h = fontHeight_;
    const std::uint8_t* glyph = font_ + (code & 255) * h;
    if (x >= 0 && x <= kWidth - 8) {
        // The whole cell width on the screen: a row of eight at a time.
        // Eight pixels as one word: each byte keeps the planes the write
        // mask leaves alone and takes the foreground where the glyph's bit
        // is set, the background elsewhere.
        constexpr std::uint64_t kOnes = 0x0101010101010101ull;
        const std::uint64_t keep = kOnes * static_cast<std::uint64_t>(~writeMask_ & 15);
        const std::uint64_t f = kOnes * static_cast<std::uint64_t>(fg & writeMask_);
        const std::uint64_t b = kOnes * static_cast<std::uint64_t>(bg & writeMask_);
        for (int i = 0; i < h; ++i) {
            const i64 row = static_cast<i64>(y) + i;
            if (row < 0 || row >= kHeight) continue;
            std::uint8_t* p = pixels_.data() + row * kWidth + x;
            const std::uint64_t set = kGlyphRowBytes[glyph[i]];
            std::uint64_t old = 0;
            std::memcpy(&old, p, 8);
            const std::uint64_t now = (old & keep) | (f & set) | (b & ~set);
            std::memcpy(p, &now, 8);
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
    const int top = std::max(y1, 0), bottom = std::min(y2, kHeight - 1);
    for (int y = top; y <= bottom; ++y) span(y, x1, x2, colour);
    touch();
}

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
    i64 err = static_cast<i64>(static_cast<Wide>(2 * minor) * (kLo + 1) -
                               static_cast<Wide>(major) * (2 * j + 1));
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

void Screen::drawLine(int x1, int y1, int x2, int y2, int colour) {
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

void Screen::leaveGraphicsMode() {
    graphics_ = false;
    touch();
}

void Screen::clearScreen() {
    for (int y = 0; y < kHeight; ++y) span(y, 0, kWidth - 1, 0);
    touch();
}

// --- general drawing operations ------------------------------------------------

void Screen::point(int x, int y) {
    point(x, y, colour_);
}

void Screen::point(int x, int y, int colour) {
    plotClipped(x, y, colour);
    lastX_ = x;
    lastY_ = y;
    touch();
}

void Screen::line(int x1, int y1, int x2, int y2, int colour) {
    traceLine(x1, y1, x2, y2, [&](i64 x, i64 y) { plotClipped(x, y, colour); });
    lastX_ = x2;
    lastY_ = y2;
    touch();
}

void Screen::lineTo(int x2, int y2, int colour) {
    line(lastX_, lastY_, x2, y2, colour);
}

void Screen::styledLine(int x1, int y1, int x2, int y2, int colour, std::uint16_t style) {
    traceLine(x1, y1, x2, y2, [&](i64 x, i64 y) {
        // Pixels from (x1, y1) along the line: the distance on the major axis.
        const i64 n = std::max(std::abs(x - x1), std::abs(y - y1));
        if ((style & (0x8000u >> (n % 16))) != 0) plotClipped(x, y, colour);
    });
    lastX_ = x2;
    lastY_ = y2;
    touch();
}

void Screen::box(int x1, int y1, int x2, int y2, int colour) {
    auto plotFn = [&](i64 x, i64 y) { plotClipped(x, y, colour); };
    traceLine(x1, y1, x2, y1, plotFn);
    traceLine(x1, y2, x2, y2, plotFn);
    traceLine(x1, y1, x1, y2, plotFn);
    traceLine(x2, y1, x2, y2, plotFn);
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
    // scratch's bitmap, and painted afterwards; the marks are cleared again
    // over the runs alone. A run is a whole stretch of pixels not of the
    // border colour in one row (within the viewport): the first run found
    // in a stretch meets no marked pixel, as a marked one would belong to a
    // run of that stretch already. So a stretch is all marked or all not,
    // and one mark tells which.
    const auto border = static_cast<std::uint8_t>(borderColour & 15);
    const int left = std::max(vx1_, 0), right = std::min(vx2_, kWidth - 1);
    const int top = std::max(vy1_, 0), bottom = std::min(vy2_, kHeight - 1);
    if (x < left || x > right || y < top || y > bottom) return;
    if (pixels_[static_cast<std::size_t>(y) * kWidth + x] == border) return;
    std::uint64_t* const marks = fill_.marks();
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

    std::vector<FillScratch::Run>& runs = fill_.runs;
    std::vector<std::pair<int, int>>& seeds = fill_.seeds;
    runs.clear();
    seeds.assign(1, {x, y});
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        const std::size_t rowStart = static_cast<std::size_t>(sy) * kWidth;
        if (seen(rowStart + sx)) continue;  // seeds are never of the border colour
        const std::uint8_t* row = pixels_.data() + rowStart;
        int x1 = sx, x2 = sx;
        while (x1 > left && row[x1 - 1] != border) --x1;
        while (x2 < right && row[x2 + 1] != border) ++x2;
        mark(rowStart + x1, rowStart + x2, true);
        runs.push_back({sy, x1, x2});
        // One seed for each stretch not yet taken above and below the run.
        for (const int ny : {sy - 1, sy + 1}) {
            if (ny < top || ny > bottom) continue;
            const std::size_t nStart = static_cast<std::size_t>(ny) * kWidth;
            const std::uint8_t* next = pixels_.data() + nStart;
            for (int nx = x1; nx <= x2; ++nx) {
                if (next[nx] == border) continue;
                if (!seen(nStart + nx)) seeds.push_back({nx, ny});
                while (nx < x2 && next[nx + 1] != border) ++nx;
            }
        }
    }
    for (const FillScratch::Run& r : runs) {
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
    for (int row = 0; row < s.height; ++row)
        std::memcpy(s.pixels.data() + static_cast<std::size_t>(row) * s.width,
                    pixels_.data() + static_cast<std::size_t>(top + row) * kWidth + left,
                    static_cast<std::size_t>(s.width));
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
        if (from >= to) continue;
        std::uint8_t* dst = pixels_.data() + py * kWidth;
        if (writeMask_ == 0x0F) {
            std::memcpy(dst + from, src + (from - left), static_cast<std::size_t>(to - from));
            continue;
        }
        for (i64 px = from; px < to; ++px) plot(px, py, src[px - left]);
    }
    touch();
}

void Screen::setViewport(int x1, int y1, int x2, int y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    vx1_ = x1, vy1_ = y1, vx2_ = x2, vy2_ = y2;
}

void Screen::resetViewport() {
    vx1_ = 0, vy1_ = 0, vx2_ = kWidth - 1, vy2_ = kHeight - 1;
    world_ = false;
}

void Screen::setWorldWindow(float wx1, float wy1, float wx2, float wy2) {
    wx1_ = wx1, wy1_ = wy1, wx2_ = wx2, wy2_ = wy2;
    world_ = true;
}

int Screen::mapX(float wx) const {
    if (!world_) return toPixel(wx);
    const double span = static_cast<double>(wx2_) - wx1_;
    if (span == 0) return vx1_;
    return toPixel(vx1_ + (static_cast<double>(wx) - wx1_) / span * (vx2_ - vx1_));
}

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
    if (std::isnan(wx1) || std::isnan(wy1) || std::isnan(wx2) || std::isnan(wy2)) return;
    line(mapX(wx1), mapY(wy1), mapX(wx2), mapY(wy2), colour);
}

void Screen::setTextCursor(int row, int column) {
    cursorRow_ = std::clamp(row, 1, kTextRows);
    cursorColumn_ = std::clamp(column, 1, kTextColumns);
}

// --- presentation ----------------------------------------------------------------

std::uint32_t paletteRgba(const Screen& screen, int index) {
    const Rgb6 e = screen.paletteEntry(index);
    return 0xFF000000u | widen6(e.r) << 16 | widen6(e.g) << 8 | widen6(e.b);
}

void frameToRgba(const Screen& screen, std::uint32_t* out) {
    std::uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = paletteRgba(screen, i & screen.planeDisplayMask());
    const std::uint8_t* p = screen.data();
    for (int i = 0; i < kWidth * kHeight; ++i) out[i] = lut[p[i] & 15];
}

}  // namespace vga
