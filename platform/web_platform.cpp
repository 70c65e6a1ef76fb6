#include "platform/web_platform.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <utility>

#include "platform/web_keys.h"
#include "vga/screen.h"

// The page side of these lives in web/page.js (window.kelvanoPage).
// clang-format off
EM_JS(void, kv_show_frame, (const void* rgba, int width, int height, int border), {
    const page = window.kelvanoPage;
    const data = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    page.showFrame(new ImageData(data, width, height), border);
});
EM_JS(void, kv_bell, (), { window.kelvanoPage.bell(); });
EM_JS(void, kv_status, (const char* text), { window.kelvanoPage.status(UTF8ToString(text)); });
EM_JS(void, kv_toggle_fullscreen, (), { window.kelvanoPage.toggleFullscreen(); });
EM_JS(void, kv_script_state, (const char* state, const char* detail),
      { window.kelvanoPage.scriptState(UTF8ToString(state), UTF8ToString(detail)); });
// The next key script the page holds (its address, or the box), or null.
EM_JS(char*, kv_take_script, (), {
    const s = window.kelvanoPage.takeScript();
    if (!s) return 0;
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});
// Back to the browser until a key arrives or `ms` have passed: the page
// paints, runs its own scripts and delivers the keys meanwhile.
EM_ASYNC_JS(void, kv_wait_for_input, (int ms), {
    await new Promise((resolve) => window.kelvanoPage.waitForInput(ms, resolve));
});
EM_JS(void, kv_input_arrived, (), { window.kelvanoPage.inputArrived(); });
// Back to the browser for a moment: it paints and handles what came.
EM_ASYNC_JS(void, kv_yield, (), {
    await new Promise((resolve) => window.kelvanoPage.yieldToBrowser(resolve));
});
// clang-format on

namespace platform {

namespace {

EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
    return static_cast<WebPlatform*>(self)->keyDown(e->key, e->code, e->ctrlKey, e->altKey,
                                                    e->shiftKey, e->metaKey)
               ? EM_TRUE
               : EM_FALSE;
}

}  // namespace

WebPlatform::WebPlatform(SnapshotFn snapshot)
    : snapshot_(std::move(snapshot)), rgba_(vga::kWidth * vga::kHeight, 0) {
    emscripten_set_keydown_callback("#screen", this, EM_TRUE, onKeyDown);
}

WebPlatform::~WebPlatform() {
    emscripten_set_keydown_callback("#screen", nullptr, EM_TRUE, nullptr);
}

bool WebPlatform::keyDown(const std::string& key, const std::string& code, bool ctrl, bool alt,
                          bool shift, bool meta) {
    if (key == "Enter" && alt && !ctrl) {
        kv_toggle_fullscreen();
        return true;
    }
    WebKeyEvent ev;
    ev.key = key;
    ev.code = code;
    ev.ctrl = ctrl;
    ev.alt = alt;
    ev.shift = shift;
    ev.meta = meta;
    WebKeys k = webKeyToKeys(ev);
    for (std::string& s : k.keys) keys_.push_back(std::move(s));
    for (int i = 0; i < k.unmapped; ++i) bell();
    if (!k.keys.empty()) kv_input_arrived();
    return k.taken;
}

void WebPlatform::takeScript() {
    char* text = kv_take_script();
    if (!text) return;
    std::vector<ScriptEvent> events;
    ScriptError err;
    const bool ok = parseKeyScript(text, events, err);
    std::free(text);
    if (!ok) {
        // The line and what is wrong with it; the page says it in its language.
        const std::string detail = std::to_string(err.line) + ": " + err.message;
        kv_script_state("error", detail.c_str());
        return;
    }
    script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(next_));
    next_ = 0;
    for (ScriptEvent& e : events) script_.push_back(std::move(e));
    scriptRunning_ = true;
    sliceStart_ = emscripten_get_now();
    kv_script_state("running", "");
}

std::string WebPlatform::pollKey() {
    takeScript();
    if (std::string key; playScript(script_, next_, clockOffset_, snapshot_, key)) {
        if (emscripten_get_now() - sliceStart_ >= kSliceMs) {
            show();
            kv_yield();
            sliceStart_ = emscripten_get_now();
        }
        return key;
    }
    if (scriptRunning_) {
        // The script is used up: from here on the keyboard.
        scriptRunning_ = false;
        script_.clear();
        next_ = 0;
        show();
        kv_script_state("done", "");
    }
    if (keys_.empty()) return "";
    std::string k = std::move(keys_.front());
    keys_.pop_front();
    return k;
}

void WebPlatform::bell() {
    kv_bell();
}

double WebPlatform::clockSeconds() {
    return emscripten_get_now() / 1000.0 + clockOffset_;
}

void WebPlatform::present(const vga::Screen& screen) {
    screen_ = &screen;
    // While a script runs, only the frame at the end of a slice is shown:
    // the browser could not paint the others.
    if (!scriptRunning_) show();
}

void WebPlatform::show() {
    if (screen_ == nullptr) return;
    const vga::Screen& screen = *screen_;
    if (shown_ && screen.generation() == shownGeneration_) return;
    if (!screen.refreshOn()) return;
    vga::frameToRgba(screen, rgba_.data());
    // 0xAARRGGBB to the bytes R, G, B, A of ImageData.
    for (std::uint32_t& p : rgba_)
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    const std::uint32_t border = vga::paletteRgba(screen, screen.borderColour()) & 0xFFFFFFu;
    kv_show_frame(rgba_.data(), vga::kWidth, vga::kHeight, static_cast<int>(border));
    shownGeneration_ = screen.generation();
    shown_ = true;
}

void WebPlatform::idle() {
    // As long as the window's wait for events, and cut short by a key.
    show();
    kv_wait_for_input(10);
    sliceStart_ = emscripten_get_now();
}

void WebPlatform::showStatus(const std::string& text) {
    kv_status(text.c_str());
}

}  // namespace platform
