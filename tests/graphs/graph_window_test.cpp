// The graph window on prepared states: the panel, the title, the series of
// each graph kind with their colours and order, the reference spectrum on
// its own scale, the automatic limits with their margins, and the order of
// Conmutar gráfica. Expected numbers are worked out by hand in the comments.
#include "graphs/graph_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/graph_kinds.h"
#include "core/state.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"
#include "toolkit/text.h"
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
    st.attenuated.loaded = st.unattenuated.loaded = 1;
    st.attenuated.fileName = "MO_ZR.DAT";
    st.unattenuated.fileName = "MO_SIN.DAT";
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
    st.attenuated.loaded = st.unattenuated.loaded = 1;
    st.attenuated.count = st.unattenuated.count = 3;
    fill(st.attenuated.lambda, {2, 4, 8});
    fill(st.attenuated.rate, {50, 60, 90});
    fill(st.unattenuated.lambda, {3, 5, 8});
    fill(st.unattenuated.rate, {20, 80, 90});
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
    one.st->unattenuated.loaded = 1;
    one.st->unattenuated.fileName = "MO_SIN.DAT";
    one.st->unattenuated.count = 3;
    one.st->unattenuated.lambda = st.unattenuated.lambda;
    one.st->unattenuated.rate = st.unattenuated.rate;
    one.st->attenuated.count = 3;  // stale data of a spectrum that is not loaded
    one.st->attenuated.lambda = st.attenuated.lambda;
    one.st->attenuated.rate = st.attenuated.rate;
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
        w.st->curves.derivative.from = c.source;
        w.st->attenuated.loaded = 1;
        w.st->attenuated.fileName = "ZR.DAT";
        w.st->unattenuated.fileName = "SIN.DAT";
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
    w.st->attenuated.fileName = "ABSORBENTE_CIRCONIO.DAT";  // title of 58 characters
    w.limits(0, 1);
    w.draw();
    // 16 + floor((460 - 464) / 16) = 16 - 1 = 15
    const std::string title = vga::cp("Coeficiente de atenuación lineal - ABSORBENTE_CIRCONIO.DAT");
    EXPECT_TRUE(kvtest::textAt(*w.s, 8 * 14, 64, " " + title + " ", 14, 0));
}

