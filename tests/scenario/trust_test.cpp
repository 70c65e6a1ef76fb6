// Results that cannot be trusted say so, on real files and the demo pair: a
// stretch across the absorber's edge, below lambda min or down to T < 0.1,
// an edge asked for outside the scan, a point without counts in the edge
// fit, and the thickness G nobody entered; and Espesor's offer to take its
// thickness as G.
//
// Expected values come from outside the program: the K edges from NIST
// FFAST (Zr 17.998 keV: 68.89 pm; Cu 8.979 keV: 138.08 pm), lambda min =
// 1239.84 pm / 30 kV = 41.3 pm, the zero error of the 30 kV file from
// tools/calibration_expect.py (+8.34 pm).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/commands.h"
#include "core/state.h"
#include "tests/support/harness.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;
using kvtest::repeat;
using kvtest::typed;

const fs::path kReal = KV_REAL_DATA_DIR;

// The journal's lines of one quantity: value and the whole line.
struct JournalValue {
    double value = NAN;
    std::string line;
};
std::vector<JournalValue> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<JournalValue> found;
    if (!fs::exists(dir / "KELVANO.CSV")) return found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    for (std::string line; std::getline(in, line);) {
        const std::size_t a = line.find(','), b = line.find(',', a + 1);
        const std::size_t c = line.find(',', b + 1);
        if (line.substr(a + 1, b - a - 1) != quantity) continue;
        found.push_back({std::stod(line.substr(b + 1, c - b - 1)), line});
    }
    return found;
}

class Trust : public kvtest::TempDirTest {
  protected:
    Trust() : kvtest::TempDirTest("trust") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
    }
    bool haveReal() const { return fs::is_directory(kReal / "xry"); }
    void copy(const fs::path& from, const char* as) {
        fs::copy_file(from, dir / as, fs::copy_options::overwrite_existing);
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string screen(const std::string& name) const { return kvtest::readFile(dir / name); }
    bool screenHas(const std::string& name, const std::string& text) const {
        return contains(screen(name), text);
    }
    // The keys that choose the transmission points from lo to hi pm, after
    // the keys `before` computed the curve (see reference_test.cpp).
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
};

const std::string kDemoZr = "PrZr{enter}SF{enter}aMO_ZR.DAT{enter}nMO_SIN.DAT{enter}CC";
// The 30 kV Cu-filter file: series 2 through the foil, series 1 without.
const std::string kCu30 = "F{enter}aCU30.XRY{enter}2nCU30.XRY{enter}{enter}CC";

TEST_F(Trust, AStretchAcrossTheAbsorbersEdgeIsWarnedOf) {
    // Ley lambda 3 and Espesor over 50 to 90 pm hold the Zr K edge; 40 to
    // 60 pm does not.
    const std::string law = kDemoZr + "Ca";
    kvtest::runScript(dir, law + "CL" + stretch(kDemoZr, 50, 90) + shot("law") + " CE" +
                               stretch(kDemoZr, 50, 90) + shot("thickness") + " N" + "CaCL" +
                               stretch(kDemoZr, 40, 60) + shot("clear"));
    const std::string warning = " Aviso: cruza el borde K Zr, 68.89 pm: µ salta.";
    EXPECT_TRUE(screenHas("law", warning)) << screen("law");
    EXPECT_TRUE(screenHas("thickness", warning)) << screen("thickness");
    EXPECT_FALSE(screenHas("clear", "Aviso: cruza")) << screen("clear");
    // The journal says it in the notes of the lines it concerns.
    const std::vector<JournalValue> S = journal(dir, "S");
    ASSERT_EQ(S.size(), 2u);
    EXPECT_TRUE(contains(S[0].line, "crosses the Zr K edge of the tables at 68.89 pm"));
    EXPECT_FALSE(contains(S[1].line, "crosses"));
    const std::vector<JournalValue> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(contains(d[0].line, "crosses the Zr K edge"));
}

TEST_F(Trust, AStretchBelowLambdaMinOrDownToATenthIsWarnedOf) {
    if (!haveReal()) GTEST_SKIP() << "no " << kReal;
    copy(kReal / "xry" / "mo-nacl-30kv-cu-filter-2series.xry", "CU30.XRY");
    const std::string before = "PrCu{enter}S" + kCu30;
    // 30 to 60 pm starts below lambda min; 60 to 80 pm reaches T < 0.1 (the
    // raw rates give T = 35.5 / 397.2 = 0.089 at 76.5 pm); 44 to 62 pm
    // neither.
    kvtest::runScript(dir, before + "CE" + stretch(before, 30, 60) + shot("low") + " CE" +
                               stretch(before, 60, 80) + shot("dark") + " CE" +
                               stretch(before, 44, 62) + shot("fine"));
    EXPECT_TRUE(screenHas("low", " Aviso: empieza bajo lambda min = 41.3 pm: solo fondo."))
        << screen("low");
    EXPECT_TRUE(screenHas("dark", " Aviso: T baja a 0.0")) << screen("dark");
    EXPECT_TRUE(screenHas("dark", " (< 0.1): poco fiable.")) << screen("dark");
    EXPECT_FALSE(screenHas("fine", "Aviso")) << screen("fine");
    const std::vector<JournalValue> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_TRUE(contains(d[0].line, "starts below lambda min = 41.3 pm"));
    EXPECT_TRUE(contains(d[1].line, "below 0.1"));
    EXPECT_FALSE(contains(d[2].line, "warning"));
}

