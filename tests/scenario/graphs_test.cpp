// The graph window as the user meets it: a demo spectrum read and plotted,
// both spectra under the combined title, Conmutar gráfica over prepared
// results, Inicializar límites undoing a zoom, and the cursor and zoom
// rectangle of the Gráficos menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "core/state.h"
#include "graphs/graph_window.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"
#include "vga/cp437.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

using kvtest::contains;

// The points of a spectrum file, read here on their own: every line that
// starts with three numbers.
struct FilePoints {
    std::vector<double> angle, rate, lambda;
};
FilePoints readPoints(const std::filesystem::path& file) {
    FilePoints p;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        double a, r, l;
        if (row >> a >> r >> l) {
            p.angle.push_back(a);
            p.rate.push_back(r);
            p.lambda.push_back(l);
        }
    }
    return p;
}

// The topmost pixel of a colour in column x inside the plot area, or -1.
int topmostInColumn(const vga::Screen& s, int x, int colour) {
    for (int y = 86; y < 395; ++y)
        if (s.pixel(x, y) == colour) return y;
    return -1;
}

TEST(GraphScenario, DemoSpectrumIsPlottedAfterReading) {
    auto run = kvtest::runScript(kvtest::demoDir(), "F{enter}{enter}MO_ZR.DAT{enter}S");
    ASSERT_EQ(run->st->graphState, core::GRAPH_SPECTRA);
    EXPECT_TRUE(contains(run->row(5), " MO_ZR.DAT "));

    // The limits, by the margins, from the file: 2 % of the x range on each
    // side, 0 to the largest rate plus a tenth.
    const FilePoints p = readPoints(kvtest::demoDir() / "MO_ZR.DAT");
    ASSERT_GT(p.lambda.size(), 100u);
    const double x0 = p.lambda.front(), x1 = p.lambda.back();
    const double xMin = x0 - (x1 - x0) / 50, xMax = x1 + (x1 - xMin) / 50;
    const auto peak = std::max_element(p.rate.begin(), p.rate.end()) - p.rate.begin();
    const double top = p.rate[peak], yMax = top + top / 10;
    EXPECT_NEAR(run->st->limits.xMin, xMin, 1e-3);
    EXPECT_NEAR(run->st->limits.xMax, xMax, 1e-3);
    EXPECT_EQ(run->st->limits.yMin, 0);
    EXPECT_NEAR(run->st->limits.yMax, yMax, 1e-3);

    // The peak is a filled circle of radius 2 (marker half-size 1 in the
    // demo configuration) in the colour of the attenuated spectrum, its top
    // two rows above the peak's row 395 - 310 / 1.1 = 113.2.
    const int px =
        static_cast<int>(std::lround(120 + (p.lambda[peak] - xMin) * 460 / (xMax - xMin)));
    EXPECT_EQ(topmostInColumn(*run->screen, px, 4), 113 - 2);
    // Every point inside is plotted: each first point's pixel is colour 4.
    for (std::size_t i = 0; i < p.lambda.size(); i += 37) {
        const int x =
            static_cast<int>(std::lround(120 + (p.lambda[i] - xMin) * 460 / (xMax - xMin)));
        const int y = static_cast<int>(std::lround(395 - p.rate[i] * 310 / yMax));
        EXPECT_EQ(run->pixel(x, y), 4) << "point " << i + 1;
    }
}

TEST(GraphScenario, BothSpectraUnderTheCombinedTitle) {
    auto run =
        kvtest::runScript(kvtest::demoDir(), "F{enter}{enter}MO_ZR.DAT{enter}n MO_SIN.DAT{enter}");
    EXPECT_EQ(run->st->graphState, core::GRAPH_SPECTRA);
    EXPECT_TRUE(contains(run->row(5), " MO_SIN.DAT - MO_ZR.DAT "));
    // The unattenuated peak is higher: it sets the top, drawn in colour 0.
    const FilePoints sin = readPoints(kvtest::demoDir() / "MO_SIN.DAT");
    const double top = *std::max_element(sin.rate.begin(), sin.rate.end());
    EXPECT_NEAR(run->st->limits.yMax, top * 1.1, 1e-2);
}

