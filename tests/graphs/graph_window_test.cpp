// The graph window on prepared states: the panel, the title, the series of
// each graph kind with their colours and order, the reference spectrum on
// its own scale, the automatic limits with their margins, and the order of
// Conmutar gráfica. Expected numbers are worked out by hand in the comments.
#include "graphs/graph_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"
#include "vga/cp437.h"
#include "vga/screen_text.h"

namespace {

using core::ProgramState;

void fill(core::PointArray& a, std::initializer_list<float> values) {
    int i = 0;
    for (float v : values) a[++i] = v;
}

struct Window {
    std::unique_ptr<ProgramState> st = std::make_unique<ProgramState>();
    std::unique_ptr<vga::Screen> s = kvtest::freshScreen();
    kvtest::QueuePlatform platform;
    toolkit::Ui ui{*s, platform};

    Window() { st->config.markerSize = 1; }
    void draw() { graphs::drawGraphWindow(*st, ui); }
    // Window 0..10 by yLo..yHi: x maps to 120 + 46 x.
    void limits(float yLo, float yHi) { st->limits = core::WindowLimits{0, 10, yLo, yHi}; }
    int pixel(int x, int y) const { return s->pixel(x, y); }
    std::string row(int r) const {
        std::string text = vga::screenText(*s);
        std::size_t start = 0;
        for (int i = 1; i < r; ++i) start = text.find('\n', start) + 1;
        return text.substr(start, text.find('\n', start) - start);
    }
    // Whether the text stands anywhere on pixel row y (fg on the panel colour).
    bool textOnRow(int y, const std::string& text, int fg) const {
        for (int x = 0; x + 8 * static_cast<int>(text.size()) <= 640; ++x)
            if (kvtest::textAt(*s, x, y, text, fg, 7)) return true;
        return false;
    }
    bool textInColumn(int x, const std::string& text, int fg) const {
        for (int y = 0; y + 16 <= 480; ++y)
            if (kvtest::textAt(*s, x, y, text, fg, 7)) return true;
        return false;
    }
};

TEST(GraphWindow, PanelOutlineAndTitleLabel) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_SPECTRA;
    st.attLoaded = st.unattLoaded = 1;
    st.attFileName = "MO_ZR.DAT";
    st.unattFileName = "MO_SIN.DAT";
    w.limits(0, 100);
    w.draw();
    // Panel: text row 5, column 5, 71 by 23 cells: pixels (31, 63)-(608, 432),
    // framed in 11, shadow 16 pixels to the left and below in 1.
    EXPECT_EQ(w.pixel(31, 63), 11);
    EXPECT_EQ(w.pixel(608, 432), 11);
    EXPECT_EQ(w.pixel(40, 200), 7);
    EXPECT_EQ(w.pixel(16, 300), 1);
    EXPECT_EQ(w.pixel(15, 300), 0);
    EXPECT_EQ(w.pixel(300, 448), 1);
    EXPECT_EQ(w.pixel(300, 449), 0);
    // Inner outline (34, 64)-(605, 430).
    for (auto [x, y] : {std::pair{34, 200}, {605, 200}, {300, 430}, {34, 430}})
        EXPECT_EQ(w.pixel(x, y), 11) << x << "," << y;
    EXPECT_EQ(w.pixel(35, 200), 7);
    // Title of 22 characters: column 16 + floor((460 - 176) / 16) = 33, the
    // label one column further left with a blank on each side.
    EXPECT_TRUE(kvtest::textAt(*w.s, 8 * 32, 64, " MO_SIN.DAT - MO_ZR.DAT ", 14, 0));
    EXPECT_TRUE(kvtest::contains(w.row(5), " MO_SIN.DAT - MO_ZR.DAT "));
    // Axis titles.
    EXPECT_TRUE(w.textOnRow(412, "lambda(pm)", 14));
    EXPECT_TRUE(w.textInColumn(120 - 48 - 15, "R(1/s)", 14));
}

