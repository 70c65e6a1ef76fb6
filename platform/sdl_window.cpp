// The window platform: SDL2 video for the frame, keyboard events as key
// strings, and a short tone on the audio device as the bell.
#include "platform/sdl_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <numbers>
#include <type_traits>
#include <vector>

#include "vga/screen.h"

namespace platform {

namespace {

constexpr int kAudioRate = 22050;
constexpr int kMaxScale = 16;
// Room left for the title bar and frame when the scale is chosen to fit.
constexpr int kDecorationAllowance = 40;
// How long a notice stays in the window title.
constexpr double kStatusSeconds = 4.0;

struct KeyMap {
    SDL_Keycode sym;
    int code;
};

// The keypad's navigation keys, while Num Lock is off.
constexpr KeyMap kKeypad[] = {
    {SDLK_KP_8, SDLK_UP},          {SDLK_KP_2, SDLK_DOWN},   {SDLK_KP_4, SDLK_LEFT},
    {SDLK_KP_6, SDLK_RIGHT},       {SDLK_KP_9, SDLK_PAGEUP}, {SDLK_KP_3, SDLK_PAGEDOWN},
    {SDLK_KP_7, SDLK_HOME},        {SDLK_KP_1, SDLK_END},    {SDLK_KP_0, SDLK_INSERT},
    {SDLK_KP_PERIOD, SDLK_DELETE},
};

constexpr KeyMap kExtended[] = {
    {SDLK_UP, key::kUp},         {SDLK_DOWN, key::kDown},     {SDLK_LEFT, key::kLeft},
    {SDLK_RIGHT, key::kRight},   {SDLK_PAGEUP, key::kPgUp},   {SDLK_PAGEDOWN, key::kPgDn},
    {SDLK_INSERT, key::kInsert}, {SDLK_DELETE, key::kDelete}, {SDLK_HOME, key::kHome},
    {SDLK_END, key::kEnd},
};

// Extended code of a key-down, or -1 for a key that is not one.
int extendedCodeOf(const SDL_Keysym& ks) {
    SDL_Keycode sym = ks.sym;
    if ((ks.mod & KMOD_NUM) == 0) {
        for (const KeyMap& k : kKeypad) {
            if (k.sym == sym) sym = k.code;
        }
    }
    bool ctrl = (ks.mod & KMOD_CTRL) != 0;
    if (ctrl && sym == SDLK_LEFT) return key::kCtrlLeft;
    if (ctrl && sym == SDLK_RIGHT) return key::kCtrlRight;
    for (const KeyMap& k : kExtended) {
        if (k.sym == sym) return k.code;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return key::kF1 + static_cast<int>(sym - SDLK_F1);
    if (sym == SDLK_F11) return key::kF11;
    if (sym == SDLK_F12) return key::kF12;
    return -1;
}

// Ordinary code of a key-down that brings no text input, or -1.
int ordinaryCodeOf(const SDL_Keysym& ks) {
    if (ks.sym == SDLK_RETURN || ks.sym == SDLK_KP_ENTER) return key::kReturn;
    if (ks.sym == SDLK_ESCAPE) return key::kEsc;
    if (ks.sym == SDLK_BACKSPACE) return key::kBackspace;
    if (ks.sym == SDLK_TAB) return key::kTab;
    bool ctrl = (ks.mod & KMOD_CTRL) != 0;
    bool alt = (ks.mod & (KMOD_ALT | KMOD_MODE)) != 0;  // AltGr is not Ctrl
    if (ctrl && !alt && ks.sym >= SDLK_a && ks.sym <= SDLK_z) {
        return 1 + static_cast<int>(ks.sym - SDLK_a);
    }
    return -1;
}

// 100 ms of an 800 Hz tone with short ramps at both ends (no clicks).
std::vector<std::int16_t> makeTone() {
    constexpr int n = kAudioRate / 10;
    constexpr int ramp = kAudioRate / 200;
    std::vector<std::int16_t> s(n);
    for (int i = 0; i < n; ++i) {
        double env =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(n - 1 - i) / ramp});
        double v = std::sin(2.0 * std::numbers::pi * 800.0 * i / kAudioRate);
        s[i] = static_cast<std::int16_t>(std::lround(8000.0 * env * v));
    }
    return s;
}

// Keeps stderr quiet while it lives: the sound libraries print several lines
// of complaints when a machine has no sound card, and no sound only makes
// the bell silent.
class QuietStderr {
  public:
    QuietStderr() {
        saved_ = ::dup(STDERR_FILENO);
        int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && devNull >= 0) ::dup2(devNull, STDERR_FILENO);
        if (devNull >= 0) ::close(devNull);
    }
    ~QuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};