// A title whose label would run past the panel's inner outline (x 34 to
// 605) has its names cut with "~", their ends kept. The longest that fits
// is 58 characters: at column 15 its label ends at 8 * 14 + 8 * 61 = 600;
// 59 would take it to 608.
TEST(GraphWindow, LongNamesAreCutForTheTitleToFitThePanel) {
    struct Case {
        std::int16_t graph;
        std::string unattenuated, attenuated;
        const char* title;
    };
    const std::string series2 = "mo-nacl-30kv-cu-filter-2series.xry:2";  // 36 characters
    const Case cases[] = {
        // 35 + 26 = 61: the name gets 58 - 35 = 23, its first 11, "~", its last 11.
        {core::GRAPH_ATTEN_COEF, "", "ABSORBENTE_DE_CIRCONIO.DAT",
         "Coeficiente de atenuación lineal - ABSORBENTE_~IRCONIO.DAT"},
        // 36 + 3 + 36: 55 to share, 27 (13 + "~" + 13) and 28 (14 + "~" + 13).
        {core::GRAPH_SPECTRA, series2, "mo-nacl-30kv-cu-filter-2series.xry:1",
         "mo-nacl-30kv-~2series.xry:2 - mo-nacl-30kv-c~2series.xry:1"},
        // A short name keeps its length: 10 + 3 leave 45 (28 + "~" + 16).
        {core::GRAPH_SPECTRA, "MO_SIN.DAT", "mo-nacl-30kv-cu-filter-2series-with-absorber.xry:2",
         "MO_SIN.DAT - mo-nacl-30kv-cu-filter-2seri~h-absorber.xry:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Window w;
        w.st->graphState = c.graph;
        w.st->attenuated.loaded = 1;
        w.st->attenuated.fileName = c.attenuated;
        w.st->unattenuated.loaded = c.unattenuated.empty() ? 0 : 1;
        w.st->unattenuated.fileName = c.unattenuated;
        w.limits(0, 1);
        w.draw();
        const std::string title = vga::cp(c.title);
        ASSERT_LE(title.size(), 58u);
        const int col = 16 + toolkit::floorDiv(460 - 8 * static_cast<int>(title.size()), 16);
        EXPECT_TRUE(kvtest::textAt(*w.s, 8 * (col - 1), 64, " " + title + " ", 14, 0)) << w.row(5);
    }
}

TEST(GraphWindow, TransmissionWithItsReferenceOnItsOwnScale) {
    Window w;
    ProgramState& st = *w.st;
    st.graphState = core::GRAPH_TRANSMISSION;
    st.curves.transmission.count = 3;
    fill(st.curves.transmission.x, {2, 4, 6});
    fill(st.curves.transmission.y, {0.2f, 0.5f, 0.3f});
    st.attenuated.count = 3;
    fill(st.attenuated.lambda, {3, 5, 7});
    fill(st.attenuated.rate, {100, 400, 200});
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
    core::GraphView view;  // the shifted abscissae of the reference
    core::describe(st, *core::findKind(st, st.graphState), view);
    EXPECT_FLOAT_EQ((*view.reference.x)[1], 1.5f);
    EXPECT_FLOAT_EQ((*view.reference.x)[3], 5.5f);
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
    st.curves.transmission.count = 3;
    fill(st.curves.transmission.x, {2, 4, 6});
    fill(st.curves.transmission.y, {0.5f, 0.5f, 0.5f});  // row 395 - 155 = 240
    st.attenuated.count = 2;
    fill(st.attenuated.lambda, {4, 8});
    fill(st.attenuated.rate, {80, 150});  // top 160: 80 is half way up, row 240 too
    w.limits(0, 1);
    w.draw();
    EXPECT_EQ(w.pixel(304, 240), 2);  // the curve's point (4, 0.5) lies under it
    EXPECT_EQ(w.pixel(212, 240), 4);
}

TEST(GraphWindow, ReferenceWithNoPointInsideTheRangeIsLeftOut) {
    auto prepared = [](Window& w, std::int16_t attCount) {
        ProgramState& st = *w.st;
        st.graphState = core::GRAPH_TRANSMISSION;
        st.curves.transmission.count = 3;
        fill(st.curves.transmission.x, {2, 4, 6});
        fill(st.curves.transmission.y, {0.2f, 0.5f, 0.3f});
        st.attenuated.count = attCount;
        fill(st.attenuated.lambda, {30, 40, 50});  // all beyond x 10
        fill(st.attenuated.rate, {-100, 0, 200});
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
    st.curves.derivative.from = 1;
    st.unattenuated.fileName = "SIN.DAT";
    st.curves.derivative.count = 3;
    fill(st.curves.derivativeOf.lambda, {2, 4, 6});
    fill(st.curves.derivative.y, {-5, 0, 10});
    fill(st.curves.derivativeOf.rate, {0, 200, 300});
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
        v.st->curves.derivative.from = 1;
        v.st->curves.derivative.count = 3;
        v.st->curves.derivativeOf = st.curves.derivativeOf;
        v.st->curves.derivative.y = st.curves.derivative.y;
        if (!reference)
            fill(w.st->curves.derivativeOf.rate, {core::noValue, core::noValue, core::noValue});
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
    w.st->attenuated.loaded = 1;
    w.st->attenuated.fileName = "A.DAT";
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
             st.unattenuated.loaded = 1;
             st.unattenuated.count = 3;
             fill(st.unattenuated.lambda, {30, 100, 80});
             fill(st.unattenuated.rate, {10, 200, 50});
         },
         29, 81.02f, 0, 220},
        // x 20..80, top 300: 20 - 1.2, 80 + 61.2 / 50; 300 + 30
        {"both spectra",
         [](ProgramState& st) {
             st.attenuated.loaded = st.unattenuated.loaded = 1;
             st.attenuated.count = st.unattenuated.count = 2;
             fill(st.attenuated.lambda, {20, 70});
             fill(st.attenuated.rate, {300, 5});
             fill(st.unattenuated.lambda, {30, 80});
             fill(st.unattenuated.rate, {100, 200});
         },
         18.8f, 81.224f, 0, 330},
        {"angle abscissa",
         [](ProgramState& st) {
             st.attenuated.loaded = 1;
             st.abscissaMode = core::ABSCISSA_ANGLE;
             st.attenuated.count = 2;
             fill(st.attenuated.angle, {5, 15});
             fill(st.attenuated.lambda, {30, 80});
             fill(st.attenuated.rate, {100, 200});
         },
         4.8f, 15.204f, 0, 220},
        // listed in decreasing order: the range stays inverted (79 .. 30 + 49 / 50)
        {"decreasing spectrum",
         [](ProgramState& st) {
             st.attenuated.loaded = 1;
             st.attenuated.count = 2;
             fill(st.attenuated.lambda, {80, 30});
             fill(st.attenuated.rate, {100, 200});
         },
         79, 30.98f, 0, 220},
        // 40..60 by 0..0.8, a point without a value ignored
        {"transmission",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_TRANSMISSION;
             st.curves.transmission.count = 3;
             fill(st.curves.transmission.x, {40, 50, 60});
             fill(st.curves.transmission.y, {0.5f, core::noValue, 0.8f});
         },
         39.6f, 60.408f, 0, 0.88f},
        // 10..40: 10 - 30 / 15 = 8, 40 + 32 / 10
        {"attenuation coefficient",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_ATTEN_COEF;
             st.curves.attenCoef.count = 4;
             fill(st.curves.attenCoef.x, {40, 45, 50, 60});
             fill(st.curves.attenCoef.y, {core::noValue, 40, 10, 20});
         },
         39.6f, 60.408f, 8, 43.2f},
        // 3..4 by -1..2: -1 - 0.2, 2 + 3.2 / 10
        {"lambda-cube law",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curves.lambdaLaw.count = 3;
             fill(st.curves.lambdaLaw.x, {3, 3.5f, 4});
             fill(st.curves.lambdaLaw.y, {2, -1, core::noValue});
         },
         2.98f, 4.0204f, -1.2f, 2.32f},
        // The x range from the outer points with a logarithm of the
        // wavelength (a corrected wavelength of 0 or below has none):
        // 3..4 as above, y 1..2 (1 - 1/15, 2 + 1.0667 / 10).
        {"lambda-cube law, outer points without a wavelength logarithm",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curves.lambdaLaw.count = 5;
             fill(st.curves.lambdaLaw.x, {core::noValue, 3, 3.5f, 4, core::noValue});
             fill(st.curves.lambdaLaw.y, {5, 2, 1, 1.5f, 7});
         },
         2.98f, 4.0204f, 0.93333333f, 2.1066667f},
        // 30..80 by -5..10: -5 - 1, 10 + 16 / 10
        {"derivative",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.curves.derivative.count = 3;
             fill(st.curves.derivativeOf.lambda, {30, 55, 80});
             fill(st.curves.derivativeOf.angle, {5, 10, 15});
             fill(st.curves.derivative.y, {-5, 10, 0});
         },
         29, 81.02f, -6, 11.6f},
        // Data at the ends of the single range keep finite limits: the
        // margins are worked out beyond single precision (x: -3e38 - 6e38 /
        // 50, 3e38 + 6.12e38 / 50), and one that does not fit a single is
        // left out (y: 3.3e38 + 3.3e37).
        {"x across the whole single range",
         [](ProgramState& st) {
             st.unattenuated.loaded = 1;
             st.unattenuated.count = 2;
             fill(st.unattenuated.lambda, {-3e38f, 3e38f});
             fill(st.unattenuated.rate, {1, 2});
         },
         -3.12e38f, 3.1224e38f, 0, 2.2f},
        {"rates at the top of the single range",
         [](ProgramState& st) {
             st.unattenuated.loaded = 1;
             st.unattenuated.count = 3;
             fill(st.unattenuated.lambda, {10, 11, 12});
             fill(st.unattenuated.rate, {3.2e38f, 1, 3.3e38f});
         },
         9.96f, 12.0408f, 0, 3.3e38f},
        {"derivative against angle",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.abscissaMode = core::ABSCISSA_ANGLE;
             st.curves.derivative.count = 3;
             fill(st.curves.derivativeOf.lambda, {30, 55, 80});
             fill(st.curves.derivativeOf.angle, {5, 10, 15});
             fill(st.curves.derivative.y, {-5, 10, 0});
         },
         4.8f, 15.204f, -6, 11.6f},
        // A computed graph none of whose points has a value (every
        // coefficient failed, say with a thickness of 0) gets an empty y
        // range, so that nothing but the panel is drawn and the cursor and
        // the zoom refuse it: x 40..60 as above, y 0..0.
        {"no coefficient with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_ATTEN_COEF;
             st.curves.attenCoef.count = 2;
             fill(st.curves.attenCoef.x, {40, 60});
             fill(st.curves.attenCoef.y, {core::noValue, core::noValue});
         },
         39.6f, 60.408f, 0, 0},
        {"no logarithm with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_LAMBDA_LAW;
             st.curves.lambdaLaw.count = 2;
             fill(st.curves.lambdaLaw.x, {3, 4});
             fill(st.curves.lambdaLaw.y, {core::noValue, core::noValue});
         },
         2.98f, 4.0204f, 0, 0},
        {"no derivative with a value",
         [](ProgramState& st) {
             st.graphState = core::GRAPH_DERIVATIVE;
             st.curves.derivative.count = 2;
             fill(st.curves.derivativeOf.lambda, {30, 80});
             fill(st.curves.derivative.y, {core::noValue, core::noValue});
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

namespace {

// The spectra of SpectraAttenuatedFirstThenUnattenuatedOverIt, named.
void namedSpectra(ProgramState& st) {
    st.graphState = core::GRAPH_SPECTRA;
    st.attenuated.loaded = st.unattenuated.loaded = 1;
    st.attenuated.count = st.unattenuated.count = 3;
    fill(st.attenuated.lambda, {2, 4, 8});
    fill(st.attenuated.rate, {50, 60, 90});
    fill(st.unattenuated.lambda, {3, 5, 8});
    fill(st.unattenuated.rate, {20, 80, 90});
    st.attenuated.fileName = "MO_ZR.DAT";
    st.unattenuated.fileName = "MO_SIN.DAT";
}

// The plot area (120, 85)-(580, 395) inside its frame, row by row; outside
// it the frames differ by the names in the title.
std::vector<std::uint8_t> frameOf(const vga::Screen& s) {
    std::vector<std::uint8_t> out;
    for (int y = 86; y < 395; ++y)
        for (int x = 121; x < 580; ++x) out.push_back(static_cast<std::uint8_t>(s.pixel(x, y)));
    return out;
}

// The plot area of the same graph without names, which has no key.
std::vector<std::uint8_t> withoutKey(const ProgramState& from) {
    Window w;
    *w.st = from;
    w.st->attenuated.fileName.clear();
    w.st->unattenuated.fileName.clear();
    w.draw();
    return frameOf(*w.s);
}

}  // namespace

TEST(GraphWindow, SpectraKeyCoversNothingDrawn) {
    Window w;
    namedSpectra(*w.st);
    w.limits(0, 100);
    w.draw();
    const std::vector<std::uint8_t> bare = withoutKey(*w.st), keyed = frameOf(*w.s);
    // The key only adds to the plot background (colour 6 of the plot style).
    int added = 0;
    for (std::size_t i = 0; i < bare.size(); ++i) {
        if (keyed[i] == bare[i]) continue;
        ++added;
        ASSERT_EQ(bare[i], 6) << "pixel " << 121 + i % 459 << ", " << 86 + i / 459;
    }
    EXPECT_GT(added, 0);
    // The point (8, 90) at (488, 116) takes the top right corner: the key
    // is at the top left, 4 pixels inside the plot (124, 89), its names 22
    // pixels on, each in its series' colour, the attenuated one first.
    EXPECT_TRUE(kvtest::textAt(*w.s, 124 + 22, 89 + 2, "MO_ZR.DAT", 4, 6));
    EXPECT_TRUE(kvtest::textAt(*w.s, 124 + 22, 89 + 18, "MO_SIN.DAT", 0, 6));

    // With points in all four corners there is no room: no key.
    Window full;
    namedSpectra(*full.st);
    fill(full.st->attenuated.lambda, {0.2f, 9.8f, 5});
    fill(full.st->attenuated.rate, {98, 98, 50});
    fill(full.st->unattenuated.lambda, {0.2f, 9.8f, 5});
    fill(full.st->unattenuated.rate, {1, 1, 50});
    full.limits(0, 100);
    full.draw();
    EXPECT_EQ(frameOf(*full.s), withoutKey(*full.st));
}
