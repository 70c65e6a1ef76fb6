// A graph kind is one row of the table: a kind that only this test knows is
// switched to, fitted, drawn, saved and invalidated through its row alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
                               .next = {core::GRAPH_NONE, core::GRAPH_NONE},
                               .done = nullptr,  // always there
                               .invalidatedBy = {&core::AnalysisParams::absorberThickness},
                               .shownInstead = core::GRAPH_SPECTRA};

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

}  // namespace