TEST(GraphWindow, SpectraAttenuatedFirstThenUnattenuatedOverIt) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_SPECTRA;
    st.attLoaded = st.unattLoaded = 1;
    st.attCount = st.unattCount = 3;
    fill(st.store.attLambda, {2, 4, 8});
    fill(st.store.attRate, {50, 60, 90});
    fill(st.store.unattLambda, {3, 5, 8});
    fill(st.store.unattRate, {20, 80, 90});
    w.limits(0, 100);  // y maps to 395 - 3.1 y
    w.draw();
    EXPECT_EQ(w.pixel(212, 240), 4);          // (2, 50)
    EXPECT_EQ(w.pixel(304, 209), 4);          // (4, 60)
    EXPECT_EQ(w.pixel(258, 333), 0);          // (3, 20)
    EXPECT_EQ(w.pixel(350, 147), 0);          // (5, 80)
    EXPECT_EQ(w.pixel(488, 116), 0);          // (8, 90): shared, unattenuated on top
    EXPECT_EQ(w.pixel(258 + 1, 333 + 1), 0);  // markers are filled circles of radius 2
    EXPECT_EQ(w.pixel(258 + 2, 333 + 2), 6);

    // Only one spectrum: its name alone, its series alone.
    Window one;
    one.st->graphState = core::GRAPH_SPECTRA;
    one.st->unattLoaded = 1;
    one.st->unattFileName = "MO_SIN.DAT";
    one.st->unattCount = 3;
    one.st->store.unattLambda = st.store.unattLambda;
    one.st->store.unattRate = st.store.unattRate;
    one.st->attCount = 3;  // stale data of a spectrum that is not loaded
    one.st->store.attLambda = st.store.attLambda;
    one.st->store.attRate = st.store.attRate;
    one.limits(0, 100);
    one.draw();
    EXPECT_TRUE(kvtest::contains(one.row(5), " MO_SIN.DAT "));
    EXPECT_EQ(one.pixel(212, 240), 6);
    EXPECT_EQ(one.pixel(258, 333), 0);
}

TEST(GraphWindow, TitlesAndLabelsOfEveryKind) {
    struct Case {
        std::int16_t graph, abscissa, source;
        const char *title, *xLabel, *yLabel;
    };
    const Case cases[] = {
        {core::GRAPH_SPECTRA, 1, 0, "ZR.DAT", "ángulo(º)", "R(1/s)"},
        {core::GRAPH_TRANSMISSION, 0, 0, "Curva de transmisión - ZR.DAT", "lambda(pm)", "T=r'/R'"},
        {core::GRAPH_ATTEN_COEF, 0, 0, "Coeficiente de atenuación lineal - ZR.DAT", "lambda(pm)",
         "-ln(T)/d"},
        {core::GRAPH_LAMBDA_LAW, 0, 0, "Ley lambda cubo - ZR.DAT", "ln(lambda)", "ln(µ)"},
        {core::GRAPH_DERIVATIVE, 0, 1, "Derivada - SIN.DAT", "lambda(pm)", "dR/dx"},
        {core::GRAPH_DERIVATIVE, 1, 2, "Derivada - ZR.DAT", "ángulo(º)", "dR/dx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Window w;
        w.st->graphState = c.graph;
        w.st->abscissaMode = c.abscissa;
        w.st->derivativeSource = c.source;
        w.st->attLoaded = 1;
        w.st->attFileName = "ZR.DAT";
        w.st->unattFileName = "SIN.DAT";
        w.limits(0, 100);
        w.draw();
        const std::string title = vga::cp(c.title);
        const int col = 16 + (460 - 8 * static_cast<int>(title.size())) / 16;  // all >= 0 here
        EXPECT_TRUE(kvtest::textAt(*w.s, 8 * (col - 1), 64, " " + title + " ", 14, 0));
        EXPECT_TRUE(w.textOnRow(412, vga::cp(c.xLabel), 14));
        const std::string y = vga::cp(c.yLabel);
        EXPECT_TRUE(w.textInColumn(120 - 8 * static_cast<int>(y.size()) - 15, y, 14));
    }
}

TEST(GraphWindow, LongTitleMovesLeftOfThePlot) {
    Window w;
    w.st->graphState = core::GRAPH_ATTEN_COEF;
    w.st->attFileName = "ABSORBENTE_DE_CIRCONIO.DAT";  // title of 61 characters
    w.limits(0, 1);
    w.draw();
    // 16 + floor((460 - 488) / 16) = 16 - 2 = 14
    const std::string title =
        vga::cp("Coeficiente de atenuación lineal - ABSORBENTE_DE_CIRCONIO.DAT");
    EXPECT_TRUE(kvtest::textAt(*w.s, 8 * 13, 64, " " + title + " ", 14, 0));
}

TEST(GraphWindow, TransmissionWithItsReferenceOnItsOwnScale) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_TRANSMISSION;
    st.curveCount = 3;
    fill(st.store.curveLambda, {2, 4, 6});
    fill(st.store.transmission, {0.2f, 0.5f, 0.3f});
    st.attCount = 3;
    fill(st.store.attLambda, {3, 5, 7});
    fill(st.store.attRate, {100, 400, 200});
    st.params.zeroError = 1;
    st.params.relativeShift = 0.5f;
    w.limits(0, 1);
    w.draw();
    // Curve (2, 0.2) at (212, 333), (4, 0.5) at (304, 240) in colour 4.
    EXPECT_EQ(w.pixel(212, 333), 4);
    EXPECT_EQ(w.pixel(304, 240), 4);
    // Reference at 1.5, 3.5, 5.5 (shifted by 1.5), scaled 0 .. 400 * 16 / 15:
    // rows 395 - 310 * r / 426.67 = 322.3, 104.4, 249.7.
    EXPECT_EQ(w.pixel(189, 322), 2);
    EXPECT_EQ(w.pixel(281, 104), 2);
    EXPECT_EQ(w.pixel(373, 250), 2);
    EXPECT_FLOAT_EQ(st.store.segX[1], 1.5f);
    EXPECT_FLOAT_EQ(st.store.segX[3], 5.5f);
    EXPECT_EQ(st.limits.yMax, 1);  // the window keeps its own limits

    // A narrowed y range changes the curve and axes, not the reference.
    Window z;
    *z.st = st;
    z.st->limits = core::WindowLimits{0, 10, 0.1f, 0.6f};  // y maps to 395 - 620 (y - 0.1)
    z.draw();
    EXPECT_EQ(z.pixel(212, 333), 4);  // (2, 0.2): 395 - 62
    EXPECT_EQ(z.pixel(304, 147), 4);  // (4, 0.5): 395 - 248
    EXPECT_EQ(z.pixel(281, 104), 2);
    EXPECT_FLOAT_EQ(z.st->limits.yMin, 0.1f);
}

