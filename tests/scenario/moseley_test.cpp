// Calcular, Moseley as a user meets it: six absorber scans of a teaching lab
// marked in the file list, the box and the journal agreeing with the
// command line. The expected numbers come from tools/moseley_expect.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/moseley_table.h"
#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kLabs = fs::path(KV_REAL_DATA_DIR) / "labs";

// The value of each journal line of `quantity`, in order.
std::vector<double> journal(const fs::path& dir, const std::string& quantity) {
    std::vector<double> found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream l(line);
        for (std::string c; f.size() < 3 && std::getline(l, c, ',');) f.push_back(c);
        if (f.size() == 3 && f[1] == quantity) found.push_back(std::stod(f[2]));
    }
    return found;
}

class Moseley : public kvtest::TempDirTest {
  protected:
    Moseley() : kvtest::TempDirTest("moseley") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        for (const char* e : {"zn", "ga", "br", "rb", "sr"})
            fs::copy_file(kLabs / ("cu-lif-35kv-" + std::string(e) + "-absorber.dat"),
                          dir / (std::string(e) + ".dat"));
        fs::copy_file(kLabs / "cu-lif-35kv-zr-absorber-2.dat", dir / "zr.dat");
    }
};

TEST_F(Moseley, SixScansMarkedInTheListGiveTheLaw) {
    // Calcular, Moseley; each file found by typing its name and marked with
    // Ins or the space bar; Return takes the marked ones.
    std::string keys = "CM";
    bool ins = true;
    for (const char* name : {"ZN.DAT", "GA.DAT", "BR.DAT", "RB.DAT", "SR.DAT", "ZR.DAT"}) {
        keys += std::string(name) + (ins ? "{ins}" : " ");
        ins = !ins;
    }
    auto run = kvtest::runScript(dir, keys + "{enter}" + kvtest::textShot(dir / "box") + " ");
    const std::string box = kvtest::readFile(dir / "box");
    for (const char* element : {"Zn K", "Ga K", "Br K", "Rb K", "Sr K", "Zr K", "Moseley: R ="})
        EXPECT_NE(box.find(element), std::string::npos) << element << "\n" << box;
    // tools/moseley_expect.py: the edges and the fit over them.
    // In the order of the list (by name): Br Ga Rb Sr Zn Zr.
    const std::vector<double> edges = journal(dir, "edge_angle");
    const std::vector<double> expected{13.2157, 17.3333, 11.7693, 11.0797, 18.6728, 9.9527};
    ASSERT_EQ(edges.size(), expected.size());
    for (std::size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(edges[i], expected[i], 3e-4);
    ASSERT_EQ(journal(dir, "R_inf").size(), 1u);
    EXPECT_NEAR(journal(dir, "R_inf")[0], 12.563, 0.005);
    EXPECT_NEAR(journal(dir, "screening")[0], 2.331, 0.005);
    EXPECT_EQ(journal(dir, "sigma_K").size(), 6u);
    EXPECT_EQ(journal(dir, "R_inf_table").size(), 1u);
    // The graph: the six edges, the tables' six and the fitted line, whose
    // ends lie on sqrt(R_inf) (Z - s).
    EXPECT_EQ(run->st->graphState, core::GRAPH_MOSELEY);
    const core::Curves& c = run->st->curves;
    EXPECT_EQ(c.moseley.count, 6);
    EXPECT_EQ(c.moseleyTable.count, 6);
    ASSERT_EQ(c.moseleyLine.count, 2);
    EXPECT_FLOAT_EQ(c.moseley.x[1], 30);
    EXPECT_NEAR(c.moseley.y[1], std::sqrt(9614.1), 0.01);  // Zn, 9.6141 keV
    // tools/moseley_expect.py: R_inf 12.563 eV, s 2.331.
    EXPECT_NEAR(c.moseleyLine.y[2], std::sqrt(12.563) * (40 - 2.331), 0.02);
}

// The numbers of a text: "Zr K 40  9.9527 ± 0.0066 ..." gives 40, 9.9527,
// 0.0066, ...
std::vector<double> numbersOf(const std::string& text) {
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p != 0) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end != p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-')) {
            out.push_back(v);
            p = end;
        } else {
            ++p;
        }
    }
    return out;
}

// Each journal line: quantity, then value, sigma and note.
struct Line {
    std::string quantity, note;
    double value = NAN, sigma = NAN;
};
std::vector<Line> journalLines(const fs::path& dir) {
    std::vector<Line> out;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                f.push_back(field);
                field.clear();
            } else if (c != '\r') {
                field += c;
            }
        }
        f.push_back(field);
        if (f.size() < 5) continue;
        out.push_back({f[1], f.back(), std::stod(f[2]), f[3].empty() ? NAN : std::stod(f[3])});
    }
    return out;
}

