// Calcular, Moseley as a user meets it: six absorber scans of a teaching lab
// marked in the file list, the box and the journal agreeing with the
// command line. The expected numbers come from tools/moseley_expect.py.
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

}  // namespace
