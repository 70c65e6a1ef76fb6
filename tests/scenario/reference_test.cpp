// Measured values set beside the tables, as a user meets them: the absorber
// and its tabulated curve on the demo pair, the tabulated edge in the edge
// box, Espesor, Calibrar on the shared 30 kV file and on the Si(111) file.
//
// Expected values come from outside the program: the Zr density, mu/rho and
// K edge from NIST FFAST (real-data/README.md), the demo foil's thickness
// from demo/README.txt, the Mo lines from Bearden, and the angle offset and
// zero error of the real files from tools/calibration_expect.py.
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

const fs::path kRealXry = fs::path(KV_REAL_DATA_DIR) / "xry";

// The demo pair read (Leer closes after both), then the transmission.
const std::string kDemoPair = "F{enter}aMO_ZR.DAT{enter}nMO_SIN.DAT{enter}";
const std::string kTransmission = "CC";

// The journal's lines of one quantity: value, sigma and note.
struct JournalValue {
    double value = NAN, sigma = NAN;
    std::string note;
};
std::vector<JournalValue> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<JournalValue> found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    std::string line;
    while (std::getline(in, line)) {
        // time,quantity,value,sigma,unit,...,note; the notes written here
        // hold no quotes, so a split at commas will do up to the unit.
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int k = 0; k < 5; ++k) {
            const std::size_t comma = line.find(',', start);
            f.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        if (f[1] != quantity) continue;
        JournalValue v;
        v.value = std::stod(f[2]);
        v.sigma = f[3].empty() ? NAN : std::stod(f[3]);
        v.note = line;
        found.push_back(v);
    }
    return found;
}

class Reference : public kvtest::TempDirTest {
  protected:
    Reference() : kvtest::TempDirTest("reference") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        // The demo drive, so that the journal lands in the test's folder.
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string row(const std::string& name, int r) const { return kvtest::fileRow(dir / name, r); }
    bool screenHas(const std::string& name, const std::string& text) const {
        for (int r = 1; r <= 30; ++r)
            if (contains(row(name, r), text)) return true;
        return false;
    }
    // The keys that choose the points of the transmission curve from `lo`
    // to `hi` pm in a selection over the whole curve, from the curve the
    // keys `before` compute.
    std::string stretch(const std::string& before, double lo, double hi) {
        auto run = kvtest::runScript(dir, before);
        const core::Curve& t = run->st->curves.transmission;
        std::vector<float> x;
        for (int i = 1; i <= t.count; ++i)
            if (core::hasValue(t.y[i])) x.push_back(t.x[i]);
        int a = 0, b = 0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            if (a == 0 && x[k] >= lo) a = static_cast<int>(k) + 1;
            if (x[k] <= hi) b = static_cast<int>(k) + 1;
        }
        EXPECT_GT(a, 0);
        return "{enter}" + repeat("{right}", a - 1) +
               repeat("{ctrl-left}", static_cast<int>(x.size()) - b) + "{enter}";
    }
    void copyXry(const char* real, const char* as) {
        fs::copy_file(kRealXry / real, dir / as, fs::copy_options::overwrite_existing);
    }
    // Pixels of the colour inside the plot area.
    static int pixelsOf(const kvtest::Run& run, int colour) {
        int n = 0;
        for (int y = 86; y < 395; ++y)
            for (int x = 121; x < 580; ++x) n += run.pixel(x, y) == colour;
        return n;
    }
};