TEST_F(Moseley, TheBoxInEnglishTheJournalAndTheTableAgree) {
    // The emission spectrum read as the unattenuated one gives the offset.
    fs::copy_file(kLabs / "cu-lif-35kv-emission-8to25deg.dat", dir / "em.dat");
    std::string keys = "F{enter}uEM.DAT{enter}{esc}CM";
    for (const char* name : {"ZN.DAT", "GA.DAT", "BR.DAT", "RB.DAT", "SR.DAT", "ZR.DAT"})
        keys += std::string(name) + "{ins}";
    kvtest::writeFile(dir / "keys.txt", keys + "{enter}{text " + (dir / "box").string() + "} ");
    const std::string cmd = "'" + std::string(KV_BINARY_DIR) + "/kelvano' --lang en --keys '" +
                            (dir / "keys.txt").string() + "' --drive-c '" + dir.string() +
                            "' >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string box = kvtest::readFile(dir / "box");
    EXPECT_TRUE(kvtest::contains(
        box, " Elem. Z  edge (°)         lambda (pm)     E (keV)          tables  σK"))
        << box;
    EXPECT_TRUE(kvtest::contains(box, "(lines of the unattenuated spectrum)")) << box;

    // The same scans on the command line.
    std::vector<std::string> files;
    for (const char* e : {"zn", "ga", "br", "rb", "sr", "zr"})
        files.push_back((dir / (std::string(e) + ".dat")).string());
    std::ostringstream out, err;
    ASSERT_EQ(app::printMoseley(files, (dir / "em.dat").string(), {}, out, err), 0) << err.str();
    std::map<std::string, std::vector<double>> table;  // element or row name: its numbers
    std::istringstream rows(out.str());
    for (std::string row; std::getline(rows, row);) {
        const std::size_t tab = row.find('\t');
        const bool file = row.find('/') < tab;
        // A file's row without its note (the last column).
        const std::string rest = row.substr(tab + 1, file ? row.rfind('\t') - tab - 1 : row.npos);
        table[file ? rest.substr(0, rest.find('\t')) : row.substr(0, tab)] = numbersOf(rest);
    }
    // The Cu lines sit 0.09 deg high (real-data/labs/README.md: K beta's
    // centroid 20.30 against 20.22 deg, K alpha's 22.60 against 22.50), and
    // R_inf is then 12.81 +- 0.25 eV.
    ASSERT_TRUE(table.count("R_inf_eV"));
    EXPECT_NEAR(table["offset_deg"][0], 0.09, 0.015);
    EXPECT_NEAR(table["R_inf_eV"][0], 12.81, 0.25);

    const std::vector<Line> journal = journalLines(dir);
    auto one = [&](const std::string& quantity, const std::string& element) {
        std::vector<Line> found;
        for (const Line& l : journal)
            if (l.quantity == quantity &&
                (element.empty() || l.note.rfind(element + " K edge", 0) == 0))
                found.push_back(l);
        EXPECT_EQ(found.size(), 1u) << quantity << " " << element;
        return found.empty() ? Line{} : found[0];
    };
    for (const char* element : {"Zn", "Ga", "Br", "Rb", "Sr", "Zr"}) {
        SCOPED_TRACE(element);
        // Z, edge, sigma, lambda, sigma, E, sigma, E table, sigma_K.
        const std::vector<double>& t = table[element];
        ASSERT_EQ(t.size(), 9u);
        // The journal as the table rounds it.
        EXPECT_NEAR(one("edge_angle", element).value, t[1], 5e-5);
        EXPECT_NEAR(one("edge_angle", element).sigma, t[2], 5e-5);
        EXPECT_NEAR(one("lambda_K", element).value, t[3], 5e-4);
        EXPECT_NEAR(one("lambda_K", element).sigma, t[4], 5e-4);
        EXPECT_NEAR(one("E_K", element).value, t[5], 5e-5);
        EXPECT_NEAR(one("E_K", element).sigma, t[6], 5e-5);
        EXPECT_NEAR(one("sigma_K", element).value, t[8], 5e-4);
        // The box's row, every column on the screen.
        const std::size_t at = box.find(std::string(element) + " K " + std::to_string(int(t[0])));
        ASSERT_NE(at, std::string::npos) << box;
        const std::vector<double> b = numbersOf(box.substr(at + 5, box.find('\n', at) - at - 5));
        ASSERT_GE(b.size(), 9u) << box.substr(at, 80);
        // Each value to the second digit of its sigma, the sigma to two
        // digits.
        for (std::size_t k = 1; k < 7; k += 2) {
            EXPECT_NEAR(b[k], t[k], t[k + 1] / 10) << k;
            EXPECT_NEAR(b[k + 1], t[k + 1], 0.04 * t[k + 1]) << k;
        }
        EXPECT_NEAR(b[7], t[7], 5e-4);
        EXPECT_NEAR(b[8], t[8], 5e-3);
    }
    EXPECT_NEAR(one("R_inf", "").value, table["R_inf_eV"][0], 5e-4);
    EXPECT_NEAR(one("R_inf", "").sigma, table["R_inf_eV"][1], 5e-4);
    EXPECT_NEAR(one("screening", "").value, table["screening"][0], 5e-4);
    EXPECT_NEAR(one("R_inf_table", "").value, table["R_inf_table_eV"][0], 5e-4);
    const std::vector<double> r = numbersOf(box.substr(box.find("Moseley: R = ")));
    EXPECT_NEAR(r[0], table["R_inf_eV"][0], 5e-4);
}

}  // namespace