TEST(GraphScenario, AbscissaChangeRefitsAZoomedWindowAndRedrawsIt) {
    auto run = kvtest::runScript(kvtest::demoDir(),
                                 "F{enter}{enter}MO_ZR.DAT{enter}S"
                                 "GV{enter}"
                                 "PbA");
    ASSERT_EQ(run->st->abscissaMode, core::ABSCISSA_ANGLE);
    const FilePoints p = readPoints(kvtest::demoDir() / "MO_ZR.DAT");
    const double a0 = p.angle.front(), a1 = p.angle.back();
    const double xMin = a0 - (a1 - a0) / 50;
    EXPECT_NEAR(run->st->limits.xMin, xMin, 1e-4);
    EXPECT_NEAR(run->st->limits.xMax, a1 + (a1 - xMin) / 50, 1e-4);
    EXPECT_EQ(run->st->limits.yMin, 0);
    // The x title of the angle abscissa is on the screen.
    bool found = false;
    for (int x = 0; x < 560 && !found; ++x)
        found = kvtest::textAt(*run->screen, x, 412, vga::cp("ángulo(º)"), 14, 7);
    EXPECT_TRUE(found);
}

// --- the Gráficos menu on prepared states -----------------------------------

struct Direct : kvtest::Direct {
    using kvtest::Direct::Direct;
    void runLoop() {
        try {
            app::runMainLoop(*st, *ui);
        } catch (const platform::ProgramEnd&) {
        }
    }
};

void fill(core::PointArray& a, std::initializer_list<float> values) {
    int i = 0;
    for (float v : values) a[++i] = v;
}

// Two spectra, a transmission curve and a derivative, raw spectra shown.
void prepareResults(core::ProgramState& st) {
    st.config.markerSize = 1;
    st.attenuated.loaded = st.unattenuated.loaded = 1;
    st.attenuated.fileName = "ZR.DAT";
    st.unattenuated.fileName = "SIN.DAT";
    st.attenuated.count = st.unattenuated.count = 3;
    fill(st.attenuated.lambda, {40, 50, 60});
    fill(st.attenuated.rate, {100, 300, 200});
    fill(st.unattenuated.lambda, {40, 50, 60});
    fill(st.unattenuated.rate, {200, 400, 300});
    st.curves.transmission.count = 3;
    fill(st.curves.transmission.x, {40, 50, 60});
    fill(st.curves.transmission.y, {0.5f, 0.75f, 0.6f});
    st.transmissionDone = 1;
    st.curves.derivative.count = 3;
    st.curves.derivative.from = 1;
    fill(st.curves.derivativeOf.lambda, {40, 50, 60});
    fill(st.curves.derivative.y, {-10, 0, 20});
    fill(st.curves.derivativeOf.rate, {200, 400, 300});
    st.derivativeDone = 1;
    st.graphState = core::GRAPH_SPECTRA;
}

TEST(GraphScenario, ConmutarVisitsTheGraphsThatExistAndRefits) {
    Direct d("Gg{text a}Gg{text b}Gg{text c}");
    core::ProgramState& st = *d.st;
    prepareResults(st);
    st.limits = core::WindowLimits{45, 46, 0, 1};  // a zoom, lost at the switch
    d.runLoop();
    ASSERT_EQ(d.snapshots.size(), 3u);
    EXPECT_TRUE(contains(d.row(0, 5), " Curva de transmisión - ZR.DAT "));
    EXPECT_TRUE(contains(d.row(1, 5), " Derivada - SIN.DAT "));
    EXPECT_TRUE(contains(d.row(2, 5), " SIN.DAT - ZR.DAT "));
    EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);
    EXPECT_EQ(st.menus.graficosMem.hotKey, "g");
    // Raw spectra 40..60 by 0..400 again: 40 - 0.4, 60 + 20.4 / 50, 440.
    EXPECT_FLOAT_EQ(st.limits.xMin, 39.6f);
    EXPECT_FLOAT_EQ(st.limits.xMax, 60.408f);
    EXPECT_FLOAT_EQ(st.limits.yMax, 440);
    // The menu is gone and its buffer released.
    EXPECT_TRUE(st.saveBuffer1.empty());
    EXPECT_FALSE(contains(d.snapshots[2], "Conmutar"));
}

