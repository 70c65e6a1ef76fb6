// Uncertainties, the fitted edge, the results journal, the error bars and
// the CSV export as a user drives them through the menus, headless.
//
// Expected numbers come from tools/uncertainty_expect.py (numpy and scipy,
// from the formulas alone): `cufilter` for the 30 kV Cu-filter measurement
// file, `demo` for the demo pair with a counting time of 10 s, `real` for
// the Cu/LiF + Zr pair with 1 s and a zero error of -1.04 pm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/state.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;
using kvtest::repeat;
using kvtest::typed;

// The records of a CSV file (RFC 4180: quoted fields may hold commas,
// doubled quotes and line breaks; records end in CRLF).
std::vector<std::vector<std::string>> readCsv(const std::string& bytes) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
        any = true;
    }
    EXPECT_TRUE(!any || (record.empty() && field.empty())) << "the last record ends in CRLF";
    return records;
}

// The journal's lines as maps from column name to field.
std::vector<std::map<std::string, std::string>> journal(const fs::path& file) {
    const auto records = readCsv(kvtest::readFile(file));
    std::vector<std::map<std::string, std::string>> lines;
    if (records.empty()) return lines;
    for (std::size_t r = 1; r < records.size(); ++r) {
        EXPECT_EQ(records[r].size(), records[0].size()) << "line " << r;
        std::map<std::string, std::string> line;
        for (std::size_t c = 0; c < records[0].size() && c < records[r].size(); ++c)
            line[records[0][c]] = records[r][c];
        lines.push_back(line);
    }
    return lines;
}

const std::map<std::string, std::string>* find(
    const std::vector<std::map<std::string, std::string>>& lines, const std::string& quantity) {
    for (const auto& line : lines)
        if (line.at("quantity") == quantity) return &line;
    return nullptr;
}

double number(const std::map<std::string, std::string>* line, const char* column) {
    if (line == nullptr || line->at(column).empty()) return NAN;
    return std::strtod(line->at(column).c_str(), nullptr);
}

// The first and last point (1-based, among those with a value) of a curve
// inside [low, high], as the selection's work list counts them.
struct Stretch {
    int first = 0, last = 0, count = 0;
};
Stretch stretchOf(const core::Curve& c, double low, double high) {
    Stretch s;
    for (int i = 1; i <= c.count; ++i) {
        if (!core::hasValue(c.x[i]) || !core::hasValue(c.y[i])) continue;
        ++s.count;
        if (c.x[i] >= low && c.x[i] <= high) {
            if (s.first == 0) s.first = s.count;
            s.last = s.count;
        }
    }
    return s;
}
// The keys that move the ends of a selection onto that stretch.
std::string select(const Stretch& s) {
    return repeat("{right}", s.first - 1) + repeat("{ctrl-left}", s.count - s.last) + "{enter}";
}

class Uncertainty : public kvtest::TempDirTest {
  protected:
    Uncertainty() : kvtest::TempDirTest("uncertainty") {}
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string row(const std::string& name, int r) const { return kvtest::fileRow(dir / name, r); }
    // The demo pair and its configuration.
    bool copyDemo() {
        if (!fs::exists(kvtest::demoDir() / "MO_ZR.DAT")) return false;
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy(e.path(), dir / e.path().filename(), fs::copy_options::overwrite_existing);
        return true;
    }
};

const std::string kReadDemo = "FLaMO_ZR.DAT{enter}nMO_SIN.DAT{enter}";
const std::string kReadCuXry = "F{enter}{enter}CU.XRY{enter}2nCU.XRY{enter}1";

