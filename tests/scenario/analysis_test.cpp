// The Calcular commands and Grabar as a user drives them through the menus,
// headless: on a small hand-made pair (the results files byte for byte), on
// the demo spectra (the result boxes, and the physics their generator put
// in), and on real measured spectra nobody here wrote.
//
// Expected numbers: the small pair is worked out by hand (and by
// tools/analysis_expect.py small); the demo result texts come from
// tools/analysis_expect.py demo, which evaluates the formulas on its own;
// the physical bounds are those of tools/make_demo_spectra.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/graph_kinds.h"
#include "core/state.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;
using kvtest::repeat;
using kvtest::typed;

const std::string kReadDemo = "FLaMO_ZR.DAT{enter}nMO_SIN.DAT{enter}";

// --- the small pair -------------------------------------------------------------

// Unattenuated R = 100, 200, 400, 800 and attenuated r = 50, 50, 100, 400 at
// 50, 60, 70, 80 pm (angles 5..8 degrees). With F = 1: T = .5, .25, .25, .5;
// mu = -ln T / 0.005 = 138.6294, 277.2589; the derivative of the attenuated
// rates on the even 10 pm grid: (-3*50 + 4*50 - 100)/20 = -2.5, (100-50)/20
// = 2.5, (400-50)/20 = 17.5, (50 - 4*100 + 3*400)/20 = 42.5.
class SmallPair : public kvtest::TempDirTest {
  protected:
    SmallPair() : kvtest::TempDirTest("smallpair") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        const std::string head = "hand-made\r\nangle rate lambda\r\n";
        kvtest::writeFile(dir / "U.DAT", head + "5 100 50\r\n6 200 60\r\n7 400 70\r\n8 800 80\r\n");
        kvtest::writeFile(dir / "A.DAT", head + "5 50 50\r\n6 50 60\r\n7 100 70\r\n8 400 80\r\n");
    }
    static std::string read() { return "FLaA.DAT{enter}nU.DAT{enter}PC" + typed("1") + "{esc}"; }
};

TEST_F(SmallPair, GrabarWritesTheDataOfEveryGraphKind) {
    const std::string script = read() + "CC" + "FG" + typed("T.DAT") + "Ca" + "FG" +
                               typed("MU.DAT") + "CLx{esc}" + "FG" + typed("LN.DAT") + "CD2" +
                               "FG" + typed("D.DAT");
    auto run = kvtest::runScript(dir, script);
    EXPECT_EQ(run->st->params.constantF, 1);
    EXPECT_EQ(kvtest::readFile(dir / "T.DAT"),
              " 50   .5 \r\n 60   .25 \r\n 70   .25 \r\n 80   .5 \r\n");
    EXPECT_EQ(kvtest::readFile(dir / "MU.DAT"),
              " 50   138.6294 \r\n 60   277.2589 \r\n 70   277.2589 \r\n 80   138.6294 \r\n");
    EXPECT_EQ(kvtest::readFile(dir / "LN.DAT"),
              " 3.912023   4.931805 \r\n 4.094345   5.624952 \r\n 4.248495   5.624952 \r\n"
              " 4.382027   4.931805 \r\n");
    EXPECT_EQ(kvtest::readFile(dir / "D.DAT"),
              " 50   5  -2.5 \r\n 60   6   2.5 \r\n 70   7   17.5 \r\n 80   8   42.5 \r\n");
    EXPECT_EQ(run->st->graphState, core::GRAPH_DERIVATIVE);
    EXPECT_EQ(run->st->curves.derivative.from, 2);
    EXPECT_EQ(run->st->lastOutputName, "D.DAT");
}

