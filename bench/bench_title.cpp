// Drawing the title screen into the frame buffer, and turning one frame into
// the RGBA pixels a window shows.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "core/image.h"
#include "core/menus.h"
#include "core/state.h"
#include "vga/screen.h"

namespace {

// A state as start-up leaves it before the title screen: menus filled and
// the title font in the image memory.
std::unique_ptr<core::ProgramState> preparedState(benchmark::State& bm) {
    auto st = std::make_unique<core::ProgramState>();
    core::buildMenus(st->menus);
    if (core::loadImageFile(app::programDataDir() / "f1s16x32.bin", st->imageMemory) != 0) {
        bm.SkipWithError("title font f1s16x32.bin not found");
    }
    return st;
}

void BM_DrawTitleScreen(benchmark::State& bm) {
    auto st = preparedState(bm);
    auto screen = std::make_unique<vga::Screen>();
    for (auto _ : bm) {
        app::drawTitleScreen(*st, *screen);
        benchmark::DoNotOptimize(screen->packed());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTitleScreen)->Unit(benchmark::kMicrosecond);

void BM_FrameToRgba(benchmark::State& bm) {
    auto st = preparedState(bm);
    auto screen = std::make_unique<vga::Screen>();
    app::drawTitleScreen(*st, *screen);
    std::vector<std::uint32_t> rgba(static_cast<std::size_t>(vga::kWidth) * vga::kHeight);
    for (auto _ : bm) {
        vga::frameToRgba(*screen, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameToRgba)->Unit(benchmark::kMicrosecond);

}  // namespace