TEST_F(Reference, ZirconiumOnTheDemoPairShowsItsTabulatedCurveUnderTheMeasuredOne) {
    const std::string mu = kDemoPair + kTransmission + "Ca";
    auto without = kvtest::runScript(dir, mu);
    auto with = kvtest::runScript(dir, "PrZr{enter}S" + mu);
    const core::ProgramState& st = *with->st;
    EXPECT_EQ(st.reference.absorber, "Zr");
    EXPECT_NEAR(st.reference.density, 6.506, 0.01);  // the element's density
    ASSERT_EQ(st.graphState, core::GRAPH_ATTEN_COEF);
    const core::Curve& table = st.curves.attenCoefTable;
    ASSERT_EQ(table.count, st.curves.attenCoef.count);
    // At the point nearest Mo K alpha: rho mu/rho = 6.506 * 15.65 1/cm.
    int nearest = 1;
    for (int i = 1; i <= table.count; ++i)
        if (std::fabs(table.x[i] - 71.07f) < std::fabs(table.x[nearest] - 71.07f)) nearest = i;
    ASSERT_NEAR(table.x[nearest], 71.07, 1.0);
    EXPECT_NEAR(table.y[nearest] / (6.506 * 15.65), 1, 0.04);
    // Drawn in its own colour; the limits stay those of the measured points.
    EXPECT_EQ(pixelsOf(*without, 3), 0);
    EXPECT_GT(pixelsOf(*with, 3), 200);
    EXPECT_EQ(st.limits.yMax, without->st->limits.yMax);
    EXPECT_EQ(st.limits.yMin, without->st->limits.yMin);

    // Set after the graph is drawn, the curve appears on the same limits;
    // cleared, it goes.
    auto later = kvtest::runScript(dir, mu + "PrZr{enter}S" + shot("set") + "Pr" + typed("") + "S");
    EXPECT_EQ(later->st->reference.absorber, "");
    EXPECT_EQ(later->st->curves.attenCoefTable.count, 0);
    EXPECT_EQ(pixelsOf(*later, 3), 0);
    EXPECT_EQ(later->st->limits.yMax, without->st->limits.yMax);
}

TEST_F(Reference, WhatTheTablesDoNotKnowIsRefusedAndTheOldValueStays) {
    auto run = kvtest::runScript(dir, "PrZr{enter}r" + typed("Xq") + shot("formula") + " {esc}" +
                                          "o" + typed("Qq") + shot("anode") + " {esc}" + "r" +
                                          typed("NaCl") + shot("compound") + " " + "S");
    const core::ReferenceParams& r = run->st->reference;
    EXPECT_TRUE(screenHas("formula", "No hay ningún elemento")) << row("formula", 15);
    EXPECT_TRUE(screenHas("anode", "No es el símbolo de un elemento")) << row("anode", 15);
    EXPECT_EQ(r.anode, "Mo");
    // A compound brings no density: it is asked for, and Espesor waits for it.
    EXPECT_EQ(r.absorber, "NaCl");
    EXPECT_FALSE(core::hasValue(r.density));
    EXPECT_TRUE(screenHas("compound", "introducir su densidad")) << row("compound", 15);
    auto refused = kvtest::runScript(dir, "PrZr{enter}r" + typed("Xq") + " {esc}S" + kDemoPair +
                                              kTransmission + "Pr" + typed("NaCl") + " S" + "CE" +
                                              shot("espesor") + " {esc}");
    EXPECT_TRUE(screenHas("espesor", "No se ha dado la densidad del absorbente"));
    auto dense = kvtest::runScript(dir, "PrNaCl{enter} i" + typed("2.165") + "S");
    EXPECT_FLOAT_EQ(dense->st->reference.density, 2.165f);
    EXPECT_GT(refused->bells(), 0);  // the refusals ring
}

TEST_F(Reference, TheEdgeBoxSetsTheTabulatedEdgeBesideTheMeasuredOne) {
    const std::string before = "PrZr{enter}S" + kDemoPair + kTransmission;
    const std::string keys = stretch(before, 58, 80);
    kvtest::runScript(dir, before + "CB" + keys + shot("edge"));
    EXPECT_TRUE(screenHas("edge", "K Zr tablas: 68.89 pm, medido - tablas: ")) << row("edge", 10);
    const std::vector<JournalValue> k = journal(dir, "lambda_K_table");
    ASSERT_EQ(k.size(), 1u);
    EXPECT_NEAR(k[0].value, 68.89, 0.01);
    // Without an absorber the box names the nearest K edges.
    fs::remove(dir / "KELVANO.CSV");
    kvtest::runScript(dir, kDemoPair + kTransmission + "CB" + keys + shot("near"));
    EXPECT_TRUE(screenHas("near", "Zr (68.89 pm), Nb (65.3")) << row("near", 12);
}

TEST_F(Reference, EspesorRecoversTheDemoFoil) {
    // Between 40 and 60 pm: above the short-wavelength limit, below the K
    // beta line and the Zr edge. The foil is 0.05 mm thick.
    const std::string before = "PrZr{enter}S" + kDemoPair + kTransmission;
    auto run = kvtest::runScript(dir, before + "CE" + stretch(before, 40, 60) + shot("box"));
    const std::vector<JournalValue> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0].value, 50, 1.5);
    EXPECT_GT(d[0].sigma, 0);
    EXPECT_TRUE(screenHas("box", " d: ")) << row("box", 8);
    EXPECT_TRUE(screenHas("box", " µm"));
}

