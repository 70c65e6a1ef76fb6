// Calcular, Duane-Hunt and Líneas as a user meets them: both on the shared
// 35 kV scan (one series: its limit and no slope; three orders of Mo lines),
// Duane-Hunt on the 9-series file. The expected numbers come from
// tools/experiments_expect.py, which works them out from the formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kRealXry = fs::path(KV_REAL_DATA_DIR) / "xry";

struct JournalValue {
    double value = NAN, sigma = NAN;
    std::string unit, line;
};

// The journal's lines of one quantity (the notes hold no quotes before the
// unit, so a split at commas will do up to it).
std::vector<JournalValue> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<JournalValue> found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int k = 0; k < 5; ++k) {
            const std::size_t comma = line.find(',', start);
            f.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        if (f[1] != quantity) continue;
        found.push_back({std::stod(f[2]), f[3].empty() ? NAN : std::stod(f[3]), f[4], line});
    }
    return found;
}

class Experiments : public kvtest::TempDirTest {
  protected:
    Experiments() : kvtest::TempDirTest("experiments") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        fs::copy_file(kRealXry / "mo-nacl-35kv-1series-from0deg.xry", dir / "NACL35.XRY");
        fs::copy_file(kRealXry / "mo-nacl-22to35kv-9series-duanehunt.xry", dir / "DH9.XRY");
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    bool screenHas(const std::string& name, const std::string& text) const {
        for (int r = 1; r <= 30; ++r)
            if (contains(kvtest::fileRow(dir / name, r), text)) return true;
        return false;
    }
};

// Calcular, Duane-Hunt, a name typed over the one offered.
std::string duaneHunt(const std::string& name) {
    return "CH{del}{del}{del}{del}{del}{del}{del}{del}{del}{del}{del}{del}" + name + "{enter}";
}

TEST_F(Experiments, BothOnTheSharedThirtyFiveKilovoltScan) {
    // Duane-Hunt with nothing loaded, then the same file as the unattenuated
    // spectrum and Líneas on it (N: the wavelengths with the offset).
    auto run =
        kvtest::runScript(dir, duaneHunt("NACL35.XRY") + shot("limit") + " " +
                                   "F{enter}nNACL35.XRY{enter}{esc}CnN" + shot("lines") + " ");
    const core::ProgramState& st = *run->st;
    // tools/experiments_expect.py duane-hunt: 33.550 +- 0.055 pm; one series
    // gives no slope.
    const auto limit = journal(dir, "lambda_min");
    ASSERT_EQ(limit.size(), 1u);
    EXPECT_NEAR(limit[0].value, 33.550, 0.001);
    EXPECT_NEAR(limit[0].sigma, 0.055, 0.001);
    EXPECT_TRUE(contains(limit[0].line, "series 1 of 1, 35 kV")) << limit[0].line;
    EXPECT_TRUE(journal(dir, "h").empty());
    EXPECT_TRUE(screenHas("limit", "hacen falta dos series"));
    EXPECT_EQ(st.curves.duaneHunt.count, 1);
    EXPECT_EQ(st.curves.duaneHuntLine.count, 0);

    // tools/experiments_expect.py lines: orders 1 to 3 of K beta and K alpha.
    const auto lines = journal(dir, "line_lambda");
    ASSERT_EQ(lines.size(), 6u);
    const char* notes[] = {"order 1 Kb", "order 1 Ka", "order 2 Kb",
                           "order 2 Ka", "order 3 Kb", "order 3 Ka"};
    for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(contains(lines[i].line, notes[i])) << i;
    const auto fitted = journal(dir, "line_lambda_fit");
    ASSERT_EQ(fitted.size(), 2u);
    EXPECT_NEAR(fitted[0].value, 70.8902, 0.001);  // Ka
    EXPECT_NEAR(fitted[0].sigma, 0.0295, 0.001);
    EXPECT_NEAR(fitted[1].value, 63.0265, 0.001);  // Kb
    EXPECT_NEAR(fitted[1].sigma, 0.0406, 0.001);
    const auto offset = journal(dir, "angle_offset");
    ASSERT_EQ(offset.size(), 1u);
    EXPECT_NEAR(offset[0].value, -0.1050, 0.0002);
    EXPECT_EQ(offset[0].unit, "deg");
    EXPECT_TRUE(screenHas("lines", "Desplazamiento: -0.1050 ± 0.0047"));
    // Duane-Hunt left the spectra alone; Líneas read the one loaded.
    EXPECT_EQ(st.attenuated.loaded, 0);
    EXPECT_EQ(st.unattenuated.fileName, "NACL35.XRY");
}