// Whether the machine has a GPU to render with (a DRM render node).
bool hasRenderNode() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    }
    return false;
}

}  // namespace

struct SdlPlatform::Impl {
    SDL_Window* window = nullptr;
    SDL_AudioDeviceID audio = 0;
    std::vector<std::int16_t> tone;
    std::deque<std::string> keys;
    // The frame buffer and palette of the frame on show, so that only the
    // rows that changed are drawn into the window and sent to the display.
    std::vector<std::uint8_t> shownPixels =
        std::vector<std::uint8_t>(vga::kRowBytes * vga::kHeight, 0);
    std::uint32_t shownLut[16] = {};
    std::uint32_t borderRgba = 0xFF000000u;  // border of the frame on show
    std::uint64_t shownGeneration = 0;
    bool shown = false;  // a frame has been taken
    bool redraw = true;  // exposed, resized or switched: draw it all again
    bool fullscreen = false;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::string title;        // the window's own title
    double statusUntil = -1;  // clock time at which a notice goes again

    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    void expireStatus() {
        if (statusUntil >= 0 && now() >= statusUntil) {
            SDL_SetWindowTitle(window, title.c_str());
            statusUntil = -1;
        }
    }

    ~Impl() {
        if (audio != 0) SDL_CloseAudioDevice(audio);
        if (window) {
            SDL_StopTextInput();
            SDL_DestroyWindow(window);
        }
        SDL_Quit();
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                throw ProgramEnd{0};
            case SDL_WINDOWEVENT:
                switch (ev.window.event) {
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_RESIZED:
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_MAXIMIZED:
                        redraw = true;
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN: {
                const SDL_Keysym& ks = ev.key.keysym;
                bool enter = ks.sym == SDLK_RETURN || ks.sym == SDLK_KP_ENTER;
                if (enter && (ks.mod & KMOD_ALT) != 0) {
                    if (!ev.key.repeat) toggleFullscreen();
                    break;
                }
                if (int e = extendedCodeOf(ks); e >= 0) {
                    keys.push_back(extendedKey(e));
                } else if (int o = ordinaryCodeOf(ks); o >= 0) {
                    keys.push_back(ordinaryKey(o));
                }
                break;
            }
            case SDL_TEXTINPUT: {
                std::string typed;
                int unmapped = 0;
                textInputToKeys(ev.text.text, typed, unmapped);
                for (char c : typed) keys.push_back(std::string(1, c));
                for (int i = 0; i < unmapped; ++i) bell();
                break;
            }
            default:
                break;
        }
    }

    void toggleFullscreen() {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        redraw = true;
    }

    void bell() {
        if (audio == 0) return;
        // Never let the queue grow beyond about a second of sound.
        if (SDL_GetQueuedAudioSize(audio) > static_cast<Uint32>(kAudioRate * 2)) return;
        SDL_QueueAudio(audio, tone.data(), static_cast<Uint32>(tone.size() * sizeof(std::int16_t)));
    }
};

std::unique_ptr<SdlPlatform> SdlPlatform::open(const WindowOptions& options, std::string& error) {
    // The display libraries tried on the way may complain on stderr; the
    // reason that counts comes back through SDL_GetError.
    if (QuietStderr quiet; SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();  // from here on its destructor calls SDL_Quit

    // With no display at all SDL falls back to drivers that show nothing; a
    // program nobody can see or type into would wait for ever. Only take
    // them when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    bool invisible = driver && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                                SDL_strcasecmp(driver, "dummy") == 0);
    if (invisible && !(requested && *requested)) {
        error = "neither DISPLAY nor WAYLAND_DISPLAY names a usable display";
        return nullptr;
    }

    int scale = std::min(options.scale, kMaxScale);
    if (scale <= 0) {
        SDL_Rect usable{0, 0, vga::kWidth, vga::kHeight};
        scale = 1;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
            int fit =
                std::min(usable.w / vga::kWidth, (usable.h - kDecorationAllowance) / vga::kHeight);
            scale = std::clamp(fit, 1, kMaxScale);
        }
    }

    // The frame goes into the window's own framebuffer. Without a GPU, SDL
    // would back it with an OpenGL texture drawn by a software rasteriser,
    // which takes far longer to start (and to show a frame) than the
    // display's shared memory. (SDL_FRAMEBUFFER_ACCELERATION still decides.)
    if (!hasRenderNode()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl->title = options.title;
    impl->window =
        SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         vga::kWidth * scale, vga::kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!impl->window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    if (!SDL_GetWindowSurface(impl->window)) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return nullptr;
    }

    // Sound on its own, after the video: without a sound server a combined
    // start would fail as a whole. No sound only makes the bell silent.
    if (QuietStderr quiet; SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{};
        want.freq = kAudioRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        impl->audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (impl->audio != 0) {
            impl->tone = makeTone();
            SDL_PauseAudioDevice(impl->audio, 0);
        }
    }

    SDL_StartTextInput();
    return std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(impl)));
}

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlPlatform::~SdlPlatform() = default;