// The walk-through: the Cu-filter measurement file (series 2 through the
// foil, series 1 without), transmission, attenuation coefficient and the
// lambda-cube law over 45 to 80 pm; S, Ck and chi2/ndf with their sigmas on
// the screen and in KELVANO.CSV; the error bars on and off.
TEST_F(Uncertainty, CuFilterLawWithSigmasOnScreenAndInTheJournal) {
    const fs::path xry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(xry)) GTEST_SKIP() << "no file " << xry;
    fs::copy_file(xry, dir / "CU.XRY");
    const auto first = kvtest::runScript(dir, kReadCuXry + "CCCa");
    const Stretch s = stretchOf(first->st->curves.attenCoef, 45, 80);
    ASSERT_EQ(s.last - s.first + 1, 36);
    fs::remove(dir / "KELVANO.CSV");

    const std::string law = kReadCuXry + "CCCaCLx" + select(s) + shot("box") + "y";
    const auto run = kvtest::runScript(dir, law);
    EXPECT_TRUE(contains(row("box", 7), " S : 3.22 ")) << row("box", 7);
    // The sigmas of the fit (0.031335, 6.66335e-5, 1.62771) scaled by
    // sqrt(chi2/ndf) = sqrt(7.16801) = 2.67732: the scatter exceeds them.
    EXPECT_TRUE(contains(row("box", 9), " S  = 3.224 ± 0.084 ")) << row("box", 9);
    EXPECT_TRUE(contains(row("box", 10), " Ck = (5.0 ± 1.8)E-4 ")) << row("box", 10);
    EXPECT_TRUE(contains(row("box", 11), " chi²/ndf = 7.17 ")) << row("box", 11);
    EXPECT_TRUE(contains(row("box", 12), " µ(69.85 pm) = 441.3 ± 4.4 (1/cm) ")) << row("box", 12);
    EXPECT_TRUE(contains(row("box", 13), " σ x 2.7 por la dispersión")) << row("box", 13);

    const auto lines = journal(dir / "KELVANO.CSV");
    ASSERT_EQ(lines.size(), 5u);
    const auto* S = find(lines, "S");
    ASSERT_NE(S, nullptr);
    EXPECT_NEAR(number(S, "value"), 3.22383, 5e-5);
    EXPECT_NEAR(number(S, "sigma"), 0.031335 * 2.67732, 5e-6);
    EXPECT_EQ(S->at("attenuated"), "CU.XRY:2");
    EXPECT_EQ(S->at("unattenuated"), "CU.XRY:1");
    EXPECT_EQ(S->at("abscissa"), "lambda");
    EXPECT_EQ(S->at("counting_time"), "10");
    EXPECT_EQ(S->at("constant_f"), "1.00068");
    EXPECT_EQ(S->at("thickness"), "0.005");
    EXPECT_GE(number(S, "from"), 45);
    EXPECT_LE(number(S, "to"), 80);
    const auto* Ck = find(lines, "Ck");
    EXPECT_NEAR(number(Ck, "value"), 0.000500591, 5e-9);
    EXPECT_NEAR(number(Ck, "sigma"), 6.66335e-05 * 2.67732, 5e-9);
    EXPECT_NEAR(number(find(lines, "chi2_ndf"), "value"), 7.16801, 5e-5);
    EXPECT_TRUE(find(lines, "chi2_ndf")->at("sigma").empty());
    EXPECT_NEAR(number(find(lines, "lambda_mean"), "value"), 69.8478, 5e-4);
    EXPECT_NEAR(number(find(lines, "mu_mean"), "value"), 441.28, 5e-3);
    EXPECT_NEAR(number(find(lines, "mu_mean"), "sigma"), 1.62771 * 2.67732, 5e-5);

    // The error bars: on, they add pixels in the curve colour only; off
    // again, the screen is as it was.
    const auto frame = [](const kvtest::Run& r) { return kvtest::frameBytes(*r.screen); };
    const auto plain = kvtest::runScript(dir, law + "G{esc}");
    const auto bars = kvtest::runScript(dir, law + "GB");
    const auto barsOff = kvtest::runScript(dir, law + "GBGB");
    EXPECT_FALSE(plain->st->errorBars);
    EXPECT_TRUE(bars->st->errorBars);
    EXPECT_FALSE(barsOff->st->errorBars);
    const auto a = frame(*plain), b = frame(*bars), c = frame(*barsOff);
    int added = 0, other = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i / vga::kWidth <= 50 || i / vga::kWidth >= 464) continue;  // menu bar, help line
        if (a[i] != b[i]) (b[i] == 4 ? added : other)++;
    }
    EXPECT_GT(added, 100);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(a, c) << "the bars switched off leave the graph as it was";
}