TEST_F(Trust, AnEdgeOutsideTheScanGivesNoLambdaK) {
    if (!haveReal()) GTEST_SKIP() << "no " << kReal;
    copy(kReal / "xry" / "mo-nacl-30kv-cu-filter-2series.xry", "CU30.XRY");
    // The scan ends at 564 sin(12.5 deg) = 122.07 pm; Cu's K edge lies at
    // 138.08 pm.
    const std::string before = "PrCu{enter}S" + kCu30;
    kvtest::runScript(dir, before + "CB" + stretch(before, 60, 70) + shot("edge"));
    EXPECT_TRUE(screenHas("edge", " K Cu tablas: 138.08 pm, fuera del barrido")) << screen("edge");
    EXPECT_TRUE(screenHas("edge", " Barrido: 24.60 - 122.07 pm; sin lambda(K) medido."));
    EXPECT_FALSE(screenHas("edge", "lambda(K): "));
    EXPECT_FALSE(screenHas("edge", "medido - tablas"));
    EXPECT_TRUE(journal(dir, "lambda_K").empty());
    EXPECT_TRUE(journal(dir, "lambda_K_fit").empty());
    const std::vector<JournalValue> table = journal(dir, "lambda_K_table");
    ASSERT_EQ(table.size(), 1u);
    EXPECT_NEAR(table[0].value, 138.08, 0.01);
    EXPECT_TRUE(contains(table[0].line, "outside the scan from 24.60 to 122.07 pm"));
    // Without an absorber the edge is measured as it always was.
    fs::remove(dir / "KELVANO.CSV");
    kvtest::runScript(dir, kCu30 + "CB" + stretch(kCu30, 60, 70) + shot("plain"));
    EXPECT_TRUE(screenHas("plain", " lambda(K): ")) << screen("plain");
    EXPECT_EQ(journal(dir, "lambda_K").size(), 1u);
}

TEST_F(Trust, APointWithoutCountsIsLeftOutOfTheEdgeFit) {
    if (!haveReal()) GTEST_SKIP() << "no " << kReal;
    copy(kReal / "cu-lif-35kv-nofilter.dat", "CUSIN.DAT");
    copy(kReal / "cu-lif-35kv-zr-absorber.dat", "CUZR.DAT");
    // The same file without its line of 0 counts at 9.40 degrees.
    std::istringstream in(kvtest::readFile(kReal / "cu-lif-35kv-zr-absorber.dat"));
    std::string clean;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("9.40 ", 0) != 0) clean += line + "\n";
    kvtest::writeFile(dir / "CUZR2.DAT", clean);
    // Unweighted (the text files give no counting time), 58 to 80 pm.
    const std::string glitch = "PrZr{enter}SF{enter}aCUZR.DAT{enter}nCUSIN.DAT{enter}CC";
    const std::string cleaned = "PrZr{enter}SF{enter}aCUZR2.DAT{enter}nCUSIN.DAT{enter}CC";
    kvtest::runScript(dir, glitch + "CB" + stretch(glitch, 58, 80) + shot("glitch"));
    kvtest::runScript(dir, cleaned + "CB" + stretch(cleaned, 58, 80) + shot("clean"));
    const std::vector<JournalValue> fit = journal(dir, "lambda_K_fit");
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_NEAR(fit[0].value, fit[1].value, 1e-4);
    EXPECT_TRUE(screenHas("glitch", " Puntos con T <= 0, fuera del ajuste: 1")) << screen("glitch");
    EXPECT_TRUE(contains(fit[0].line, "1 points with T <= 0 left out"));
    EXPECT_FALSE(screenHas("clean", "T <= 0"));
}

