// kelvano --moseley on the real absorber scans of a teaching lab.
#include "app/moseley_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/moseley_pipeline.h"
#include "app/command_line.h"
#include "files/spectrum_reader.h"

namespace {

const std::string kLabs = std::string(KV_REAL_DATA_DIR) + "/labs/";

std::vector<std::string> dortmund() {
    std::vector<std::string> f;
    for (const char* e : {"zn", "ga", "br", "rb", "sr"})
        f.push_back(kLabs + "cu-lif-35kv-" + e + "-absorber.dat");
    f.push_back(kLabs + "cu-lif-35kv-zr-absorber-2.dat");
    return f;
}

// The rows of a table by their first field (the file rows by element).
std::map<std::string, std::vector<std::string>> rows(const std::string& table) {
    std::map<std::string, std::vector<std::string>> out;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream l(line);
        for (std::string c; std::getline(l, c, '\t');) f.push_back(c);
        if (f.size() > 2 && f[0].find('/') != std::string::npos)
            out[f[1] + f.back().substr(0, 2)] = f;
        else if (!f.empty())
            out[f[0]] = f;
    }
    return out;
}

int run(const std::vector<std::string>& files, const std::string& emission, std::string& out,
        std::string& err) {
    std::ostringstream o, e;
    const int rc = app::printMoseley(files, emission, {}, o, e);
    out = o.str();
    err = e.str();
    return rc;
}

TEST(MoseleyTable, TheDortmundSetWithAndWithoutTheEmissionOffset) {
    std::string out, err;
    ASSERT_EQ(run(dortmund(), "", out, err), 0) << err;
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "file\telement\tZ\tedge_deg\tsigma_deg\tlambda_pm\tsigma_pm\tE_keV\tsigma_keV\tE_"
              "table_keV\tsigma_K\tnote");
    auto r = rows(out);
    // tools/moseley_expect.py (fitted edges, degrees).
    const std::map<std::string, double> edges{{"Zn", 18.6728}, {"Ga", 17.3333}, {"Br", 13.2157},
                                              {"Rb", 11.7693}, {"Sr", 11.0797}, {"Zr", 9.9527}};
    for (const auto& [element, angle] : edges) {
        ASSERT_TRUE(r.count(element + "K ")) << element;
        EXPECT_NEAR(std::stod(r[element + "K "][3]), angle, 3e-4) << element;
    }
    EXPECT_NEAR(std::stod(r["R_inf_eV"][1]), 12.563, 0.005);
    EXPECT_NEAR(std::stod(r["screening"][1]), 2.331, 0.005);
    EXPECT_EQ(r["offset_deg"][1], "0.0000");
    // The tables' energies of the same elements through the same fit: near
    // 12.84 eV, far from 13.61 (the model's own bias).
    EXPECT_NEAR(std::stod(r["R_inf_table_eV"][1]), 12.84, 0.03);
    EXPECT_NEAR(std::stod(r["screening_table"][1]), 2.58, 0.03);

    // With the emission spectrum's zero offset (about +0.09 deg from the Cu
    // lines): R_inf 12.81 +- 0.25 eV.
    ASSERT_EQ(run(dortmund(), kLabs + "cu-lif-35kv-emission-8to25deg.dat", out, err), 0) << err;
    r = rows(out);
    EXPECT_NEAR(std::stod(r["offset_deg"][1]), 0.09, 0.015);
    EXPECT_NEAR(std::stod(r["R_inf_eV"][1]), 12.81, 0.25);
}

TEST(MoseleyTable, TheElementOfAScan) {
    struct Case {
        const char *name, *heading;
        int anode, Z;
    };
    const Case cases[] = {
        {"cu-lif-35kv-zn-absorber.dat", "Cu anode, LiF, Zn absorber, theta 18.0-19.5 deg", 29, 30},
        {"V602/Daten/Zink.txt", "", 29, 30},
        {"cu-lif-35kv-zr-absorber-2.dat", "", 29, 40},
        {"cu-lif-35kv-bi-absorber-l-edges.dat", "", 29, 83},
        {"scan.dat", "Zinc, Cu anode", 29, 30},
        {"scan.dat", "filtro de circonio", 29, 40},
        // The word after the foil's is the set's, not an element ("Y3Lab").
        {"mo-nacl-2to20deg-zr-filter-y3.dat", "", 42, 40},
        {"mo-nacl-2to20deg-al-filter-y3.dat", "", 42, 13},
        // "no absorber" names none, the heading's Al notwithstanding.
        {"cu-lif-35kv-7to10deg-no-absorber.dat", "no absorber (reference for the Al transmission)",
         29, 0},
        // Two elements: the program asks.
        {"zn-ga.dat", "", 29, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analysis::elementOfScan(c.name, c.heading, c.anode), c.Z) << c.name;
}

TEST(MoseleyTable, ElementsExitsAndTheLEdges) {
    std::string out, err;
    // One element: the table, then exit 1 with one line.
    EXPECT_EQ(run({dortmund()[0]}, "", out, err), 1);
    EXPECT_EQ(err, "kelvano: no Moseley fit: fewer than two elements give an edge\n");
    // The element named on the command line overrides the file name's.
    EXPECT_EQ(run({dortmund()[0] + ":zink", dortmund()[1]}, "", out, err), 0) << err;
    // A file whose name and heading name no element: a usage error.
    EXPECT_EQ(run({kLabs + "cu-lif-35kv-emission-8to25deg.dat", dortmund()[1]}, "", out, err), 2);
    EXPECT_NE(err.find("FILE:ELEMENT"), std::string::npos);
    // Bi: L3 and L2 (tabulated 13.26 / 11.30 deg at 402.8 pm), each within
    // 0.4 deg of its table, and sigma_L of the doublet.
    ASSERT_EQ(run({kLabs + "cu-lif-35kv-bi-absorber-l-edges.dat", dortmund()[0], dortmund()[1]}, "",
                  out, err),
              0);
    auto r = rows(out);
    ASSERT_TRUE(r.count("BiL3") && r.count("BiL2")) << out;
    EXPECT_NEAR(std::stod(r["BiL3"][3]), 13.26, 0.4);
    EXPECT_NEAR(std::stod(r["BiL2"][3]), 11.30, 0.4);
    // The doublet's row: E(L2) - E(L3) of the two rows, the tables' 2.292 keV
    // (L2 15.711, L3 13.419 keV), and sigma_L.
    ASSERT_TRUE(r.count("Bido")) << out;
    EXPECT_NEAR(std::stod(r["Bido"][7]), std::stod(r["BiL2"][7]) - std::stod(r["BiL3"][7]), 2e-4);
    EXPECT_NEAR(std::stod(r["Bido"][9]), 2.292, 0.002);
    EXPECT_GT(std::stod(r["Bido"][10]), 0);

    // The command line: the mode, its operands and --emission.
    const app::CommandLine c =
        app::parseCommandLine({"--moseley", "a.dat:Zn", "b.dat", "--emission", "e.dat"});
    const auto* m = std::get_if<app::MoseleyOptions>(&c);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->files, (std::vector<std::string>{"a.dat:Zn", "b.dat"}));
    EXPECT_EQ(m->emission, "e.dat");
    const app::CommandLine bare = app::parseCommandLine({"--moseley"});
    EXPECT_NE(std::get_if<app::UsageError>(&bare), nullptr);
    const app::CommandLine elsewhere = app::parseCommandLine({"--lines", "a", "--emission", "e"});
    EXPECT_NE(std::get_if<app::UsageError>(&elsewhere), nullptr);
}

}  // namespace

