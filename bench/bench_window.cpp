// The window (SDL2, the window module), on whatever display DISPLAY names
// (Xvfb in a test run; skipped without one): opening it up to the first
// frame shown, and a pull-down menu opened and closed with the frame
// presented after each (two keys' worth of drawing, conversion, upload and
// present; the counter gives the time per key).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/startup.h"
#include "core/image.h"
#include "core/menus.h"
#include "core/state.h"
#include "platform/window_module.h"
#include "toolkit/menu.h"
#include "vga/screen.h"

namespace {

// Opens the window at scale 1; nullptr and the reason when it cannot.
std::unique_ptr<platform::Platform> openWindow(std::string& error) {
    if (!std::getenv("DISPLAY")) {
        error = "no DISPLAY (run under Xvfb)";
        return nullptr;
    }
    platform::WindowOptions options;
    options.scale = 1;
    platform::WindowFailure failure = platform::WindowFailure::None;
    return platform::openWindow(options, "", error, failure);
}

// One window for the whole run: SDL does not start again in a process
// after it has been shut down.
platform::Platform* sharedWindow(std::string& error) {
    static std::string why;
    static std::unique_ptr<platform::Platform> w = openWindow(why);
    error = why;
    return w.get();
}

// Each time in a new process (forked), as a start of the program would:
// the window module loaded, SDL started, the window, renderer and texture
// made and the title screen presented.
void BM_WindowOpenToFirstFrame(benchmark::State& bm) {
    auto st = std::make_unique<core::ProgramState>();
    core::buildMenus(st->menus);
    core::loadImageFile(app::programDataDir() / "f1s16x32.bin", st->imageMemory);
    auto screen = std::make_unique<vga::Screen>();
    app::drawTitleScreen(*st, *screen);
    for (auto _ : bm) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            std::string error;
            auto w = openWindow(error);
            if (!w) ::_exit(1);
            w->present(*screen);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        bm.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            bm.SkipWithError("the window did not open");
            break;
        }
    }
}
BENCHMARK(BM_WindowOpenToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

void BM_PullDownToWindowFrame(benchmark::State& bm) {
    auto st = std::make_unique<core::ProgramState>();
    core::buildMenus(st->menus);
    auto s = std::make_unique<vga::Screen>();
    s->enterGraphicsMode();
    s->fillRect(0, 41, 639, 463, 0);
    std::string error;
    platform::Platform* w = sharedWindow(error);
    if (!w) {
        bm.SkipWithError(error.c_str());
        return;
    }
    w->present(*s);
    const toolkit::Menu& m = st->menus.boxes().parametros;
    for (auto _ : bm) {
        const toolkit::SaveRect r = toolkit::pullDownSaveRect(m.header.row, m.header.count,
                                                              m.header.left, m.header.right, 14);
        st->saveBuffer1 = s->saveRect(r.x1, r.y1, r.x2, r.y2);
        toolkit::drawPullDown(*s, m.header, m.items);
        w->present(*s);
        s->putRect(st->saveBuffer1);
        st->saveBuffer1.release();
        w->present(*s);
    }
    bm.counters["per_key"] = benchmark::Counter(
        2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PullDownToWindowFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