TEST_F(SmallPair, EachCommandDrawsItsGraphAndClosesTheMenu) {
    struct Case {
        const char* keys;
        std::int16_t graph;
        const char* title;
    };
    const Case cases[] = {
        {"CC", core::GRAPH_TRANSMISSION, "Curva de transmisión - A.DAT"},
        {"CCCa", core::GRAPH_ATTEN_COEF, "Coeficiente de atenuación lineal - A.DAT"},
        {"CCCaCLx{esc}", core::GRAPH_LAMBDA_LAW, "Ley lambda cubo - A.DAT"},
        {"CD1", core::GRAPH_DERIVATIVE, "Derivada - U.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto run = kvtest::runScript(dir, read() + c.keys + kvtest::textShot(dir / "after"));
        EXPECT_EQ(run->st->graphState, c.graph);
        EXPECT_TRUE(contains(kvtest::fileRow(dir / "after", 5), c.title))
            << kvtest::fileRow(dir / "after", 5);
        // Back on the menu bar: the Calcular menu is closed.
        EXPECT_FALSE(contains(kvtest::fileRow(dir / "after", 3), "Curva transmisión"));
        EXPECT_EQ(run->st->errorPolicy, core::ErrorPolicy::Reporting);
    }
}

TEST_F(SmallPair, ThicknessZeroShowsOneMessageForTheWholeCurve) {
    // Four points divide by zero: one message, then the menu bar again.
    const std::string script = read() + "PG" + typed("0") + "{esc}" + "CCCa" +
                               kvtest::textShot(dir / "msg") + "x" +
                               kvtest::textShot(dir / "after");
    auto run = kvtest::runScript(dir, script);
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "msg", 15), "División por cero"));
    EXPECT_FALSE(contains(kvtest::fileRow(dir / "after", 15), "División por cero"));
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(core::hasValue(run->st->curves.attenCoef.y[i])) << i;
    // Grabar then writes no line: every point lacks a value.
    auto saved = kvtest::runScript(dir, script + "FG" + typed("VACIO.DAT"));
    EXPECT_EQ(kvtest::readFile(dir / "VACIO.DAT"), "");
}

// --- the demo spectra -------------------------------------------------------------

// The demo state after the transmission curve and the attenuation
// coefficient, to place the selections.
struct DemoCurve {
    std::vector<float> lambda, T;
};
DemoCurve demoCurve() {
    auto run = kvtest::runScript(kvtest::demoDir(), kReadDemo + "CCCa");
    DemoCurve c;
    for (int i = 1; i <= run->st->curves.transmission.count; ++i) {
        c.lambda.push_back(run->st->curves.transmission.x[i]);
        c.T.push_back(run->st->curves.transmission.y[i]);
    }
    return c;
}

// The number after `label` in a screen row.
double numberAfter(const std::string& row, const std::string& label) {
    const std::size_t at = row.find(label);
    if (at == std::string::npos) return NAN;
    return std::atof(row.c_str() + at + label.size());
}

class Demo : public kvtest::TempDirTest {
  protected:
    Demo() : kvtest::TempDirTest("demo") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        if (!fs::exists(kvtest::demoDir() / "MO_ZR.DAT")) GTEST_SKIP() << "no demo folder";
        fs::copy(kvtest::demoDir(), dir, fs::copy_options::recursive);
    }
    std::string box() const { return kvtest::textShot(dir / "box"); }
    std::string boxRow(int r) const { return kvtest::fileRow(dir / "box", r); }
};

TEST_F(Demo, AttenuationCoefficientAtKAlphaMatchesTheFoil) {
    // mu/rho of Zr at 71.07 pm is 15.65 cm2/g, rho 6.506 g/cm3: 101.8 1/cm.
    auto run = kvtest::runScript(dir, kReadDemo + "CCCa");
    const core::ProgramState& st = *run->st;
    ASSERT_EQ(st.graphState, core::GRAPH_ATTEN_COEF);
    int nearest = 1;
    for (int i = 1; i <= st.curves.transmission.count; ++i) {
        if (std::fabs(st.curves.transmission.x[i] - 71.07f) <
            std::fabs(st.curves.transmission.x[nearest] - 71.07f))
            nearest = i;
    }
    EXPECT_NEAR(st.curves.transmission.x[nearest], 71.07, 1.0);
    EXPECT_NEAR(st.curves.attenCoef.y[nearest], 101.8, 10.18);
}

TEST_F(Demo, LambdaCubeExponentBetween40And60pm) {
    const DemoCurve c = demoCurve();
    // Work list = the whole curve (the fitted window holds it all).
    int first = 0, last = 0;
    for (std::size_t i = 0; i < c.lambda.size(); ++i) {
        if (c.lambda[i] >= 40 && first == 0) first = static_cast<int>(i) + 1;
        if (c.lambda[i] <= 60) last = static_cast<int>(i) + 1;
    }
    const int n = static_cast<int>(c.lambda.size());
    const std::string keys = kReadDemo + "CCCaCLx" + repeat("{right}", first - 1) +
                             repeat("{ctrl-left}", n - last) + "{enter}" + box() + "y";
    auto run = kvtest::runScript(dir, keys);
    EXPECT_TRUE(contains(boxRow(7), " S : 2.48 ")) << boxRow(7);
    EXPECT_TRUE(contains(boxRow(8), " Ck: 1.58E-2 ")) << boxRow(8);
    // The generator's law is mu ~ lambda^2.7.
    const double S = numberAfter(boxRow(7), " S : ");
    EXPECT_GE(S, 2.3);
    EXPECT_LE(S, 3.0);
    EXPECT_EQ(run->st->lambdaLawDone, 1);
}

