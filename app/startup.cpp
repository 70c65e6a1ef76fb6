// Start-up: fills the program state, reads the configuration, places the
// title font in the image memory, enters the graphics mode and draws the
// title screen.
#include "app/startup.h"

#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/errors.h"
#include "core/graph_kinds.h"
#include "core/image.h"
#include "core/menus.h"
#include "platform/drive_c.h"
#include "platform/inter_app_area.h"
#include "toolkit/menu.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

#ifndef KELVANO_VERSION
#define KELVANO_VERSION "0.1.0"
#endif

namespace app {

using core::ABSCISSA_LAMBDA;
using core::AnalysisParams;
using core::ErrorPolicy;
using core::GRAPH_NONE;
using core::loadImageFile;
using core::MenuMemory;
using core::ProgramState;
using core::WindowLimits;

namespace {

constexpr const char* kTitleFontFile = "f1s16x32.bin";

// Palette entries the title screen sets, in this order; the others keep the
// standard values. They stay for the whole run.
struct PaletteSetting {
    int index, red, green, blue;
};
constexpr PaletteSetting kPalette[] = {
    {0, 11, 11, 42}, {1, 0, 0, 0},     {7, 22, 22, 63}, {5, 18, 36, 36},  {6, 45, 45, 45},
    {2, 63, 63, 63}, {15, 42, 11, 11}, {8, 35, 35, 35}, {10, 42, 11, 11}, {13, 42, 11, 11},
};

// Loads the title font: first from the current directory of drive C: (the
// name matched without regard to case), and only when it is not there the
// copy the program carries, else the one in its data folder. Returns 0 or
// the error code of the failure.
int loadTitleFont(ProgramState& st, const StartupOptions& options) {
    std::filesystem::path host;
    int code = st.drive.resolve(std::string("c:") + kTitleFontFile, false, host);
    if (code == 0) return loadImageFile(host, st.imageMemory);
    if (!options.builtinFont.empty())
        return core::loadImageBytes(options.builtinFont, st.imageMemory);
    const std::filesystem::path dataDir = !options.dataDir.empty() || options.findDataDir == nullptr
                                              ? options.dataDir
                                              : options.findDataDir();
    if (!dataDir.empty()) {
        std::error_code ec;
        const std::filesystem::path fallback = dataDir / kTitleFontFile;
        if (std::filesystem::is_regular_file(fallback, ec)) {
            return loadImageFile(fallback, st.imageMemory);
        }
    }
    return code;
}

}  // namespace

std::string creditLine() {
    return vga::cp("kelvano " KELVANO_VERSION " (2026)");
}

void drawTitleScreen(ProgramState& st, vga::Screen& s, const toolkit::Texts* texts) {
    s.enterGraphicsMode();
    for (const PaletteSetting& p : kPalette) {
        s.setPaletteEntry(p.index, 65536 * p.blue + 256 * p.green + p.red);
    }
    s.setBorderColour(0);
    // Nothing of the drawing shows until the whole screen is ready.
    s.setScreenRefresh(false);

    // The graphics mode left every pixel 0, the work area below the menu bar
    // (from row 41 = bar row 2 x 16 + 9) included.
    const toolkit::Menu& bar = st.menus.mainBar;
    toolkit::drawMenuBar(s, bar.header, bar.items, toolkit::FRAME_PLAIN);

    // The band around the bar: its outline, then filled from the top-left
    // corner. The bar's own outline (same colour) bounds the fill, so only
    // the margin between the two outlines becomes colour 5. With the bar's
    // outline of that colour, closed and inside the band with room all
    // round, that margin is the ring between the two rectangles, painted
    // as four rectangles (the fill's pixels, without its search).
    s.box(0, 0, 639, 50, 11);
    const toolkit::BarOutline o = toolkit::menuBarOutline(bar.header, toolkit::FRAME_PLAIN);
    if (bar.header.borderColour == 11 && o.x1 >= 2 && o.y1 >= 2 && o.x2 <= 637 && o.y2 <= 48 &&
        (o.x1 > 3 || o.y1 > 3)) {
        s.fillRect(1, 1, 638, o.y1 - 1, 5);
        s.fillRect(1, o.y2 + 1, 638, 49, 5);
        s.fillRect(1, o.y1, o.x1 - 1, o.y2, 5);
        s.fillRect(o.x2 + 1, o.y1, 638, o.y2, 5);
    } else {
        s.floodFill(3, 3, 5, 11);
    }
    s.line(0, 50, 0, 463, 3);
    s.line(639, 50, 639, 463, 3);

    // The title panel with its inner outline, the large title and the credit.
    toolkit::drawFrame(s, 12, 13, 54, 7, 5, 11, 1, 12, toolkit::FRAME_SHADOW);
    s.box(98, 176, 533, 286, 11);
    int x = 123;
    toolkit::drawLargeText(s, x, 201, toolkit::say(texts, "  Espectros de rayos X"), 2, 5,
                           st.imageMemory.data());
    toolkit::drawText(s, 174, 245, creditLine(), 14, 5);

    s.setScreenRefresh(true);
}

void startUp(ProgramState& st, toolkit::Ui& ui, const StartupOptions& options) {
    // The point arrays, counts, flags, style records, window limits and
    // analysis parameters hold their start values from construction.
    buildMenus(st.menus, ui.texts);
    for (MenuMemory* m : {&st.menus.mainMem, &st.menus.ficheroMem, &st.menus.leerMem,
                          &st.menus.parametrosMem, &st.menus.graficosMem, &st.menus.calcularMem}) {
        m->current = 1;
        m->hotKey.clear();
    }
    st.attenuated.loaded = st.unattenuated.loaded = 0;
    st.graphState = GRAPH_NONE;
    core::clearDoneFlags(st);
    st.abscissaMode = ABSCISSA_LAMBDA;
    st.limits = WindowLimits{};
    st.params = AnalysisParams{};

    installErrorPolicy(st, ErrorPolicy::Startup);
    st.lastError = 0;

    readConfig(st);  // also turns an abscissa mode other than 0 or 1 into 0

    // The image memory is our own; the inter-application word that names
    // its place is only recorded.
    const platform::InterAppArea area = options.icaPath.empty()
                                            ? platform::InterAppArea()
                                            : platform::InterAppArea(options.icaPath);
    st.imageSegment = area.readWord(2);

    if (int code = loadTitleFont(st, options); code != 0) raiseError(st, ui, code);
    // vga512.bin, the second image, is never read by anything in the
    // program, so it is not loaded.

    drawTitleScreen(st, ui.screen, ui.texts);  // which enters the graphics mode
}

}  // namespace app