TEST_F(Trust, EspesorOffersItsThicknessAsG) {
    if (!haveReal()) GTEST_SKIP() << "no " << kReal;
    copy(kReal / "xry" / "mo-nacl-30kv-cu-filter-2series.xry", "CU30.XRY");
    const std::string before = "PrCu{enter}E" + typed("8.34") + "S" + kCu30;
    const std::string keys = before + "CE" + stretch(before, 44, 62) + shot("question");
    // N leaves G as it is; S takes it, entered by the user, and the
    // coefficient it divided goes.
    auto no = kvtest::runScript(dir, keys + "N");
    auto yes = kvtest::runScript(dir, before + "Ca" + "CE" + stretch(before, 44, 62) + "S");
    const std::vector<JournalValue> d = journal(dir, "thickness");
    ASSERT_EQ(d.size(), 2u);
    const float taken = static_cast<float>(std::round(d[1].value * 10) / 1e5);  // 0.1 µm, in cm
    std::ostringstream G;
    G << taken;
    EXPECT_TRUE(screenHas("question", " ¿Tomar G = " + G.str() + " cm como grosor? (S/N)"))
        << screen("question");
    EXPECT_EQ(no->st->params.absorberThickness, 0.005f);
    EXPECT_FALSE(no->st->params.thicknessEntered);
    EXPECT_EQ(yes->st->params.absorberThickness, taken);
    EXPECT_TRUE(yes->st->params.thicknessEntered);
    EXPECT_EQ(yes->st->attenCoefDone, 0);
    EXPECT_EQ(yes->st->transmissionDone, 1);
    EXPECT_NEAR(d[1].value, 74, 1);  // through the demo counter's F
}

TEST_F(Trust, TheLambdaCubeBoxSaysWhenGIsTheDefault) {
    const std::string law = "CaCL" + stretch(kDemoZr, 40, 60);
    kvtest::runScript(dir, kDemoZr + law + shot("default"));
    kvtest::runScript(dir, "PG" + typed("0.005") + "S" + kDemoZr + law + shot("entered"));
    const std::string row = " G = 0.005 cm por defecto (Parámetros, Grosor).";
    EXPECT_TRUE(screenHas("default", row)) << screen("default");
    EXPECT_FALSE(screenHas("entered", "por defecto")) << screen("entered");
    // In the notes of the lines G divides, not of the slope.
    const std::vector<JournalValue> Ck = journal(dir, "Ck"), S = journal(dir, "S");
    ASSERT_EQ(Ck.size(), 2u);
    EXPECT_TRUE(contains(Ck[0].line, "G = 0.005 cm by default"));
    EXPECT_FALSE(contains(Ck[1].line, "by default"));
    EXPECT_FALSE(contains(S[0].line, "by default"));
    EXPECT_TRUE(contains(journal(dir, "mu_mean")[0].line, "by default"));
}

// The new rows in English, through the catalogue the program ships.
TEST(TrustRows, AreTranslated) {
    toolkit::Texts en;
    ASSERT_TRUE(
        en.loadMo(kvtest::readFile(fs::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo")));
    auto st = std::make_unique<core::ProgramState>();
    st->unattenuated.loaded = 1;
    st->unattenuated.tubeVoltage = 30;
    st->reference.absorber = "Zr";
    const struct {
        std::string row, english;
    } cases[] = {
        {analysis::secondOrderWarning(*st, 60, 90),
         " Warning: beyond 2·lambda min = 82.7 pm: the second order raises T."},
        {analysis::belowLimitWarning(*st, 30, 60)->row,
         " Warning: starts below lambda min = 41.3 pm: background only."},
        {analysis::lowTransmissionWarning(std::vector<double>{0.3, 0.0812, 0.2})->row,
         " Warning: T down to 0.081 (< 0.1): unreliable."},
        {analysis::edgeWarnings(*st, 60, 75).at(0).row,
         " Warning: crosses the edge K Zr, 68.89 pm: µ jumps."},
        {vga::cp(" Puntos con T <= 0, fuera del ajuste: 1"),
         " Points with T <= 0, left out of the fit: 1"},
        {vga::cp(" K Cu tablas: 138.08 pm, fuera del barrido"),
         " K Cu tables: 138.08 pm, outside the scan"},
        {vga::cp(" Barrido: 24.60 - 122.07 pm; sin lambda(K) medido."),
         " Scan: 24.60 - 122.07 pm; no lambda(K) measured."},
        {vga::cp(" G = 0.005 cm por defecto (Parámetros, Grosor)."),
         " G = 0.005 cm by default (Parameters, Thickness)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vga::toUtf8(toolkit::sayRow(&en, c.row)), c.english) << vga::toUtf8(c.row);
    // Nothing to warn of.
    EXPECT_FALSE(analysis::belowLimitWarning(*st, 45, 60));
    EXPECT_FALSE(analysis::lowTransmissionWarning(std::vector<double>{0.1, 0.5}));
    EXPECT_TRUE(analysis::edgeWarnings(*st, 40, 60).empty());
    st->reference.absorber.clear();
    EXPECT_TRUE(analysis::edgeWarnings(*st, 60, 75).empty());
}

}  // namespace
