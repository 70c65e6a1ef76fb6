// Opening and closing a pull-down menu (save the screen under it, draw it,
// put the screen back), and showing and removing a message box without its
// wait for a key.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/menus.h"
#include "core/state.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"
#include "vga/screen.h"

namespace {

// Built anew by each benchmark before its loop, so the set-up is not timed. The menus must be
// built here, because the pull-down benchmark takes its menu straight from the state.
struct Prepared {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    Prepared() {
        core::buildMenus(st->menus);
        screen->enterGraphicsMode();
        screen->fillRect(0, 41, 639, 463, 0);
    }
};

void BM_PullDownOpenClose(benchmark::State& bm) {
    Prepared p;
    vga::Screen& s = *p.screen;
    // A reference into the state held by p, so p has to outlive the loop.
    const toolkit::Menu& m = p.st->menus.boxes().parametros;
    for (auto _ : bm) {
        const toolkit::SaveRect r = toolkit::pullDownSaveRect(m.header.row, m.header.count,
                                                              m.header.left, m.header.right, 14);
        // The save must come before the drawing, or putRect would bring back the menu itself. With
        // the pixels restored, the next pass starts from the same picture.
        p.st->saveBuffer1 = s.saveRect(r.x1, r.y1, r.x2, r.y2);
        toolkit::drawPullDown(s, m.header, m.items);
        s.putRect(p.st->saveBuffer1);
        p.st->saveBuffer1.release();
        // Nothing reads the pixels afterwards; these two calls keep the compiler from dropping the
        // drawing.
        benchmark::DoNotOptimize(s.packed());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PullDownOpenClose)->Unit(benchmark::kMicrosecond);

void BM_MessageBoxShowRemove(benchmark::State& bm) {
    Prepared p;
    vga::Screen& s = *p.screen;
    const std::string message = vga::cp("  No hay ventanas gráficas abiertas.");
    const std::string prompt = toolkit::standardPrompt();
    const toolkit::MessageStyle style;
    // The box is sized in characters, and CP437 gives each one byte: 36 here, where UTF-8 would
    // count 37 because of the á.
    const int length = static_cast<int>(message.size());
    for (auto _ : bm) {
        // Takes the same length, row and depth as drawLabelBox below; change them together, or the
        // restore may miss part of the box.
        const toolkit::SaveRect r = toolkit::messageSaveRect(length, style.row, style.depth);
        vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);
        toolkit::drawLabelBox(s, message, style.row, toolkit::messageColumn(length),
                              style.fillColour, style.borderColour, style.shadowColour,
                              style.textColour, style.depth);
        toolkit::drawHelpLine(s, prompt, style.promptColour, style.promptBackground);
        s.putRect(under, r.x1, r.y1);
        under.release();
        // The saved rectangle is worked out without the prompt, so the help line gets a redraw of
        // its own.
        toolkit::drawHelpLine(s, "", style.promptColour, style.promptBackground);
        benchmark::DoNotOptimize(s.packed());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MessageBoxShowRemove)->Unit(benchmark::kMicrosecond);

}  // namespace