TEST_F(Experiments, TwoDOfTheScanFromTheTabulatedLines) {
    kvtest::runScript(dir, "F{enter}nNACL35.XRY{enter}{esc}CnS ");
    // tools/experiments_expect.py lines ... --fit-2d: 565.5420 +- 0.2483 pm.
    const auto twoD = journal(dir, "two_d");
    ASSERT_EQ(twoD.size(), 1u);
    EXPECT_NEAR(twoD[0].value, 565.5420, 0.002);
    EXPECT_NEAR(twoD[0].sigma, 0.2483, 0.002);
    EXPECT_TRUE(journal(dir, "line_lambda_fit").empty());
}

TEST_F(Experiments, NineSeriesGivePlanckOnTheirOwnGraph) {
    auto run = kvtest::runScript(dir, duaneHunt("DH9.XRY") + shot("box") + " " + shot("graph"));
    const core::ProgramState& st = *run->st;
    // tools/experiments_expect.py duane-hunt: h 6.6369 +- 0.0267 E-34 J s,
    // l0 -1.702 +- 0.187 pm, from 7 of the 9 series.
    const auto h = journal(dir, "h");
    ASSERT_EQ(h.size(), 1u);
    EXPECT_NEAR(h[0].value, 6.6369e-34, 0.0001e-34);
    EXPECT_NEAR(h[0].sigma, 0.0267e-34, 0.0001e-34);
    EXPECT_EQ(h[0].unit, "J s");
    const auto l0 = journal(dir, "lambda_min_intercept");
    ASSERT_EQ(l0.size(), 1u);
    EXPECT_NEAR(l0[0].value, -1.702, 0.001);
    EXPECT_NEAR(l0[0].sigma, 0.187, 0.001);
    EXPECT_EQ(journal(dir, "lambda_min").size(), 7u);
    EXPECT_TRUE(screenHas("box", "h = (6.637 ± 0.027) E-34 J s"));
    EXPECT_TRUE(screenHas("box", "(sin fondo antes de la subida)"));
    EXPECT_TRUE(screenHas("box", "(menos de 3 puntos en el flanco)"));
    EXPECT_TRUE(screenHas("graph", "Duane-Hunt - DH9.XRY"));
    EXPECT_EQ(st.graphState, core::GRAPH_DUANE_HUNT);
    ASSERT_EQ(st.curves.duaneHunt.count, 7);
    EXPECT_EQ(st.curves.duaneHuntLine.count, 2);
    // 1/U rising: 35 kV first.
    EXPECT_NEAR(st.curves.duaneHunt.x[1], 1 / 35.0, 1e-6);
    EXPECT_NEAR(st.curves.duaneHunt.y[1], 33.629, 0.001);
    EXPECT_EQ(st.unattenuated.loaded, 0);
}

TEST_F(Experiments, DuaneHuntRefusesATextFileAndKeepsTheMenu) {
    auto run = kvtest::runScript(dir, duaneHunt("MO_ZR.DAT") + shot("message") + " {esc}");
    EXPECT_TRUE(screenHas("message", "no es un fichero de medida"));
    EXPECT_EQ(run->st->duaneHuntDone, 0);
    EXPECT_FALSE(fs::exists(dir / "KELVANO.CSV"));
}

}  // namespace