TEST(GraphWindow, ReferenceIsDrawnOverTheCurve) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_TRANSMISSION;
    st.curveCount = 3;
    fill(st.store.curveLambda, {2, 4, 6});
    fill(st.store.transmission, {0.5f, 0.5f, 0.5f});  // row 395 - 155 = 240
    st.attCount = 2;
    fill(st.store.attLambda, {4, 8});
    fill(st.store.attRate, {80, 150});  // top 160: 80 is half way up, row 240 too
    w.limits(0, 1);
    w.draw();
    EXPECT_EQ(w.pixel(304, 240), 2);  // the curve's point (4, 0.5) lies under it
    EXPECT_EQ(w.pixel(212, 240), 4);
}

TEST(GraphWindow, ReferenceWithNoPointInsideTheRangeIsLeftOut) {
    auto prepared = [](Window& w, std::int16_t attCount) {
        ProgramState& st = *w.st;
        st.graphState = core::GRAPH_TRANSMISSION;
        st.curveCount = 3;
        fill(st.store.curveLambda, {2, 4, 6});
        fill(st.store.transmission, {0.2f, 0.5f, 0.3f});
        st.attCount = attCount;
        fill(st.store.attLambda, {30, 40, 50});  // all beyond x 10
        fill(st.store.attRate, {-100, 0, 200});
        w.limits(0, 1);
        w.draw();
    };
    Window with, without;
    prepared(with, 3);
    prepared(without, 0);
    EXPECT_TRUE(kvtest::samePixels(*with.s, *without.s));
}

TEST(GraphWindow, DerivativeAndReferenceShareTheirZeroRow) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_DERIVATIVE;
    st.derivativeSource = 1;
    st.unattFileName = "SIN.DAT";
    st.derivCount = 3;
    fill(st.store.derivLambda, {2, 4, 6});
    fill(st.store.derivValue, {-5, 0, 10});
    fill(st.store.derivRate, {0, 200, 300});
    w.limits(-6, 11.6f);
    w.draw();
    // Zero of the window: 395 - 310 * 6 / 17.6 = 289.3. The dashed zero line
    // runs there; the derivative's 0 at x 4 and the reference's 0 at x 2 lie
    // on that row too.
    EXPECT_EQ(w.pixel(304, 289), 0);  // derivative of the unattenuated spectrum: colour 0
    EXPECT_EQ(w.pixel(212, 289), 2);
    EXPECT_EQ(w.pixel(121, 289), 2);  // dashes from the left edge
    EXPECT_EQ(w.pixel(125, 289), 6);
    EXPECT_EQ(w.pixel(304, 290), 0);

    // A window whose top is 0 leaves the reference no finite bottom (its
    // zero row would be the top edge): the reference is left out, as one
    // without a value is.
    auto topAtZero = [&](Window& v, bool reference) {
        v.st->graphState = core::GRAPH_DERIVATIVE;
        v.st->derivativeSource = 1;
        v.st->derivCount = 3;
        v.st->store = st.store;
        if (!reference) fill(w.st->store.derivRate, {core::noValue, core::noValue, core::noValue});
        v.limits(-6, 0);
        v.draw();
    };
    Window with, without;
    topAtZero(with, true);
    topAtZero(without, false);
    EXPECT_TRUE(kvtest::samePixels(*with.s, *without.s));
}

