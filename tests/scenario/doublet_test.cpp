// Líneas on the 4th-order K alpha doublet as a user meets it: K alpha seen
// as two lines, the doublet's rows below the box's own, in Spanish and in
// English, and its results in the journal. The figures come from
// tools/doublet_expect.py tests/data/real/mo-kalpha-4th-order.dat 564.0
// (unweighted: a text file gives no counting time): K alpha1 70.87930 +-
// 0.00182 pm, K alpha2 71.31377 +- 0.00352, ratio 0.53107 +- 0.01202,
// separation 0.43447 +- 0.00361 pm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

// Gives each test the measurement in its own folder under the name the scripts type, and reads
// back what a run leaves there: a screen or the journal.
class Doublet : public kvtest::TempDirTest {
  protected:
    Doublet() : kvtest::TempDirTest("doublet") {}
    void SetUp() override {
        // Comes first, because the copy below needs the folder of the base class.
        kvtest::TempDirTest::SetUp();
        fs::copy_file(fs::path(KV_REAL_DATA_DIR) / "mo-kalpha-4th-order.dat", dir / "MOKA4.DAT");
    }
    // Joins the 30 rows, numbered from 1, into one text, so that positions in it follow the order
    // on the screen.
    std::string screen(const std::string& name) const {
        std::string all;
        for (int r = 1; r <= 30; ++r) all += kvtest::fileRow(dir / name, r) + "\n";
        return all;
    }
    // The journal's value, sigma and unit of each line of one quantity.
    std::vector<std::vector<std::string>> journal(const std::string& quantity) const {
        std::vector<std::vector<std::string>> found;
        std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> f;
            std::size_t start = 0;
            // Only the first five fields are cut out. The text after them may hold commas of its
            // own and is searched in the whole line, kept as the fourth entry.
            for (int k = 0; k < 5; ++k) {
                const std::size_t comma = line.find(',', start);
                f.push_back(line.substr(start, comma - start));
                start = comma + 1;
            }
            if (f[1] == quantity) found.push_back({f[2], f[3], f[4], line});
        }
        return found;
    }
};

TEST_F(Doublet, LineasAddsTheDoubletBelowItsRows) {
    // The snapshot comes before the last key, while the box is still open.
    kvtest::runScript(dir,
                      "F{enter}nMOKA4.DAT{enter}{esc}CnN" + kvtest::textShot(dir / "box") + " ");
    const std::string box = screen("box");
    // The rows in order, the doublet's after the weighting.
    const char* rows[] = {" Sin ponderar: tiempo de medida desconocido",
                          " Doblete K alfa, orden 4: dos gaussianas de una anchura",
                          " K alfa1: 70.8793 ± 0.0018 pm",
                          " K alfa2: 71.3138 ± 0.0035 pm",
                          " K alfa2/K alfa1: 0.531 ± 0.012",
                          " Separación: 0.4345 ± 0.0036 pm (tablas 0.428)"};
    // Each search starts where the last row was found, so a row that is present but too high up
    // fails as well.
    std::size_t at = 0;
    for (const char* row : rows) {
        const std::size_t found = box.find(row, at);
        ASSERT_NE(found, std::string::npos) << row << "\n" << box;
        at = found;
    }
    struct Value {
        const char* quantity;
        // Which of the quantity's journal lines is meant, in the order they were written.
        std::size_t index;
        double value, sigma;
        const char* unit;
    };
    // The journal has more digits than the box: 70.87930 and 0.00182 here are 70.8793 ± 0.0018
    // there.
    const Value values[] = {
        {"line_lambda_doublet", 0, 70.87930, 0.00182, "pm"},
        {"line_lambda_doublet", 1, 71.31377, 0.00352, "pm"},
        {"kalpha_ratio", 0, 0.53107, 0.01202, ""},
        {"kalpha_separation", 0, 0.43447, 0.00361, "pm"},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(v.quantity);
        const auto lines = journal(v.quantity);
        // The doublet wavelength has a line for each of its two components, the other quantities
        // one. The ASSERT also keeps v.index in range.
        ASSERT_EQ(lines.size(), std::string(v.quantity) == "line_lambda_doublet" ? 2u : 1u);
        const auto& l = lines[v.index];
        // Allows two units in the fifth decimal, the last one the expected figures give.
        EXPECT_NEAR(std::stod(l[0]), v.value, 2e-5);
        EXPECT_NEAR(std::stod(l[1]), v.sigma, 2e-5);
        // The ratio is a pure number, so its unit field must be empty.
        EXPECT_EQ(l[2], v.unit);
        EXPECT_TRUE(contains(l[3], "order 4")) << l[3];
        EXPECT_TRUE(contains(l[3], "separation free")) << l[3];
    }
}

TEST_F(Doublet, TheRowsInEnglish) {
    const fs::path keys = dir / "keys.txt";
    // "u" is the English hot key for the read that "n" starts in the Spanish script.
    kvtest::writeFile(keys,
                      "F{enter}uMOKA4.DAT{enter}{esc}CnN{text " + (dir / "box").string() + "} ");
    // Starts the real program, as --lang is an option of its command line. Its output is thrown
    // away; the box is read from the snapshot.
    const std::string cmd = "KELVANO_ICA='" + (dir / "ica.bin").string() + "' '" +
                            std::string(KV_BINARY_DIR) + "/kelvano' --lang en --keys '" +
                            keys.string() + "' --drive-c '" + dir.string() +
                            "' >/dev/null 2>&1 </dev/null";
    // Zero means that the shell ran and the program ended with status 0.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string box = screen("box");
    // Here the rows are only looked for, not their order; the figures must equal the Spanish ones.
    for (const char* row :
         {" K alpha doublet, order 4: two Gaussians of one width", " K alpha1: 70.8793 ± 0.0018 pm",
          " K alpha2/K alpha1: 0.531 ± 0.012", " Separation: 0.4345 ± 0.0036 pm (tables 0.428)"})
        EXPECT_TRUE(contains(box, row)) << row << "\n" << box;
}

}  // namespace