TEST_F(Demo, EdgeAtTheSteepestRiseOfTheTransmission) {
    const DemoCurve c = demoCurve();
    int best = -1;
    for (std::size_t i = 0; i + 1 < c.lambda.size(); ++i) {
        if (c.lambda[i] < 60 || c.lambda[i] > 80) continue;
        if (best < 0 || c.T[i + 1] - c.T[i] > c.T[best + 1] - c.T[best]) best = static_cast<int>(i);
    }
    ASSERT_GE(best, 0);
    const int n = static_cast<int>(c.lambda.size());
    // The stretch from curve point best + 1 to best + 2 (1-based).
    const std::string keys = kReadDemo + "CCCBx" + repeat("{right}", best) +
                             repeat("{ctrl-left}", n - best - 2) + "{enter}" + box() + "y";
    auto run = kvtest::runScript(dir, keys);
    EXPECT_TRUE(contains(boxRow(7), " lambda(K): 67.27 (pm)")) << boxRow(7);
    // The Zr K edge is at 68.9 pm.
    EXPECT_NEAR(numberAfter(boxRow(7), " lambda(K): "), 68.9, 2.0);
    EXPECT_EQ(run->st->graphState, core::GRAPH_TRANSMISSION);
}

TEST_F(Demo, IntensityOfTheKAlphaPeak) {
    // The unattenuated spectrum's points 39..48 (66 to 76 pm) of 271.
    const std::string keys = kReadDemo + "CI1x" + repeat("{right}", 38) +
                             repeat("{ctrl-left}", 271 - 48) + "{enter}" + box() + "y" +
                             kvtest::textShot(dir / "after");
    auto run = kvtest::runScript(dir, keys);
    EXPECT_TRUE(contains(boxRow(7), " Intensidad: 6977.64 (1/s*pm)")) << boxRow(7);
    EXPECT_TRUE(contains(boxRow(5), "MO_SIN.DAT")) << "the chosen spectrum alone";
    EXPECT_FALSE(contains(boxRow(5), "MO_ZR.DAT"));
    EXPECT_EQ(run->st->attenuated.loaded, 1);
    EXPECT_EQ(run->st->unattenuated.loaded, 1);
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "after", 5), "MO_SIN.DAT - MO_ZR.DAT"));
}

TEST_F(Demo, DerivativeSavedWithThreeColumns) {
    auto run = kvtest::runScript(dir, kReadDemo + "CD2" + "FG" + typed("DZR.DAT"));
    EXPECT_EQ(run->st->graphState, core::GRAPH_DERIVATIVE);
    EXPECT_EQ(run->st->curves.derivative.count, 271);
    std::istringstream in(kvtest::readFile(dir / "DZR.DAT"));
    int lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        ASSERT_EQ(line.back(), '\r');
        std::istringstream values(line);
        double lambda = 0, angle = 0, value = 0;
        ASSERT_TRUE(values >> lambda >> angle >> value) << line;
    }
    EXPECT_EQ(lines, 271);
}

// --- real spectra ---------------------------------------------------------------

// The Cu anode pair with and without the Zr absorber, measured in a
// teaching lab; the absorber file holds a rate of 0.
class RealData : public kvtest::TempDirTest {
  protected:
    RealData() : kvtest::TempDirTest("realdata") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        const fs::path real = KV_REAL_DATA_DIR;
        if (!fs::exists(real / "cu-lif-35kv-nofilter.dat")) GTEST_SKIP() << "no " << real;
        fs::copy_file(real / "cu-lif-35kv-nofilter.dat", dir / "CUSIN.DAT");
        fs::copy_file(real / "cu-lif-35kv-zr-absorber.dat", dir / "CUZR.DAT");
    }
};