TEST(GraphWindow, EmptyRangeStillDrawsPanelAndTitle) {
    Window w;
    w.st->graphState = core::GRAPH_SPECTRA;
    w.st->attLoaded = 1;
    w.st->attFileName = "A.DAT";
    w.st->limits = core::WindowLimits{5, 5, 0, 10};
    w.draw();
    EXPECT_EQ(w.ui.bells, 1);
    EXPECT_EQ(w.pixel(31, 63), 11);
    EXPECT_EQ(w.pixel(350, 240), 7);  // no plot area
    EXPECT_TRUE(kvtest::contains(w.row(5), " A.DAT "));
}

// --- limits ----------------------------------------------------------------------

struct LimitsCase {
    const char* name;
    void (*prepare)(ProgramState&);
    float xMin, xMax, yMin, yMax;
};

TEST(InitLimits, MarginsOfEveryGraphKind) {
    const LimitsCase cases[] = {
        // x 30..80 from the first and last point, not a search: 30 - 1, 80 + 51 / 50
        {"unattenuated spectrum",
         [](ProgramState& st) {
             st.unattLoaded = 1;
             st.unattCount = 3;
             fill(st.store.unattLambda, {30, 100, 80});
             fill(st.store.unattRate, {10, 200, 50});
         },
         29, 81.02f, 0, 220},
        // x 20..80, top 300: 20 - 1.2, 80 + 61.2 / 50; 300 + 30
        {"both spectra",
         [](ProgramState& st) {
             st.attLoaded = st.unattLoaded = 1;
             st.attCount = st.unattCount = 2;
             fill(st.store.attLambda, {20, 70});
             fill(st.store.attRate, {300, 5});
             fill(st.store.unattLambda, {30, 80});
             fill(st.store.unattRate, {100, 200});
         },
         18.8f, 81.224f, 0, 330},
        {"angle abscissa",
         [](ProgramState& st) {
             st.attLoaded = 1;
             st.abscissaMode = core::ABSCISSA_ANGLE;
             st.attCount = 2;
             fill(st.store.attAngle, {5, 15});
             fill(st.store.attLambda, {30, 80});
             fill(st.store.attRate, {100, 200});
         },
         4.8f, 15.204f, 0, 220},
        // listed in decreasing order: the range stays inverted (79 .. 30 + 49 / 50)
        {"decreasing spectrum",
         [](ProgramState& st) {
             st.attLoaded = 1;
             st.attCount = 2;
             fill(st.store.attLambda, {80, 30});
             fill(st.store.attRate, {100, 200});
         },
         79, 30.98f, 0, 220},
        // 40..60 by 0..0.8, a point without a value ignored
        {"transmission",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_TRANSMISSION;
             st.curveCount = 3;
             fill(st.store.curveLambda, {40, 50, 60});
             fill(st.store.transmission, {0.5f, core::noValue, 0.8f});
         },
         39.6f, 60.408f, 0, 0.88f},
        // 10..40: 10 - 30 / 15 = 8, 40 + 32 / 10
        {"attenuation coefficient",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_ATTEN_COEF;
             st.curveCount = 4;
             fill(st.store.curveLambda, {40, 45, 50, 60});
             fill(st.store.attenCoef, {core::noValue, 40, 10, 20});
         },
         39.6f, 60.408f, 8, 43.2f},
        // 3..4 by -1..2: -1 - 0.2, 2 + 3.2 / 10
        {"lambda-cube law",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curveCount = 3;
             fill(st.store.curveLnLambda, {3, 3.5f, 4});
             fill(st.store.lnAttenCoef, {2, -1, core::noValue});
         },
         2.98f, 4.0204f, -1.2f, 2.32f},
        // The x range from the outer points with a logarithm of the
        // wavelength (a corrected wavelength of 0 or below has none):
        // 3..4 as above, y 1..2 (1 - 1/15, 2 + 1.0667 / 10).
        {"lambda-cube law, outer points without a wavelength logarithm",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curveCount = 5;
             fill(st.store.curveLnLambda, {core::noValue, 3, 3.5f, 4, core::noValue});
             fill(st.store.lnAttenCoef, {5, 2, 1, 1.5f, 7});
         },
         2.98f, 4.0204f, 0.93333333f, 2.1066667f},
        // 30..80 by -5..10: -5 - 1, 10 + 16 / 10
        {"derivative",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.derivCount = 3;
             fill(st.store.derivLambda, {30, 55, 80});
             fill(st.store.derivAngle, {5, 10, 15});
             fill(st.store.derivValue, {-5, 10, 0});
         },
         29, 81.02f, -6, 11.6f},
        // Data at the ends of the single range keep finite limits: the
        // margins are worked out beyond single precision (x: -3e38 - 6e38 /
        // 50, 3e38 + 6.12e38 / 50), and one that does not fit a single is
        // left out (y: 3.3e38 + 3.3e37).
        {"x across the whole single range",
         [](ProgramState& st) {
             st.unattLoaded = 1;
             st.unattCount = 2;
             fill(st.store.unattLambda, {-3e38f, 3e38f});
             fill(st.store.unattRate, {1, 2});
         },
         -3.12e38f, 3.1224e38f, 0, 2.2f},
        {"rates at the top of the single range",
         [](ProgramState& st) {
             st.unattLoaded = 1;
             st.unattCount = 3;
             fill(st.store.unattLambda, {10, 11, 12});
             fill(st.store.unattRate, {3.2e38f, 1, 3.3e38f});
         },
         9.96f, 12.0408f, 0, 3.3e38f},
        {"derivative against angle",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.abscissaMode = core::ABSCISSA_ANGLE;
             st.derivCount = 3;
             fill(st.store.derivLambda, {30, 55, 80});
             fill(st.store.derivAngle, {5, 10, 15});
             fill(st.store.derivValue, {-5, 10, 0});
         },
         4.8f, 15.204f, -6, 11.6f},
        // A computed graph none of whose points has a value (every
        // coefficient failed, say with a thickness of 0) gets an empty y
        // range, so that nothing but the panel is drawn and the cursor and
        // the zoom refuse it: x 40..60 as above, y 0..0.
        {"no coefficient with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_ATTEN_COEF;
             st.curveCount = 2;
             fill(st.store.curveLambda, {40, 60});
             fill(st.store.attenCoef, {core::noValue, core::noValue});
         },
         39.6f, 60.408f, 0, 0},
        {"no logarithm with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curveCount = 2;
             fill(st.store.curveLnLambda, {3, 4});
             fill(st.store.lnAttenCoef, {core::noValue, core::noValue});
         },
         2.98f, 4.0204f, 0, 0},
        {"no derivative with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.derivCount = 2;
             fill(st.store.derivLambda, {30, 80});
             fill(st.store.derivValue, {core::noValue, core::noValue});
         },
         29, 81.02f, 0, 0},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto st = std::make_unique<ProgramState>();
        if (st->graphState == core::GRAPH_NONE) st->graphState = core::GRAPH_SPECTRA;
        c.prepare(*st);
        graphs::initLimits(*st);
        EXPECT_FLOAT_EQ(st->limits.xMin, c.xMin);
        EXPECT_FLOAT_EQ(st->limits.xMax, c.xMax);
        EXPECT_FLOAT_EQ(st->limits.yMin, c.yMin);
        EXPECT_FLOAT_EQ(st->limits.yMax, c.yMax);
    }
}