TEST(GraphScenario, ConmutarWithNothingComputedRefitsTheSameGraph) {
    Direct d("Gg");
    core::ProgramState& st = *d.st;
    prepareResults(st);
    st.transmissionDone = st.derivativeDone = 0;
    st.limits = core::WindowLimits{45, 46, 0, 1};
    d.runLoop();
    EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);
    EXPECT_FLOAT_EQ(st.limits.xMin, 39.6f);
    EXPECT_FLOAT_EQ(st.limits.yMax, 440);
}

TEST(GraphScenario, InicializarLimitesUndoesAZoom) {
    Direct d("GI");
    core::ProgramState& st = *d.st;
    prepareResults(st);
    st.limits = core::WindowLimits{45, 55, 250, 350};
    d.runLoop();
    EXPECT_FLOAT_EQ(st.limits.xMin, 39.6f);
    EXPECT_FLOAT_EQ(st.limits.xMax, 60.408f);
    EXPECT_EQ(st.limits.yMin, 0);
    EXPECT_FLOAT_EQ(st.limits.yMax, 440);
    // The unattenuated peak (50, 400) is drawn where the fitted limits put
    // it: x 120 + 10.4 * 460 / 20.808 = 349.9, y 395 - 310 / 1.1 = 113.2.
    EXPECT_EQ(topmostInColumn(*d.screen, 350, 0), 111);
    EXPECT_EQ(st.menus.graficosMem.hotKey, "I");
    EXPECT_TRUE(st.saveBuffer1.empty());
}

TEST(GraphScenario, ParametrosRefitsAndRedrawsOnlyWhenTheGraphChanged) {
    // A background changed with the transmission shown takes the graph
    // back to the raw spectra: when the menu closes their limits are fitted
    // (40..60 by 0..400: 39.6, 60.408, 440) and they are drawn. With the raw
    // spectra shown the graph stays, and so does its zoom.
    struct Case {
        const char* name;
        std::int16_t graphBefore;
        core::WindowLimits after;
        const char* title;
    };
    const core::WindowLimits zoom{45, 55, 250, 350};
    const Case cases[] = {
        {"transmission shown",
         core::GRAPH_TRANSMISSION,
         {39.6f, 60.408f, 0, 440},
         " SIN.DAT - ZR.DAT "},
        {"raw spectra shown", core::GRAPH_SPECTRA, zoom, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d("PA{del}{del}{del}{del}{del}{del}5{enter}S{text after}");
        core::ProgramState& st = *d.st;
        prepareResults(st);
        st.graphState = c.graphBefore;
        st.limits = zoom;
        graphs::drawGraphWindow(st, *d.ui);
        const std::vector<std::uint8_t> before = d.frame();
        d.runLoop();
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_EQ(st.params.backgroundAtt, 5);
        EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);
        EXPECT_FLOAT_EQ(st.limits.xMin, c.after.xMin);
        EXPECT_FLOAT_EQ(st.limits.xMax, c.after.xMax);
        EXPECT_FLOAT_EQ(st.limits.yMin, c.after.yMin);
        EXPECT_FLOAT_EQ(st.limits.yMax, c.after.yMax);
        if (c.title) {
            EXPECT_TRUE(contains(d.row(0, 5), c.title)) << d.row(0, 5);
        } else {
            const std::vector<std::uint8_t> after = d.frame();
            // The graph window, rows 51..463 (the bar above it is the loop's).
            EXPECT_TRUE(std::equal(before.begin() + 640 * 51, before.begin() + 640 * 464,
                                   after.begin() + 640 * 51))
                << "the graph is left as it was";
        }
    }
}

// --- Cursor and Ventana through the menu ---------------------------------------

// Prepared results with the limits as fitted: x 39.6..60.408, y 0..440.
void prepareFitted(core::ProgramState& st) {
    prepareResults(st);
    graphs::initLimits(st);
}

TEST(GraphScenario, CursorReadOutFollowsMovesAndStepChanges) {
    Direct d("GC{right}{right}3{up}");
    core::ProgramState& st = *d.st;
    prepareResults(st);
    st.limits = core::WindowLimits{0, 460, 0, 3100};  // 1 unit a pixel across, 10 up
    graphs::drawGraphWindow(st, *d.ui);               // the graph shown
    d.runLoop();                                      // ends with the cursor on the screen
    // (350 + 16, 240 - 3): 246 and 1580, in bright strokes on the plot colour
    EXPECT_TRUE(kvtest::textAt(*d.screen, 128, 90, "( 246 , 1580 )        ", 14, 6));
    EXPECT_EQ(d.screen->pixel(366, 237 - 8), 14);
    EXPECT_EQ(d.screen->pixel(350, 240 - 8), 6);  // the first cross is gone
    EXPECT_TRUE(contains(vga::rowText(*d.screen, 30),
                         "Pulsar: (flechas. -> mover, 1-9 -> paso.  " + std::string(38, ' ')));
}

