// A graph kind is one row of the table: a kind that only this test knows is
// switched to, fitted, drawn, saved, exported, refused, computed again and
// invalidated through its row alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/parameters.h"
#include "core/graph_kinds.h"
#include "core/state.h"
#include "files/results_writer.h"
#include "graphs/commands.h"
#include "graphs/graph_window.h"
#include "platform/drive_c.h"
#include "tests/support/harness.h"
#include "vga/cp437.h"
#include "vga/screen_text.h"

namespace {

// An id that no kind of the program uses.
constexpr std::int16_t kTestKind = 99;

// It shows the attenuation coefficient in colour 1 with diamond outlines.
void showTestKind(const core::ProgramState& st, core::GraphView& view) {
    const core::Curve& c = st.curves.attenCoef;
    view.add({&c.x, &c.y, nullptr, c.count, 1, 11});
}

// It writes y before x, so that the file shows whose columns were taken.
core::SavedColumns savedTestKind(const core::ProgramState& st) {
    const core::Curve& c = st.curves.attenCoef;
    return {{&c.y, &c.x, nullptr}, 2, c.count, 0b11};
}

const core::GraphKind kTestRow{.id = kTestKind,
                               .title = "Prueba - ",
                               .titleNames = core::TitleNames::Attenuated,
                               .xLabel = "x(u)",
                               .yLabel = "y(u)",
                               .show = showTestKind,
                               .referenceSharesZero = false,
                               .fit = nullptr,  // over its series
                               .yBase = core::YBase::Data,
                               .saved = savedTestKind,
                               .csv = {},
                               .next = {core::GRAPH_NONE, core::GRAPH_NONE},
                               .done = nullptr,  // always there
                               .dependents = {},
                               .invalidatedBy = {&core::AnalysisParams::absorberThickness},
                               .shownInstead = core::GRAPH_SPECTRA,
                               .redrawnBy = {}};

class GraphKind : public kvtest::TempDirTest {
  protected:
    GraphKind() : kvtest::TempDirTest("graph-kind") {}
};

TEST_F(GraphKind, ATestOnlyKindIsOneRow) {
    // The program's rows, the test kind added, and Conmutar gráfica going
    // from the spectra to it first.
    std::vector<core::GraphKind> rows(core::graphKinds().rows.begin(),
                                      core::graphKinds().rows.end());
    rows.push_back(kTestRow);
    for (core::GraphKind& k : rows)
        if (k.id == core::GRAPH_SPECTRA) k.next = {kTestKind, core::GRAPH_TRANSMISSION};
    const core::GraphKindTable table{rows};

    // Keys: the name of the results file, then a new thickness.
    std::string keys = "K.DAT{enter}";
    for (int i = 0; i < 12; ++i) keys += "{del}";
    keys += "0.01{enter}";
    kvtest::Direct d(keys);
    core::ProgramState& st = *d.st;
    st.graphKinds = &table;
    st.drive = platform::DriveC(dir);
    st.config.resultsDir = "c:";
    st.attenuated.loaded = 1;
    st.attenuated.count = 2;
    st.attenuated.fileName = "ATT.DAT";
    st.attenuated.lambda[1] = 10;
    st.attenuated.lambda[2] = 30;
    st.attenuated.rate[1] = st.attenuated.rate[2] = 100;
    core::Curve& c = st.curves.attenCoef;
    c.count = 3;
    c.x[1] = 10;
    c.x[2] = 20;
    c.x[3] = 30;
    c.y[1] = 1;
    c.y[2] = core::noValue;
    c.y[3] = 3;
    st.attenCoefDone = 1;
    st.graphState = core::GRAPH_SPECTRA;

    graphs::switchGraphCommand(st, *d.ui);
    ASSERT_EQ(st.graphState, kTestKind);
    // Fitted over the points with a value, y from the data: x 10 - 20 / 50
    // = 9.6 and 30 + 20.4 / 50 = 30.408; y 1 - 2 / 15 = 0.86667 and
    // 3 + 2.13333 / 10 = 3.21333.
    EXPECT_FLOAT_EQ(st.limits.xMin, 9.6f);
    EXPECT_FLOAT_EQ(st.limits.xMax, 30.408f);
    EXPECT_FLOAT_EQ(st.limits.yMin, 0.8666667f);
    EXPECT_FLOAT_EQ(st.limits.yMax, 3.2133333f);
    // Drawn: its title, and its points in its colour. Pixels per
    // unit 460 / 20.808 = 22.1069 and 310 / 2.34667 = 132.102: (10, 1) at
    // (128.8, 377.4), (30, 3) at (571.0, 113.2).
    const std::string text = vga::screenText(*d.screen);
    EXPECT_TRUE(kvtest::contains(text, " Prueba - ATT.DAT ")) << text;
    EXPECT_EQ(d.screen->pixel(129, 377), 1);
    EXPECT_EQ(d.screen->pixel(571, 113), 1);

    // Saved by its columns: y and x, the point without a value left out.
    files::saveActiveWindow(st, *d.ui);
    EXPECT_EQ(kvtest::readFile(dir / "K.DAT"), " 1   10 \r\n 3   30 \r\n");
    EXPECT_EQ(st.workCount, 3);

    // Made invalid by the thickness: the spectra take its place; the
    // coefficient it shows is invalid too, the transmission is not.
    st.transmissionDone = 1;
    app::enterParameter(st, *d.ui, 'G');
    EXPECT_FLOAT_EQ(st.params.absorberThickness, 0.01f);
    EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);
    EXPECT_EQ(st.attenCoefDone, 0);
    EXPECT_EQ(st.transmissionDone, 1);
    EXPECT_TRUE(d.platform->finished());