// The walk-through key scripts of docs/walkthrough, as a user would run
// them, with their snapshots written into the test's folder.
TEST_F(Uncertainty, WalkthroughKeyScripts) {
    const fs::path xry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(xry) || !copyDemo()) GTEST_SKIP() << "no file " << xry << " or demo";
    fs::copy_file(xry, dir / "CUFILT.XRY");
    auto script = [this](const char* name) {
        std::string keys =
            kvtest::readFile(fs::path(KV_SOURCE_DIR) / "docs" / "walkthrough" / name);
        for (const char* file : {"law.txt", "edge.txt", "bars-on.png", "bars-off.png"}) {
            const std::string from = std::string(" ") + file + "}";
            for (std::size_t at; (at = keys.find(from)) != std::string::npos;)
                keys.replace(at, from.size(), " " + (dir / file).string() + "}");
        }
        return keys;
    };
    const auto cu = kvtest::runScript(dir, script("cu-filter.keys"));
    EXPECT_TRUE(contains(row("law.txt", 9), " S  = 3.224 ± 0.084 ")) << row("law.txt", 9);
    EXPECT_TRUE(contains(row("law.txt", 11), " chi²/ndf = 7.17 ")) << row("law.txt", 11);
    EXPECT_TRUE(fs::exists(dir / "bars-on.png"));
    EXPECT_FALSE(cu->st->errorBars);
    const auto cuLines = journal(dir / "KELVANO.CSV");
    EXPECT_NE(find(cuLines, "S"), nullptr);
    EXPECT_NE(find(cuLines, "Ck"), nullptr);
    EXPECT_NE(find(cuLines, "chi2_ndf"), nullptr);

    kvtest::runScript(dir, script("demo-edge.keys"));
    EXPECT_TRUE(contains(row("edge.txt", 10), " lambda(K) ajuste: 67.104 ± 0.071 (pm)"))
        << row("edge.txt", 10);
    EXPECT_NE(find(journal(dir / "KELVANO.CSV"), "lambda_K_fit"), nullptr);
}

// The demo pair's edge fitted after Tiempo de medida = 10 s: 67.10 +- 0.07
// pm over 58 to 80 pm, beside the midpoint, and both in the journal.
TEST_F(Uncertainty, DemoEdgeFittedAfterSettingTheCountingTime) {
    if (!copyDemo()) GTEST_SKIP() << "no demo folder";
    const std::string read = kReadDemo + "PT" + typed("10") + "{esc}";
    const auto first = kvtest::runScript(dir, read + "CC");
    EXPECT_EQ(first->st->params.countingTime, 10.0f);
    const Stretch s = stretchOf(first->st->curves.transmission, 58, 80);
    ASSERT_EQ(s.last - s.first + 1, 22);
    fs::remove(dir / "KELVANO.CSV");

    kvtest::runScript(dir, read + "CCCBx" + select(s) + shot("box") + "y");
    EXPECT_TRUE(contains(row("box", 7), " lambda(K): ")) << row("box", 7);
    EXPECT_TRUE(contains(row("box", 10), " lambda(K) ajuste: 67.104 ± 0.071 (pm)"))
        << row("box", 10);
    const auto lines = journal(dir / "KELVANO.CSV");
    ASSERT_EQ(lines.size(), 2u);
    const auto* fit = find(lines, "lambda_K_fit");
    ASSERT_NE(fit, nullptr);
    EXPECT_NEAR(number(fit, "value"), 67.1039, 5e-4);
    EXPECT_NEAR(number(fit, "sigma"), 0.0714, 5e-4);
    EXPECT_EQ(fit->at("unit"), "pm");
    EXPECT_EQ(fit->at("counting_time"), "10");
    // The midpoint as the box shows it (two decimals of the same single).
    const auto* mid = find(lines, "lambda_K");
    ASSERT_NE(mid, nullptr);
    EXPECT_TRUE(mid->at("sigma").empty());
    EXPECT_NEAR(number(mid, "value"), (number(mid, "from") + number(mid, "to")) / 2, 1e-4);
}