TEST_F(Reference, CalibrarOnThe30kVFileSetsTheZeroErrorAndTheTransmissionMoves) {
    if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
    copyXry("mo-nacl-30kv-cu-filter-2series.xry", "CU30.XRY");
    const std::string pair = "F{enter}aCU30.XRY{enter}2nCU30.XRY{enter}{enter}";
    auto before = kvtest::runScript(dir, pair + kTransmission);
    // Calibrar, a key after the box, S to the question; then the
    // transmission again.
    auto after = kvtest::runScript(dir, pair + kTransmission + "Cr" + shot("box") + " " +
                                            shot("question") + "S" + shot("then") + kTransmission);
    // tools/calibration_expect.py CU30.XRY:1 564 Mo 10: +0.8598 +- 0.0022
    // degrees, +8.388 +- 0.021 pm (with Bearden's lines; the program's
    // tables put K alpha 0.006 pm higher, which moves both by a third of a
    // sigma).
    const std::vector<JournalValue> offset = journal(dir, "angle_offset");
    const std::vector<JournalValue> zero = journal(dir, "zero_error_fit");
    ASSERT_EQ(offset.size(), 1u);
    ASSERT_EQ(zero.size(), 1u);
    EXPECT_NEAR(offset[0].value, 0.8598, 0.002);
    EXPECT_NEAR(zero[0].value, 8.388, 0.02);
    EXPECT_NEAR(zero[0].sigma, 0.021, 0.003);
    EXPECT_EQ(journal(dir, "line_lambda").size(), 2u);  // K alpha and K beta in first order
    EXPECT_TRUE(screenHas("box", "Error de cero: +8.3")) << row("box", 12);
    EXPECT_TRUE(screenHas("question", "como error de cero? (S/N)")) << row("question", 15);
    // E is set; the transmission on screen gave way to the spectra, and the
    // new one lies E lower.
    const core::ProgramState& st = *after->st;
    EXPECT_NEAR(st.params.zeroError, 8.388, 0.02);
    EXPECT_TRUE(screenHas("then", "CU30.XRY:1 - CU30.XRY:2")) << row("then", 5);
    const core::Curve &t0 = before->st->curves.transmission, &t1 = st.curves.transmission;
    ASSERT_EQ(t1.count, t0.count);
    for (int i = 1; i <= t0.count; i += 10)
        EXPECT_NEAR(t1.x[i], t0.x[i] - st.params.zeroError, 1e-3) << i;
}

TEST_F(Reference, CalibrarWithTheSiliconCrystalFindsMoKAlpha) {
    if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
    copyXry("mo-si111-35kv-oldformat.xry", "SI.XRY");
    // Cristal: NaCl, LiF(200), Si(111), ... ; the file stores no 2d.
    auto run = kvtest::runScript(
        dir, "Pl{down}{down}{enter}SF{enter}nSI.XRY{enter}{esc}Cr" + shot("box") + " N");
    EXPECT_EQ(run->st->reference.crystal, "Si(111)");
    EXPECT_NEAR(run->st->unattenuated.twoD, 627.1, 0.1);  // 2 * 543.10 pm / sqrt(3)
    EXPECT_EQ(run->st->params.zeroError, 0);              // N: E stays
    // tools/calibration_expect.py: K alpha in orders 1, 3 and 4, no K beta.
    const std::vector<JournalValue> lines = journal(dir, "line_lambda");
    ASSERT_EQ(lines.size(), 3u);
    for (const JournalValue& l : lines) EXPECT_NEAR(l.value, 70.93, 0.3) << l.note;
    EXPECT_TRUE(contains(lines[0].note, "order 1 Ka"));
    EXPECT_TRUE(contains(lines[2].note, "order 4 Ka"));
}

TEST_F(Reference, TheLambdaCubeBoxAddsTheExponentOfTheTables) {
    // Between 40 and 60 pm; for Zr the tables' log-log slope lies between
    // 2.6 and 2.8 (real-data/README.md).
    const std::string before = "PrZr{enter}S" + kDemoPair + kTransmission;
    kvtest::runScript(dir, before + "CaCL" + stretch(before, 40, 60) + shot("box"));
    EXPECT_TRUE(screenHas("box", " S tablas (Zr) = 2.")) << row("box", 14);
    const std::vector<JournalValue> n = journal(dir, "exponent_table");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_GT(n[0].value, 2.6);
    EXPECT_LT(n[0].value, 2.8);
}