    // From the test kind Conmutar gráfica goes back to the spectra.
    st.graphState = kTestKind;
    EXPECT_EQ(graphs::nextGraph(st), core::GRAPH_SPECTRA);
}

// A second kind of the test's own: it shows the same points with their
// sigmas, writes no results file, names its CSV columns, has the
// transmission worked out from it, gives way to the transmission when the
// crystal or the density changes and is drawn again when the anode does.
constexpr std::int16_t kOtherKind = 98;

void showOtherKind(const core::ProgramState& st, core::GraphView& view) {
    const core::Curve& c = st.curves.attenCoef;
    view.add({&c.x, &c.y, &c.dy, c.count, 1, 11});
}

const core::GraphKind kOtherRow{
    .id = kOtherKind,
    .title = "Otra - ",
    .titleNames = core::TitleNames::Attenuated,
    .xLabel = "x(u)",
    .yLabel = "y(u)",
    .show = showOtherKind,
    .referenceSharesZero = false,
    .fit = nullptr,
    .yBase = core::YBase::Data,
    .saved = nullptr,
    .csv = {.x = "x (u)", .y = "y", .unit = "1/u", .unitOverAngle = "1/(u*deg)"},
    .next = {core::GRAPH_NONE, core::GRAPH_NONE},
    .done = nullptr,
    .dependents = {core::GRAPH_TRANSMISSION},
    .invalidatedBy = {core::Reference::Crystal, core::Reference::Density},
    .shownInstead = core::GRAPH_TRANSMISSION,
    .redrawnBy = {core::Reference::Anode}};

// The main loop on the state, until the keys are used up.
void runLoop(kvtest::Direct& d) {
    try {
        app::runMainLoop(*d.st, *d.ui);
    } catch (const platform::ProgramEnd&) {
    }
}

struct OtherKind {
    std::vector<core::GraphKind> rows;
    core::GraphKindTable table;
    kvtest::Direct d;

    explicit OtherKind(const std::string& keys) : rows(tableRows()), table{rows}, d(keys) {
        core::ProgramState& st = *d.st;
        st.graphKinds = &table;
        st.attenuated.loaded = 1;
        st.attenuated.count = 2;
        st.attenuated.fileName = "ATT.DAT";
        core::Curve& c = st.curves.attenCoef;
        c.count = 2;
        c.x[1] = 10;
        c.x[2] = 20;
        c.y[1] = 1;
        c.y[2] = 3;
        c.dy[1] = 0.5f;
        st.transmissionDone = st.attenCoefDone = st.lambdaLawDone = st.derivativeDone = 1;
        st.duaneHuntDone = 1;
        st.graphState = kOtherKind;
    }

    // The program's rows and the kind; the lambda-cube law has the kind
    // worked out from it, so that the dependents go round.
    static std::vector<core::GraphKind> tableRows() {
        std::vector<core::GraphKind> rows(core::graphKinds().rows.begin(),
                                          core::graphKinds().rows.end());
        rows.push_back(kOtherRow);
        for (core::GraphKind& k : rows)
            if (k.id == core::GRAPH_LAMBDA_LAW) k.dependents = {kOtherKind};
        return rows;
    }
};

