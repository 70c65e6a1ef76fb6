// Tiempo muerto as a user meets it on the 30 kV Cu-filter measurement file,
// its refusals, and Espesor with the F it offers.
//
// Expected: tools/dead_time_expect.py CU30.XRY:2 CU30.XRY:1 Cu 10 8.34 gives
// tau = 121.1494 us, sigma 21.7578 us formal and chi2/ndf 4.1950, so
// 44.5636 us scaled, on 17 points (8 at K alpha, 9 at K beta), F =
// 1.00012116; with that F Espesor over 44 to 62 pm gives about 65 um (the
// lead's figure, independently worked out).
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
using kvtest::repeat;
using kvtest::typed;

const fs::path kXry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";

struct JournalLine {
    double value = NAN, sigma = NAN;
    std::string line;
};
std::vector<JournalLine> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<JournalLine> found;
    if (!fs::exists(dir / "KELVANO.CSV")) return found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int k = 0; k < 4; ++k) {
            const std::size_t comma = line.find(',', start);
            f.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        if (f[1] == quantity)
            found.push_back({std::stod(f[2]), f[3].empty() ? NAN : std::stod(f[3]), line});
    }
    return found;
}

class DeadTimeCommand : public kvtest::TempDirTest {
  protected:
    DeadTimeCommand() : kvtest::TempDirTest("deadtime") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        if (!fs::exists(kXry)) GTEST_SKIP() << "no " << kXry;
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        fs::copy_file(kXry, dir / "CU30.XRY");
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string screen(const std::string& name) const { return kvtest::readFile(dir / name); }
    bool screenHas(const std::string& name, const std::string& text) const {
        return contains(screen(name), text);
    }
};

const std::string kPair = "F{enter}aCU30.XRY{enter}2nCU30.XRY{enter}{enter}";
const std::string kSetUp = "PrCu{enter}E" + typed("8.34") + "S" + kPair + "CC";

TEST_F(DeadTimeCommand, MeasuresTauAtTheLinesAndOffersF) {
    auto no = kvtest::runScript(dir, kSetUp + "CT" + shot("box") + "N");
    const std::vector<JournalLine> tau = journal(dir, "dead_time");
    ASSERT_EQ(tau.size(), 1u);
    EXPECT_NEAR(tau[0].value, 121.1494, 0.01);
    EXPECT_NEAR(tau[0].sigma, 44.5636, 0.01);
    EXPECT_TRUE(contains(tau[0].line, "order 1 Ka (8 points), order 1 Kb (9 points)"));
    EXPECT_TRUE(contains(tau[0].line, "sigma scaled by sqrt(chi2/ndf)"));
    EXPECT_TRUE(screenHas("box", " tau = 121 ± 45 µs (no paralizable)")) << screen("box");
    EXPECT_TRUE(screenHas("box", " chi²/ndf = 4.20: sigma por 2.05"));
    EXPECT_TRUE(screenHas("box", " Líneas: 1 K alfa, 1 K beta; 17 puntos"));
    EXPECT_TRUE(screenHas("box", " F = e^tau = 1.0001211"));
    EXPECT_TRUE(screenHas("box", " ¿Tomar F = 1.0001211 ? (S/N)"));
    // N: F stays; S: F is the single nearest e^tau, and the transmission it
    // was computed with goes.
    EXPECT_EQ(no->st->params.constantF, 1.00068f);
    EXPECT_EQ(no->st->transmissionDone, 1);
    auto yes = kvtest::runScript(dir, kSetUp + "CTS");
    EXPECT_EQ(yes->st->params.constantF, static_cast<float>(std::exp(121.1494e-6)));
    EXPECT_EQ(yes->st->transmissionDone, 0);
    EXPECT_EQ(yes->st->graphState, core::GRAPH_SPECTRA);

    // Espesor over 44 to 62 pm with that F, on the transmission again.
    fs::remove(dir / "KELVANO.CSV");
    const std::string again = kSetUp + "CTS" + "CC";
    auto curve = kvtest::runScript(dir, again);
    const core::Curve& t = curve->st->curves.transmission;
    int a = 0, b = 0;
    for (int i = 1; i <= t.count; ++i) {
        if (a == 0 && t.x[i] >= 44) a = i;
        if (t.x[i] <= 62) b = i;
    }
    ASSERT_GT(a, 0);
    kvtest::runScript(dir, again + "CE{enter}" + repeat("{right}", a - 1) +
                               repeat("{ctrl-left}", t.count - b) + "{enter}" + shot("espesor"));
    const std::vector<JournalLine> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 1u) << screen("espesor");
    EXPECT_NEAR(d[0].value, 65, 0.5);
    EXPECT_TRUE(contains(d[0].line, ",1.0001211,"));  // the F in force
}

TEST_F(DeadTimeCommand, RefusesWhatItCannotMeasure) {
    const struct {
        const char* what;
        std::string keys, message;
    } cases[] = {
        {"no transmission", "PrCu{enter}S" + kPair, "No se ha calculado la curva de transmisión."},
        {"no absorber", kPair + "CC", "No se ha dado el absorbente (Parámetros, Absorbente)."},
        {"the anode's lines not in the scan", "PrCu{enter}o" + typed("Cu") + "S" + kPair + "CC",
         "No se han encontrado las líneas K del ánodo (Cu) en el espectro no atenuado."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = kvtest::runScript(dir, c.keys + "CT" + shot("refused"));
        EXPECT_TRUE(screenHas("refused", c.message)) << screen("refused");
        EXPECT_EQ(run->st->params.constantF, 1.00068f);
    }
    EXPECT_TRUE(journal(dir, "dead_time").empty());
}

// Zr, the Mo K beta filter, has its K edge (68.89 pm) by K alpha: the
// tabulated mu jumps inside the line's window, and the box says so.
TEST_F(DeadTimeCommand, AnEdgeByALineIsWarnedOf) {
    const fs::path labs = fs::path(KV_REAL_DATA_DIR) / "labs";
    fs::copy_file(labs / "mo-nacl-2to20deg-zr-filter-y3.dat", dir / "ZR.DAT");
    fs::copy_file(labs / "mo-nacl-2to20deg-nofilter-y3.dat", dir / "SIN.DAT");
    kvtest::runScript(dir, "PrZr{enter}SF{enter}aZR.DAT{enter}nSIN.DAT{enter}CCCT" + shot("box"));
    EXPECT_TRUE(screenHas("box", " Aviso: cruza el borde K Zr, 68.89 pm: µ salta."))
        << screen("box");
    const std::vector<JournalLine> tau = journal(dir, "dead_time");
    ASSERT_EQ(tau.size(), 1u);
    EXPECT_TRUE(contains(tau[0].line, "crosses the Zr K edge"));
}

}  // namespace