TEST_F(Reference, AStretchPastTwiceTheShortestWavelengthIsWarnedOf) {
    if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
    copyXry("mo-nacl-30kv-cu-filter-2series.xry", "CU30.XRY");
    // 30 kV: lambda min = 1239.84 / 30 = 41.33 pm, twice that 82.66 pm.
    const std::string before =
        "PrCu{enter}SF{enter}aCU30.XRY{enter}2nCU30.XRY{enter}{enter}" + kTransmission;
    kvtest::runScript(dir, before + "CE" + stretch(before, 45, 80) + shot("inside") + " CE" +
                               stretch(before, 45, 90) + shot("past") + " CB" +
                               stretch(before, 60, 90) + shot("edge"));
    const std::string warning = "Aviso: pasa de 2·lambda min = 82.7 pm";
    EXPECT_FALSE(screenHas("inside", warning));
    EXPECT_TRUE(screenHas("past", warning)) << row("past", 11);
    EXPECT_TRUE(screenHas("edge", warning)) << row("edge", 12);
    EXPECT_EQ(journal(dir, "thickness").size(), 2u);
}

// The walk-through key scripts of docs/walkthrough as a user runs them, with
// their snapshots written into the test's folder.
TEST_F(Reference, WalkthroughKeyScripts) {
    if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
    copyXry("mo-nacl-30kv-cu-filter-2series.xry", "CUFILT.XRY");
    copyXry("mo-si111-35kv-oldformat.xry", "SI111.XRY");
    auto script = [this](const char* name) {
        std::string keys =
            kvtest::readFile(fs::path(KV_SOURCE_DIR) / "docs" / "walkthrough" / name);
        for (const char* file : {"edge.txt", "thickness.txt", "mu.png", "before.png", "after.png",
                                 "calibrate.txt", "si111.txt"}) {
            const std::string from = std::string(" ") + file + "}";
            for (std::size_t at; (at = keys.find(from)) != std::string::npos;)
                keys.replace(at, from.size(), " " + (dir / file).string() + "}");
        }
        return keys;
    };

    const auto demo = kvtest::runScript(dir, script("reference-demo.keys"));
    EXPECT_TRUE(screenHas("edge.txt", "K Zr tablas: 68.89 pm")) << row("edge.txt", 11);
    EXPECT_TRUE(screenHas("thickness.txt", " d: 4") || screenHas("thickness.txt", " d: 5"))
        << row("thickness.txt", 8);
    const std::vector<JournalValue> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NEAR(d[0].value, 50, 1.5);  // the demo foil
    EXPECT_TRUE(fs::exists(dir / "mu.png"));
    EXPECT_EQ(demo->st->graphState, core::GRAPH_ATTEN_COEF);
    EXPECT_GT(demo->st->curves.attenCoefTable.count, 0);
    EXPECT_GT(pixelsOf(*demo, 3), 200);

    const auto cal = kvtest::runScript(dir, script("calibrate-30kv.keys"));
    EXPECT_TRUE(screenHas("calibrate.txt", "Error de cero: +8.3")) << row("calibrate.txt", 12);
    EXPECT_TRUE(screenHas("calibrate.txt", " ± 0.02 pm")) << row("calibrate.txt", 12);
    EXPECT_NEAR(cal->st->params.zeroError, 8.388, 0.02);
    EXPECT_EQ(cal->st->graphState, core::GRAPH_TRANSMISSION);
    EXPECT_NE(kvtest::readFile(dir / "before.png"), kvtest::readFile(dir / "after.png"));

    const auto si = kvtest::runScript(dir, script("si111.keys"));
    EXPECT_EQ(si->st->reference.crystal, "Si(111)");
    std::vector<JournalValue> lines = journal(dir, "line_lambda");
    // The last three are the Si(111) file's (the 30 kV scan wrote two).
    ASSERT_EQ(lines.size(), 5u);
    for (std::size_t k = 2; k < 5; ++k) EXPECT_NEAR(lines[k].value, 70.93, 0.3) << lines[k].note;
    EXPECT_TRUE(screenHas("si111.txt", "4  K alfa")) << row("si111.txt", 11);
}

}  // namespace