// The real Cu/LiF + Zr pair with a zero error of -1.04 pm and 1 s: 69.3 +-
// 0.5 pm; a point of zero counts (sigma 0) is left out of the weighted fit.
TEST_F(Uncertainty, RealPairEdgeFit) {
    const fs::path real = KV_REAL_DATA_DIR;
    if (!fs::exists(real / "cu-lif-35kv-nofilter.dat")) GTEST_SKIP() << "no " << real;
    fs::copy_file(real / "cu-lif-35kv-nofilter.dat", dir / "CUSIN.DAT");
    fs::copy_file(real / "cu-lif-35kv-zr-absorber.dat", dir / "CUZR.DAT");
    const std::string read =
        "FLaCUZR.DAT{enter}nCUSIN.DAT{enter}PE" + typed("-1.04") + "T" + typed("1") + "{esc}";
    const auto first = kvtest::runScript(dir, read + "CC");
    const Stretch s = stretchOf(first->st->curves.transmission, 58, 80);
    // 32 points, one of zero counts.
    ASSERT_EQ(s.last - s.first + 1, 32);
    kvtest::runScript(dir, read + "CCCBx" + select(s) + shot("box") + "y");
    EXPECT_TRUE(contains(row("box", 10), " lambda(K) ajuste: 69.27 ± 0.45 (pm)")) << row("box", 10);
    const auto lines = journal(dir / "KELVANO.CSV");
    const auto* fit = find(lines, "lambda_K_fit");
    ASSERT_NE(fit, nullptr);
    EXPECT_NEAR(number(fit, "value"), 69.2716, 5e-4);
    EXPECT_NEAR(number(fit, "sigma"), 0.4528, 5e-4);
    EXPECT_EQ(fit->at("zero_error"), "-1.04");
}

// The peak with a counting time: the specified row, then the intensity
// with its sigma and the centroid above the baseline; both in the journal.
// The unattenuated demo spectrum's points 39..48 (66 to 76 pm) of 271 hold
// K alpha, at 71.07 pm.
TEST_F(Uncertainty, PeakIntensityAndCentreWithSigmas) {
    if (!copyDemo()) GTEST_SKIP() << "no demo folder";
    kvtest::runScript(dir, kReadDemo + "PT" + typed("10") + "{esc}CI1x" + repeat("{right}", 38) +
                               repeat("{ctrl-left}", 271 - 48) + "{enter}" + shot("box") + "y");
    EXPECT_TRUE(contains(row("box", 7), " Intensidad: 6977.64 (1/s*pm)")) << row("box", 7);
    EXPECT_TRUE(contains(row("box", 8), " Intensidad = ")) << row("box", 8);
    EXPECT_TRUE(contains(row("box", 9), " Centro (centroide): ")) << row("box", 9);
    const auto lines = journal(dir / "KELVANO.CSV");
    ASSERT_EQ(lines.size(), 2u);
    const auto* intensity = find(lines, "intensity");
    ASSERT_NE(intensity, nullptr);
    EXPECT_NEAR(number(intensity, "value"), 6977.64, 0.01);
    // Some 7000 counts per second and pm over 10 s a point: a sigma of a
    // few tens, far below the intensity.
    EXPECT_GT(number(intensity, "sigma"), 1);
    EXPECT_LT(number(intensity, "sigma"), 200);
    EXPECT_EQ(intensity->at("attenuated"), "");
    EXPECT_EQ(intensity->at("unattenuated"), "MO_SIN.DAT");
    const auto* centre = find(lines, "peak_centre");
    ASSERT_NE(centre, nullptr);
    EXPECT_NEAR(number(centre, "value"), 71.07, 0.5);
    EXPECT_GT(number(centre, "sigma"), 0);
    EXPECT_LT(number(centre, "sigma"), 0.2);
}