namespace {

// A spectrum text file as the pipeline takes it.
analysis::MoseleyScan scanOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const files::TextSpectrum t = files::parseSpectrumText(std::string_view(bytes));
    analysis::MoseleyScan s;
    s.name = path;
    s.angle.assign(t.points.angle.begin(), t.points.angle.end());
    s.rate.assign(t.points.rate.begin(), t.points.rate.end());
    s.lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
    return s;
}

TEST(FoilPair, TheZirconiumEdgeWithTheOffsetOfTheLines) {
    // The Y3Lab foils on Mo/NaCl: the no-filter scan's Mo lines sit about
    // 0.21 deg low; the Zr edge on T, corrected, is 68.3 +- 0.4 pm (68.9 in
    // the tables; 2 to 2.6 pm short without the offset). tools/
    // moseley_expect.py --foil: the lines -0.229 deg (weighted), the edge
    // 68.12 pm.
    const analysis::MoseleyScan zr = scanOf(kLabs + "mo-nacl-2to20deg-zr-filter-y3.dat");
    const analysis::MoseleyScan none = scanOf(kLabs + "mo-nacl-2to20deg-nofilter-y3.dat");
    ASSERT_FALSE(zr.angle.empty());
    const analysis::FoilPairEdge e = analysis::foilPairEdge(zr, none, 40, {});
    ASSERT_TRUE(e.offsetFromLines);
    EXPECT_EQ(e.anode, "Mo");
    EXPECT_NEAR(e.offset, -0.229, 0.01);
    ASSERT_TRUE(e.step.ok) << e.step.problem;
    EXPECT_NEAR(e.measured.lambda, 68.12, 0.15);
    EXPECT_NEAR(e.measured.lambda, 68.3, 0.4 + e.measured.sigmaLambda);
}

TEST(FoilPair, WithoutLinesTheZeroErrorAndAGridOfItsOwn) {
    // A smooth unattenuated spectrum every 0.1 deg (no lines, so no offset)
    // and a foil at the half steps between: T = 0.2 + 0.5 Phi((theta - 7) /
    // 0.06), read against the unattenuated rate interpolated there. On NaCl
    // (564.02 pm) the edge at 7 deg is 564.02 sin(7 deg) = 68.737 pm; a zero
    // error of -1.5 pm makes it 70.237 pm.
    analysis::MoseleyScan foil, open;
    auto unattenuated = [](double t) { return 900 - 30 * t; };
    for (int i = 0; i <= 40; ++i) {
        const double t = 5 + 0.1 * i;
        open.angle.push_back(t);
        open.rate.push_back(unattenuated(t));
    }
    for (int i = 0; i < 40; ++i) {
        const double t = 5.05 + 0.1 * i;
        foil.angle.push_back(t);
        foil.rate.push_back(unattenuated(t) *
                            (0.2 + 0.5 * 0.5 * (1 + std::erf((t - 7) / 0.06 / std::sqrt(2.0)))));
    }
    core::ReferenceParams nacl;
    nacl.crystalSet = true;
    analysis::FoilPairOptions o;
    o.zeroErrorPm = -1.5;
    const analysis::FoilPairEdge e = analysis::foilPairEdge(foil, open, 40, nacl, o);
    EXPECT_FALSE(e.offsetFromLines);
    ASSERT_TRUE(e.step.ok) << e.step.problem;
    EXPECT_NEAR(e.step.angle, 7.0, 1e-4);
    EXPECT_NEAR(e.measured.lambda, 70.237, 2e-3);
}

}  // namespace