// --- Conmutar gráfica --------------------------------------------------------------

TEST(NextGraph, Table) {
    struct Case {
        std::int16_t from, transmission, coef, law, derivative, next;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 0, 1}, {1, 1, 0, 0, 0, 2}, {1, 0, 0, 0, 1, 5}, {1, 1, 0, 0, 1, 2},
        {2, 1, 0, 0, 0, 1}, {2, 1, 1, 0, 0, 3}, {2, 1, 0, 0, 1, 5}, {2, 1, 1, 0, 1, 3},
        {3, 1, 1, 0, 0, 1}, {3, 1, 1, 1, 0, 4}, {3, 1, 1, 0, 1, 5}, {3, 1, 1, 1, 1, 4},
        {4, 1, 1, 1, 0, 1}, {4, 1, 1, 1, 1, 5}, {5, 1, 1, 1, 1, 1}, {5, 0, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        ProgramState st;
        st.graphState = c.from;
        st.transmissionDone = c.transmission;
        st.attenCoefDone = c.coef;
        st.lambdaLawDone = c.law;
        st.derivativeDone = c.derivative;
        EXPECT_EQ(graphs::nextGraph(st), c.next)
            << c.from << " " << c.transmission << c.coef << c.law << c.derivative;
    }
}

}  // namespace