TEST(GraphScenario, CursorEndsWithTheWindowRedrawnAndTheMenuClosed) {
    Direct cursor("GC{right}{down}{esc}"), reset("GI");
    prepareFitted(*cursor.st);
    prepareFitted(*reset.st);
    cursor.runLoop();
    reset.runLoop();
    EXPECT_EQ(cursor.st->lastError, 0);
    EXPECT_TRUE(kvtest::samePixels(*cursor.screen, *reset.screen));
    EXPECT_FLOAT_EQ(cursor.st->limits.xMin, 39.6f);
}

TEST(GraphScenario, VentanaWithReturnZoomsToTheMiddleHalf) {
    Direct d("GV{enter}{text after}");
    core::ProgramState& st = *d.st;
    prepareFitted(st);
    d.runLoop();
    // x: 39.6 + (235 - 120) / 460 * 20.808 and 39.6 + (465 - 120) / 460 * 20.808;
    // y: 440 * (395 - 318) / 310 and 440 * (395 - 162) / 310.
    EXPECT_NEAR(st.limits.xMin, 44.802, 1e-4);
    EXPECT_NEAR(st.limits.xMax, 55.206, 1e-4);
    EXPECT_NEAR(st.limits.yMin, 109.29032, 1e-3);
    EXPECT_NEAR(st.limits.yMax, 330.70968, 1e-3);
    EXPECT_EQ(st.lastError, 0);
    ASSERT_EQ(d.snapshots.size(), 1u);
    EXPECT_FALSE(contains(d.snapshots[0], "Conmutar"));  // the menu closed
    // The x labels of the new range: 44.81 (rounded up at the left end).
    EXPECT_TRUE(kvtest::textAt(*d.screen, 120 - 20, 401, "44.81", 2, 7));
}

TEST(GraphScenario, VentanaWithEscChangesNothingAndKeepsTheMenuOpen) {
    Direct esc("GV{right}{pgup}{esc}{text open}"), open("G");
    prepareFitted(*esc.st);
    prepareFitted(*open.st);
    const core::WindowLimits before = esc.st->limits;
    esc.runLoop();
    open.runLoop();
    EXPECT_EQ(esc.st->lastError, 1);
    EXPECT_EQ(esc.st->limits.xMin, before.xMin);
    EXPECT_EQ(esc.st->limits.xMax, before.xMax);
    EXPECT_EQ(esc.st->limits.yMin, before.yMin);
    EXPECT_EQ(esc.st->limits.yMax, before.yMax);
    ASSERT_EQ(esc.snapshots.size(), 1u);
    EXPECT_TRUE(contains(esc.snapshots[0], "Conmutar"));
    // The same picture as the menu just opened: graph, menu and help line.
    EXPECT_TRUE(kvtest::samePixels(*esc.screen, *open.screen));
}

TEST(GraphScenario, InicializarLimitesAfterAZoom) {
    Direct d("GV{enter}GI");
    core::ProgramState& st = *d.st;
    prepareFitted(st);
    d.runLoop();
    EXPECT_FLOAT_EQ(st.limits.xMin, 39.6f);
    EXPECT_FLOAT_EQ(st.limits.xMax, 60.408f);
    EXPECT_EQ(st.limits.yMin, 0);
    EXPECT_FLOAT_EQ(st.limits.yMax, 440);
}

TEST(GraphScenario, EmptyWindowRefusesCursorAndVentanaSilently) {
    Direct d("GC{text c}V{text v}");
    core::ProgramState& st = *d.st;
    prepareResults(st);
    st.limits = core::WindowLimits{5, 5, 0, 1};
    d.runLoop();
    EXPECT_EQ(st.lastError, 1);
    EXPECT_EQ(d.ui->bells, 0);
    ASSERT_EQ(d.snapshots.size(), 2u);
    EXPECT_TRUE(contains(d.snapshots[0], "Conmutar"));
    EXPECT_TRUE(contains(d.snapshots[1], "Conmutar"));
}

}  // namespace