std::string SdlPlatform::pollKey() {
    impl_->expireStatus();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) impl_->handle(ev);
    if (impl_->keys.empty()) return "";
    std::string k = std::move(impl_->keys.front());
    impl_->keys.pop_front();
    return k;
}

void SdlPlatform::bell() {
    impl_->bell();
}

double SdlPlatform::clockSeconds() {
    return impl_->now();
}

void SdlPlatform::showStatus(const std::string& text) {
    const std::string shown = impl_->title + " - " + text;
    SDL_SetWindowTitle(impl_->window, shown.c_str());
    impl_->statusUntil = impl_->now() + kStatusSeconds;
}

namespace {

// A rectangle of the frame: rows top..bottom, columns left..right.
struct Area {
    int top = 0, bottom = -1, left = 0, right = -1;
    bool empty() const { return top > bottom; }
};

// The smallest area that holds every pair of pixels (one byte of the
// frame buffers) in which a and b differ.
Area changedArea(const std::uint8_t* a, const std::uint8_t* b) {
    constexpr int w = vga::kRowBytes;
    auto rowDiffers = [&](int y) {
        return std::memcmp(a + static_cast<std::size_t>(y) * w, b + static_cast<std::size_t>(y) * w,
                           w) != 0;
    };
    Area r{0, vga::kHeight - 1, w, -1};
    while (r.top <= r.bottom && !rowDiffers(r.top)) ++r.top;
    while (r.bottom >= r.top && !rowDiffers(r.bottom)) --r.bottom;
    for (int y = r.top; y <= r.bottom; ++y) {
        const std::uint8_t* p = a + static_cast<std::size_t>(y) * w;
        const std::uint8_t* q = b + static_cast<std::size_t>(y) * w;
        int x = 0;
        while (x < r.left && p[x] == q[x]) ++x;
        r.left = std::min(r.left, x);
        x = w - 1;
        while (x > r.right && p[x] == q[x]) --x;
        r.right = std::max(r.right, x);
    }
    if (!r.empty()) r.left *= 2, r.right = 2 * r.right + 1;  // bytes to pixels
    return r;
}

// The area of the frame (colour indexes through lut) into the window
// surface at `scale`, the frame's top-left corner at (ox, oy); whatever
// falls outside the surface is left out.
void drawArea(SDL_Surface* surface, const std::uint8_t* pixels, const std::uint32_t* lut,
              const Area& area, int scale, int ox, int oy) {
    const int top = area.top, bottom = area.bottom;
    const SDL_PixelFormat* f = surface->format;
    const int bpp = f->BytesPerPixel;
    std::uint32_t mapped[16];
    for (int i = 0; i < 16; ++i)
        mapped[i] = SDL_MapRGB(f, static_cast<Uint8>(lut[i] >> 16), static_cast<Uint8>(lut[i] >> 8),
                               static_cast<Uint8>(lut[i]));
    // The frame's columns that land on the surface.
    const int x0 = std::max(area.left, (-ox + scale - 1) / scale);
    const int x1 = std::min(area.right + 1, (surface->w - ox) / scale);
    if (x0 >= x1) return;
    auto* base = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = top; y <= bottom; ++y) {
        const std::uint8_t* src = pixels + static_cast<std::size_t>(y) * vga::kRowBytes;
        const int sy = oy + y * scale;
        int first = -1;  // the first surface row of this frame row
        for (int k = 0; k < scale; ++k) {
            const int row = sy + k;
            if (row < 0 || row >= surface->h) continue;
            std::uint8_t* dst = base + static_cast<std::ptrdiff_t>(row) * surface->pitch +
                                static_cast<std::ptrdiff_t>(ox + x0 * scale) * bpp;
            const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * scale * bpp;
            if (first >= 0) {
                std::memcpy(dst,
                            base + static_cast<std::ptrdiff_t>(first) * surface->pitch +
                                static_cast<std::ptrdiff_t>(ox + x0 * scale) * bpp,
                            bytes);
                continue;
            }
            first = row;
            if (bpp == 4 && scale == 1) {
                auto* out = reinterpret_cast<std::uint32_t*>(dst);
                for (int x = x0; x < x1; ++x) *out++ = mapped[vga::packedPixel(src, x)];
            } else if (bpp == 4) {
                auto* out = reinterpret_cast<std::uint32_t*>(dst);
                for (int x = x0; x < x1; ++x)
                    for (int r = 0; r < scale; ++r) *out++ = mapped[vga::packedPixel(src, x)];
            } else {
                for (int x = x0; x < x1; ++x)
                    for (int r = 0; r < scale; ++r, dst += bpp)
                        std::memcpy(dst, &mapped[vga::packedPixel(src, x)],
                                    static_cast<std::size_t>(bpp));
            }
        }
    }
}

}  // namespace