TEST_F(RealData, EveryCommandRunsOnTheCuPair) {
    const std::string read = "FLaCUZR.DAT{enter}nCUSIN.DAT{enter}";
    const std::string shot = kvtest::textShot(dir / "box");
    const std::string keys = read + "CC" + "FG" + typed("T.DAT") + "Ca" +
                             kvtest::textShot(dir / "zero") + "x" + "FG" + typed("MU.DAT") +
                             "CLx{enter}" + shot + "y" + "FG" + typed("LN.DAT") + "GgGg" +
                             "CBx{enter}" + kvtest::textShot(dir / "edge") + "y" + "CI2x{enter}" +
                             kvtest::textShot(dir / "peak") + "y" + "CD1" + "FG" + typed("D.DAT");
    auto run = kvtest::runScript(dir, keys);
    const core::ProgramState& st = *run->st;
    EXPECT_GT(st.curves.transmission.count, 2);
    // The rate of 0 gives T = 0, whose logarithm fails: one message, and
    // that point has no coefficient (its line is left out of MU.DAT).
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "zero", 15),
                         "Llamada a una función con un parámetro erróneo"));
    int missing = 0;
    for (int i = 1; i <= st.curves.transmission.count; ++i)
        if (!core::hasValue(st.curves.attenCoef.y[i])) ++missing;
    EXPECT_EQ(missing, 1);
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "box", 7), " S : "));
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "edge", 7), " lambda(K): "));
    EXPECT_TRUE(contains(kvtest::fileRow(dir / "peak", 7), " Intensidad: "));
    for (const char* name : {"T.DAT", "MU.DAT", "LN.DAT", "D.DAT"})
        EXPECT_FALSE(kvtest::readFile(dir / name).empty()) << name;
    EXPECT_EQ(st.graphState, core::GRAPH_DERIVATIVE);
    EXPECT_EQ(st.curves.derivative.count, st.unattenuated.count);
}

}  // namespace

namespace {

std::vector<std::uint8_t> frameOf(const kvtest::Run& run) {
    return kvtest::frameBytes(*run.screen);
}

// An end moved out and back leaves the screen a selection of the same stretch
// made in one go leaves: no trace of the curve colour in the grey part.
TEST(Selection, AnEndMovedBackLeavesTheScreenOfTheSameStretchMadeInOneGo) {
    struct Case {
        const char* what;
        std::string start;
    };
    const Case cases[] = {
        {"edge, transmission graph", kReadDemo + "CCCBx"},
        {"lambda-cube law, ln-ln graph", kReadDemo + "CCCaCLx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The script ends during the selection: the screen is what it shows.
        auto direct = kvtest::runScript(
            kvtest::demoDir(), c.start + repeat("{right}", 12) + repeat("{ctrl-left}", 40));
        auto roundabout = kvtest::runScript(
            kvtest::demoDir(), c.start + repeat("{right}", 50) + repeat("{left}", 38) +
                                   repeat("{ctrl-left}", 90) + repeat("{ctrl-right}", 50));
        const std::vector<std::uint8_t> a = frameOf(*direct), b = frameOf(*roundabout);
        int differing = 0;
        for (std::size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0);
        // Right of the last end's marker, in the plot area, the grey part
        // holds nothing of the curve colour (the colour the end is drawn in).
        const core::ProgramState& st = *direct->st;
        const core::WindowLimits& w = st.limits;
        const core::PlotFrame& f = st.plotFrame;
        const int end = st.workCount - 40;
        auto px = [&](double x) {
            return static_cast<int>(
                std::lround(f.left + (x - w.xMin) / (w.xMax - w.xMin) * (f.right - f.left)));
        };
        auto py = [&](double y) {
            return static_cast<int>(
                std::lround(f.bottom - (y - w.yMin) / (w.yMax - w.yMin) * (f.bottom - f.top)));
        };
        // The work list of the selection: the points of the curve shown
        // that have a value and lie inside the limits.
        core::GraphView view;
        core::describe(st, *core::findKind(st, st.graphState), view);
        const core::SeriesView& shown = view.series[0];
        std::vector<float> workX, workY;
        for (int i = 1; i <= shown.n; ++i) {
            const float x = (*shown.x)[static_cast<std::size_t>(i)];
            const float y = (*shown.y)[static_cast<std::size_t>(i)];
            if (w.xMin <= x && x <= w.xMax && w.yMin <= y && y <= w.yMax) {
                workX.push_back(x);
                workY.push_back(y);
            }
        }
        ASSERT_EQ(static_cast<int>(workX.size()), st.workCount);
        const auto k = static_cast<std::size_t>(end - 1);
        const int curve = direct->pixel(px(workX[k]), py(workY[k]));
        int stray = 0;
        for (int y = f.top + 1; y < f.bottom; ++y)
            for (int x = px(workX[k]) + 4; x < f.right; ++x) stray += direct->pixel(x, y) == curve;
        EXPECT_EQ(stray, 0) << "curve colour " << curve;
    }
}

}  // namespace