// Exportar: the CSV of the graph shown reads back to its values, with a
// sigma column only where the points have sigmas; Grabar's file of the
// same graph stays as it was.
TEST_F(Uncertainty, ExportedCsvReadsBackToTheGraph) {
    if (!copyDemo()) GTEST_SKIP() << "no demo folder";
    struct Case {
        const char* counting;  // Tiempo de medida typed
        bool sigmas;
    };
    for (const Case& c : {Case{"10", true}, Case{"0", false}}) {
        SCOPED_TRACE(c.counting);
        const auto run =
            kvtest::runScript(dir, kReadDemo + "PT" + typed(c.counting) + "{esc}" + "CCCaFE" +
                                       typed("MU.CSV") + "FG" + typed("MU.DAT"));
        const core::Curve& mu = run->st->curves.attenCoef;
        const auto records = readCsv(kvtest::readFile(dir / "MU.CSV"));
        ASSERT_EQ(records.size(), static_cast<std::size_t>(mu.count) + 1);
        std::vector<std::string> header{"lambda (pm)", "mu (1/cm)"};
        if (c.sigmas) header.push_back("sigma mu (1/cm)");
        EXPECT_EQ(records[0], header);
        int withSigma = 0;
        for (int i = 1; i <= mu.count; ++i) {
            const auto& r = records[static_cast<std::size_t>(i)];
            ASSERT_EQ(r.size(), header.size());
            EXPECT_EQ(std::strtof(r[0].c_str(), nullptr), mu.x[i]) << i;
            if (core::hasValue(mu.y[i])) {
                EXPECT_EQ(std::strtof(r[1].c_str(), nullptr), mu.y[i]) << i;
            } else {
                EXPECT_TRUE(r[1].empty()) << i;
            }
            if (c.sigmas && !r[2].empty()) {
                EXPECT_EQ(std::strtof(r[2].c_str(), nullptr), mu.dy[static_cast<std::size_t>(i)]);
                ++withSigma;
            }
        }
        if (c.sigmas) {
            EXPECT_GT(withSigma, mu.count / 2);
        }
        // Grabar as it always wrote: numbers with their blanks, CR LF.
        const std::string dat = kvtest::readFile(dir / "MU.DAT");
        EXPECT_EQ(dat.find(','), std::string::npos);
        EXPECT_EQ(dat.substr(dat.size() - 2), "\r\n");
        EXPECT_EQ(run->st->lastOutputName, "MU.DAT");
        EXPECT_EQ(run->st->lastExportName, "MU.CSV");
    }
}

// The spectra export both series side by side, each under its file name.
TEST_F(Uncertainty, ExportOfTheSpectraNamesBothSeries) {
    if (!copyDemo()) GTEST_SKIP() << "no demo folder";
    const auto run = kvtest::runScript(dir, kReadDemo + "FE" + typed("S.CSV"));
    const auto records = readCsv(kvtest::readFile(dir / "S.CSV"));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0],
              (std::vector<std::string>{"lambda (pm) MO_ZR.DAT", "rate MO_ZR.DAT (1/s)",
                                        "lambda (pm) MO_SIN.DAT", "rate MO_SIN.DAT (1/s)"}));
    const core::Spectrum& att = run->st->attenuated;
    ASSERT_GE(records.size(), static_cast<std::size_t>(att.count) + 1);
    EXPECT_EQ(std::strtof(records[1][1].c_str(), nullptr), att.rate[1]);
    EXPECT_EQ(std::strtof(records[1][3].c_str(), nullptr), run->st->unattenuated.rate[1]);
}

}  // namespace