TEST(GraphKindRow, ItsCsvColumnsAndItsGrabarRefusal) {
    OtherKind k("");
    core::ProgramState& st = *k.d.st;
    // Its own names and unit; the sigma column because a point has one.
    EXPECT_EQ(files::graphCsv(st), "x (u),y (1/u),sigma y (1/u)\r\n10,1,0.5\r\n20,3,\r\n");
    st.abscissaMode = core::ABSCISSA_ANGLE;
    const std::string angle = files::graphCsv(st);
    EXPECT_EQ(angle.substr(0, angle.find('\r')), "x (u),y (1/(u*deg)),sigma y (1/(u*deg))");
    // It writes nothing: Grabar is refused as for the raw spectra; Exportar
    // is not.
    EXPECT_STREQ(files::saveRefusal(st), "  En la ventana activa sólo hay datos sin transformar.");
    EXPECT_EQ(files::exportRefusal(st), nullptr);
    // The test's first kind writes a file: no refusal.
    st.graphState = kTestKind;
    std::vector<core::GraphKind> rows = k.rows;
    rows.push_back(kTestRow);
    const core::GraphKindTable both{rows};
    st.graphKinds = &both;
    EXPECT_EQ(files::saveRefusal(st), nullptr);
}

TEST(GraphKindRow, ComputedAgainItsDependentsAreComputedNoLonger) {
    OtherKind k("");
    core::ProgramState& st = *k.d.st;
    // The transmission, and what is worked out from it in turn; the round
    // back to the kind ends.
    core::markComputed(st, kOtherKind);
    EXPECT_EQ(st.transmissionDone, 0);
    EXPECT_EQ(st.attenCoefDone, 0);
    EXPECT_EQ(st.lambdaLawDone, 0);
    EXPECT_EQ(st.derivativeDone, 1);
    EXPECT_EQ(st.duaneHuntDone, 1);
}

TEST(GraphKindRow, ReferenceParametersMakeItInvalidOrRedrawIt) {
    // Parámetros: Anodo Cu, Salir. Drawn again: the plot area is cleared
    // (a pixel left in it goes) and the kind stays.
    {
        OtherKind k("Po" + kvtest::typed("Cu") + "S");
        k.d.screen->point(630, 455, 14);
        runLoop(k.d);
        EXPECT_EQ(k.d.st->reference.anode, "Cu");
        EXPECT_EQ(k.d.st->graphState, kOtherKind);
        EXPECT_EQ(k.d.screen->pixel(630, 455), 0);
    }
    // The same anode typed again changes nothing: nothing is drawn.
    {
        OtherKind k("Po" + kvtest::typed("Mo") + "S");
        k.d.screen->point(630, 455, 14);
        runLoop(k.d);
        EXPECT_EQ(k.d.st->graphState, kOtherKind);
        EXPECT_EQ(k.d.screen->pixel(630, 455), 14);
    }
    // Another crystal, or a density: the transmission takes its place (the
    // flags of the program's kinds stay, none of them takes these).
    for (const std::string& keys : {std::string("{down}{enter}"), kvtest::typed("2.5")}) {
        SCOPED_TRACE(keys);
        OtherKind k(keys);
        core::ProgramState& st = *k.d.st;
        if (keys == "{down}{enter}") {
            app::chooseCrystal(st, *k.d.ui);
            EXPECT_NE(st.reference.crystal, "NaCl");
        } else {
            app::enterDensity(st, *k.d.ui);
            EXPECT_FLOAT_EQ(st.reference.density, 2.5f);
        }
        EXPECT_EQ(st.graphState, core::GRAPH_TRANSMISSION);
        EXPECT_EQ(st.transmissionDone + st.attenCoefDone + st.lambdaLawDone + st.derivativeDone +
                      st.duaneHuntDone,
                  5);
        EXPECT_TRUE(k.d.platform->finished());
    }
    // The anode does not make it invalid, nor the crystal chosen again.
    for (const std::string& keys : {std::string("{enter}"), kvtest::typed("Cu")}) {
        OtherKind k(keys);
        core::ProgramState& st = *k.d.st;
        if (keys == "{enter}")
            app::chooseCrystal(st, *k.d.ui);
        else
            app::enterAnode(st, *k.d.ui);
        EXPECT_EQ(st.graphState, kOtherKind);
    }
}

}  // namespace