void SdlPlatform::present(const vga::Screen& screen) {
    Impl& m = *impl_;
    Area area;  // what to send, if anything
    if ((!m.shown || screen.generation() != m.shownGeneration) && screen.refreshOn()) {
        std::uint32_t lut[16];
        for (int i = 0; i < 16; ++i)
            lut[i] = vga::paletteRgba(screen, i & screen.planeDisplayMask());
        const std::uint8_t* now = screen.packed();
        if (!m.shown || std::memcmp(lut, m.shownLut, sizeof lut) != 0)
            area = Area{0, vga::kHeight - 1, 0, vga::kWidth - 1};
        else
            area = changedArea(now, m.shownPixels.data());
        for (int y = area.top; y <= area.bottom; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * vga::kRowBytes + area.left / 2;
            std::memcpy(m.shownPixels.data() + at, now + at,
                        static_cast<std::size_t>(area.right - area.left + 1) / 2);
        }
        std::memcpy(m.shownLut, lut, sizeof lut);
        const std::uint32_t border = vga::paletteRgba(screen, screen.borderColour());
        if (border != m.borderRgba) m.redraw = true;
        m.borderRgba = border;
        m.shownGeneration = screen.generation();
        m.shown = true;
    }
    if (!m.redraw && area.empty()) return;

    // The window's surface (made again by SDL after a change of size), the
    // frame at the largest integer scale that fits, centred.
    SDL_Surface* surface = SDL_GetWindowSurface(m.window);
    if (!surface) return;
    const int scale = std::max(1, std::min(surface->w / vga::kWidth, surface->h / vga::kHeight));
    auto half = [](int v) { return v >= 0 ? v / 2 : -((1 - v) / 2); };  // floor of v / 2
    const int ox = half(surface->w - vga::kWidth * scale);
    const int oy = half(surface->h - vga::kHeight * scale);
    const bool locked = SDL_MUSTLOCK(surface);
    if (locked && SDL_LockSurface(surface) != 0) return;
    if (m.redraw) {
        m.redraw = false;
        SDL_FillRect(
            surface, nullptr,
            SDL_MapRGB(surface->format, static_cast<Uint8>(m.borderRgba >> 16),
                       static_cast<Uint8>(m.borderRgba >> 8), static_cast<Uint8>(m.borderRgba)));
        drawArea(surface, m.shownPixels.data(), m.shownLut,
                 Area{0, vga::kHeight - 1, 0, vga::kWidth - 1}, scale, ox, oy);
        if (locked) SDL_UnlockSurface(surface);
        SDL_UpdateWindowSurface(m.window);
        return;
    }
    drawArea(surface, m.shownPixels.data(), m.shownLut, area, scale, ox, oy);
    if (locked) SDL_UnlockSurface(surface);
    // The area in window pixels, cut to the surface.
    const int x1 = std::max(ox + area.left * scale, 0), y1 = std::max(oy + area.top * scale, 0);
    const int x2 = std::min(ox + (area.right + 1) * scale, surface->w);
    const int y2 = std::min(oy + (area.bottom + 1) * scale, surface->h);
    const SDL_Rect rows{x1, y1, x2 - x1, y2 - y1};
    if (rows.w > 0 && rows.h > 0) SDL_UpdateWindowSurfaceRects(m.window, &rows, 1);
}

void SdlPlatform::idle() {
    SDL_WaitEventTimeout(nullptr, 10);
}

}  // namespace platform

// The module's entry (platform/window_module.h).
extern "C" __attribute__((visibility("default"))) platform::Platform* kelvano_open_window_v1(
    const platform::WindowOptions& options, std::string& error) {
    static_assert(std::is_same_v<decltype(&kelvano_open_window_v1), platform::OpenWindowFn>);
    return platform::SdlPlatform::open(options, error).release();
}
