// kelvano --lines FILE --doublet: the lines' table as without it, then the
// doublet's rows ending with Ka1_pm, Ka2_pm, ratio and separation_pm; the
// figures of the 4th-order file from tools/doublet_expect.py
// tests/data/real/mo-kalpha-4th-order.dat 564.0 (unweighted, as a text
// file is read). A spectrum without K alpha keeps its table and exits 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/experiments.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

struct Printed {
    int status;
    std::string out, err;
};

Printed lines(const fs::path& file, bool doublet) {
    std::ostringstream out, err;
    const int s = app::printLines(file.string(), 0, false, {}, out, err, doublet);
    return {s, out.str(), err.str()};
}

std::vector<std::vector<std::string>> rowsOf(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> r;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');) r.push_back(f);
        if (!line.empty() && line.back() == '\t') r.push_back("");
        rows.push_back(r);
    }
    return rows;
}

TEST(LinesDoublet, FourthOrderEndsWithTheDoubletsConstants) {
    const fs::path file = fs::path(KV_REAL_DATA_DIR) / "mo-kalpha-4th-order.dat";
    const Printed plain = lines(file, false), with = lines(file, true);
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, "");
    // The rows without --doublet stand byte for byte at the start.
    ASSERT_EQ(with.out.compare(0, plain.out.size(), plain.out), 0) << with.out;
    const auto rows = rowsOf(with.out.substr(plain.out.size()));
    ASSERT_GE(rows.size(), 6u) << with.out;
    EXPECT_EQ(rows[0][0], "note");
    EXPECT_EQ(rows[0][1],
              "K alpha doublet of order 4 fitted over 29.71 to 30.85 deg (115 points), "
              "unweighted: counting time not known");
    struct Expected {
        const char* name;
        double value, sigma, tabulated;  // tabulated: 0 for none
    };
    // The script's 70.87930 +- 0.00182, 71.31377 +- 0.00352, 0.53107 +-
    // 0.01202, 0.43447 +- 0.00361, width 0.05780 +- 0.00071; the tables
    // (NIST) 70.93 and 71.36 pm.
    const Expected expected[] = {
        {"doublet_width_deg", 0.0578, 0.0007, 0},
        {"doublet_chi2_per_ndf", -1, -1, 0},
        {"Ka1_pm", 70.8793, 0.0018, 70.93},
        {"Ka2_pm", 71.3138, 0.0035, 71.36},
        {"ratio", 0.5311, 0.0120, 0},
        {"separation_pm", 0.4345, 0.0036, 0.43},
    };
    const std::size_t first = rows.size() - std::size(expected);
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        const Expected& e = expected[k];
        const std::vector<std::string>& r = rows[first + k];
        SCOPED_TRACE(e.name);
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[0], e.name);
        if (e.value < 0) {  // unweighted: no chi2/ndf
            EXPECT_EQ(r[1], "");
            continue;
        }
        ASSERT_GE(r.size(), 3u);
        EXPECT_NEAR(std::stod(r[1]), e.value, 1.01e-4);
        EXPECT_NEAR(std::stod(r[2]), e.sigma, 1.01e-4);
        if (e.tabulated > 0) {
            ASSERT_EQ(r.size(), 4u);
            EXPECT_NEAR(std::stod(r[3]), e.tabulated, 0.005);
        } else {
            EXPECT_EQ(r.size(), 3u);
        }
    }
    // Every row between the table and the constants is a note.
    for (std::size_t k = 1; k < first; ++k) EXPECT_EQ(rows[k][0], "note") << k;
}

TEST(LinesDoublet, WithoutKAlphaTheTableStandsAndExitsOne) {
    const fs::path dir = kvtest::tempDir("lines-doublet");
    // K beta alone in first order on NaCl; K alpha (7.2 degrees) lies
    // beyond the scan.
    std::string text = "angle rate lambda\r\n\r\n";
    for (int i = 0; i <= 150; ++i) {
        const double a = 5.5 + 0.01 * i;
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.3f %.3f\r\n", a,
                      5 + 100 * std::exp(-0.5 * std::pow((a - 6.437) / 0.05, 2)),
                      564.02 * std::sin(a * 3.14159265358979 / 180));
        text += line;
    }
    const fs::path file = dir / "kb.dat";
    kvtest::writeFile(file, text);
    const Printed plain = lines(file, false), with = lines(file, true);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(with.status, 1);
    EXPECT_EQ(with.out, plain.out);
    EXPECT_EQ(with.err, "kelvano: " + file.string() + ": no K alpha doublet: no K alpha line\n");
}

TEST(LinesDoublet, TheOptionGoesWithLinesAlone) {
    const app::CommandLine c = app::parseCommandLine({"--lines", "--doublet", "f.dat", "--fit-2d"});
    ASSERT_TRUE(std::holds_alternative<app::LinesOptions>(c));
    EXPECT_TRUE(std::get<app::LinesOptions>(c).doublet);
    EXPECT_TRUE(std::get<app::LinesOptions>(c).fitTwoD);
    EXPECT_FALSE(std::get<app::LinesOptions>(app::parseCommandLine({"--lines", "f.dat"})).doublet);
    const app::CommandLine refused = app::parseCommandLine({"--duane-hunt", "f.xry", "--doublet"});
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(refused));
    EXPECT_EQ(std::get<app::UsageError>(refused).message,
              "option --doublet goes with --lines, not with --duane-hunt");
    EXPECT_NE(app::usageText().find("[--doublet]"), std::string::npos);
}

}  // namespace