namespace {

// Calcular, Borde absorción on a foil pair: the Y3Lab Zr foil and no-filter
// scans on Mo/NaCl, read as the attenuated and the unattenuated spectrum.
class FoilPairEdge : public kvtest::TempDirTest {
  protected:
    FoilPairEdge() : kvtest::TempDirTest("foil-pair") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        fs::copy_file(kLabs / "mo-nacl-2to20deg-zr-filter-y3.dat", dir / "ZRF.DAT");
        fs::copy_file(kLabs / "mo-nacl-2to20deg-nofilter-y3.dat", dir / "NOF.DAT");
    }
    // The edge over the whole transmission curve, the absorber set first
    // when `absorber` is given.
    std::string run(const std::string& absorber) {
        const std::string set = absorber.empty() ? "" : "Pr" + absorber + "{enter}S";
        kvtest::runScript(dir, set + "F{enter}aZRF.DAT{enter}nNOF.DAT{enter}CCCBx{enter}" +
                                   kvtest::textShot(dir / "box") + " ");
        return kvtest::readFile(dir / "box");
    }
};

TEST_F(FoilPairEdge, TheStepInAngleWithTheOffsetOfTheLines) {
    const std::string box = run("Zr");
    // The rows of the stretch stay as they were, the foil pair's below.
    const std::string label = " Escalón en ángulo: ";
    const std::size_t fit = box.find(" lambda(K) ajuste: "), step = box.find(label);
    ASSERT_NE(fit, std::string::npos) << box;
    ASSERT_NE(step, std::string::npos) << box;
    EXPECT_LT(fit, step);
    EXPECT_TRUE(kvtest::contains(box, " Desplazamiento de las líneas: -0.2")) << box;
    // 68.3 +- 0.4 pm (68.9 in the tables); tools/moseley_expect.py --foil:
    // 68.12 pm with the lines' offset of -0.229 deg.
    const std::vector<Line> journal = journalLines(dir);
    const Line* lambda = nullptr;
    const Line* angle = nullptr;
    for (const Line& l : journal) {
        if (l.quantity == "lambda_K_step") lambda = &l;
        if (l.quantity == "edge_angle") angle = &l;
    }
    ASSERT_NE(lambda, nullptr);
    ASSERT_NE(angle, nullptr);
    EXPECT_NEAR(lambda->value, 68.3, 0.4 + lambda->sigma);
    EXPECT_NEAR(lambda->value, 68.12, 0.15);
    EXPECT_TRUE(kvtest::contains(lambda->note, "from the Mo lines of the unattenuated spectrum"))
        << lambda->note;
    // The angle the box shows is the one the wavelength is of.
    const std::vector<double> shown = numbersOf(box.substr(step + label.size(), 20));
    ASSERT_FALSE(shown.empty());
    EXPECT_NEAR(shown[0], angle->value, 0.001);
    EXPECT_NEAR(564.02 * std::sin((angle->value + 0.229) * std::acos(-1.0) / 180), lambda->value,
                0.05);
}

TEST_F(FoilPairEdge, WithoutTheAbsorberTheBoxIsTheStretchsAlone) {
    const std::string box = run("");
    EXPECT_TRUE(kvtest::contains(box, " lambda(K) ajuste: ")) << box;
    EXPECT_FALSE(kvtest::contains(box, "Escalón")) << box;
    for (const Line& l : journalLines(dir)) EXPECT_NE(l.quantity, "lambda_K_step");
}

}  // namespace
