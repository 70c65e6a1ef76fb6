// The --duane-hunt and --lines tables on the real measurement files. The
// expected numbers come from tools/experiments_expect.py, which works them
// out from the formulas with numpy and scipy.
#include "app/experiments.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kReal = KV_REAL_DATA_DIR;

using Row = std::vector<std::string>;

std::vector<Row> table(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Row r;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            r.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) break;
            from = tab + 1;
        }
        rows.push_back(r);
    }
    return rows;
}

// The rows after the header that are not numbered, by their first field.
std::map<std::string, Row> constants(const std::vector<Row>& rows) {
    std::map<std::string, Row> c;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].empty() && !rows[i][0].empty() && !std::isdigit(rows[i][0][0]))
            c[rows[i][0]] = rows[i];
    return c;
}

double num(const Row& r, std::size_t i) {
    return i < r.size() ? std::stod(r[i]) : -1e300;
}

struct Printed {
    int status;
    std::string out, err;
};

Printed duaneHunt(const fs::path& file) {
    std::ostringstream out, err;
    const int s = app::printDuaneHunt({file.string()}, {}, out, err);
    return {s, out.str(), err.str()};
}

Printed lines(const fs::path& file, int series = 0, bool twoD = false) {
    std::ostringstream out, err;
    const int s = app::printLines(file.string(), series, twoD, {}, out, err);
    return {s, out.str(), err.str()};
}

TEST(DuaneHuntTable, NineSeriesFile) {
    const fs::path f = kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry";
    const Printed r = duaneHunt(f);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = table(r.out);
    ASSERT_EQ(rows.size(), 1u + 9 + 5);
    EXPECT_EQ(rows[0][0], "series");
    EXPECT_EQ(rows[0].size(), rows[1].size());
    // series, U, lambda_min, sigma (tools/experiments_expect.py duane-hunt)
    struct Expect {
        std::size_t row;
        double lambda, sigma;
    };
    for (const Expect& e :
         {Expect{1, 54.735, 0.109}, Expect{2, 54.697, 0.066}, Expect{4, 46.179, 0.082},
          Expect{7, 37.113, 0.054}, Expect{9, 33.629, 0.112}}) {
        SCOPED_TRACE(e.row);
        EXPECT_NEAR(num(rows[e.row], 3), e.lambda, 0.002);
        EXPECT_NEAR(num(rows[e.row], 4), e.sigma, 0.002);
    }
    EXPECT_EQ(rows[3].back(), "left out: no background before the rise");
    EXPECT_EQ(rows[8].back(), "left out: fewer than 3 points on the flank");
    const auto c = constants(rows);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 6.6369, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.0267, 0.0002);
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 1), -1.702, 0.002);
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 2), 0.187, 0.002);
    EXPECT_EQ(c.at("series_used")[1], "7");
    // Every single series reads h low, by 2 to 5 %.
    for (std::size_t i : {1, 2, 4, 5, 6, 7, 9}) {
        EXPECT_GT(num(rows[i], 5), 6.626 * 0.94) << i;
        EXPECT_LT(num(rows[i], 5), 6.626 * 0.98) << i;
    }
}

TEST(DuaneHuntTable, EightSeriesFileReadsHighOnItsSlowFoot) {
    const fs::path f = kReal / "xry" / "mo-nacl-22to35kv-8series-duanehunt.xry";
    const Printed r = duaneHunt(f);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto c = constants(table(r.out));
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 7.3009, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.2461, 0.0002);
    EXPECT_EQ(c.at("series_used")[1], "5");
}

TEST(DuaneHuntTable, OneSeriesGivesItsLimitAndNoSlope) {
    const fs::path f = kReal / "xry" / "mo-nacl-35kv-1series-from0deg.xry";
    const Printed r = duaneHunt(f);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table(r.out);
    ASSERT_GE(rows.size(), 2u);
    // The whole scan with its lines: the limit is looked for before them.
    EXPECT_NEAR(num(rows[1], 3), 33.550, 0.002);
    EXPECT_NEAR(num(rows[1], 4), 0.055, 0.002);
    EXPECT_EQ(constants(rows).at("h_1e-34Js").back(), "fewer than two series give a limit");
}

TEST(LinesTable, ThirtyFiveKilovoltScanThreeOrders) {
    const fs::path f = kReal / "xry" / "mo-nacl-35kv-1series-from0deg.xry";
    const Printed r = lines(f);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table(r.out);
    ASSERT_GE(rows.size(), 7u);
    EXPECT_EQ(rows[0][0], "n");
    // n, line, angle (tools/experiments_expect.py lines)
    const char* expect[6][3] = {{"1", "Kb", "6.3154"},  {"1", "Ka", "7.1156"},
                                {"2", "Kb", "12.8025"}, {"2", "Ka", "14.4508"},
                                {"3", "Kb", "19.4851"}, {"3", "Ka", "22.0567"}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i + 1][0], expect[i][0]);
        EXPECT_EQ(rows[i + 1][1], expect[i][1]);
        EXPECT_NEAR(num(rows[i + 1], 2), std::stod(expect[i][2]), 0.0002);
    }
    const auto c = constants(rows);
    EXPECT_NEAR(num(c.at("line_Ka_pm"), 1), 70.8902, 0.001);
    EXPECT_NEAR(num(c.at("line_Ka_pm"), 2), 0.0295, 0.001);
    EXPECT_NEAR(num(c.at("line_Kb_pm"), 1), 63.0265, 0.001);
    EXPECT_NEAR(num(c.at("line_Kb_pm"), 2), 0.0406, 0.001);
    EXPECT_NEAR(num(c.at("offset_deg"), 1), -0.1050, 0.0002);
    EXPECT_NEAR(num(c.at("offset_deg"), 2), 0.0047, 0.0002);
}

TEST(LinesTable, FourthOrderDoubletAndSiliconTwoD) {
    const fs::path doublet = kReal / "mo-kalpha-4th-order.dat";
    const fs::path si = kReal / "xry" / "mo-si111-35kv-oldformat.xry";
    const Printed d = lines(doublet);
    ASSERT_EQ(d.status, 0) << d.err;
    auto c = constants(table(d.out));
    EXPECT_NEAR(num(c.at("line_Ka2_pm"), 1) - num(c.at("line_Ka1_pm"), 1), 0.4279, 0.002);
    EXPECT_EQ(c.at("offset_deg").back(), "held (no line in two orders)");

    const Printed s = lines(si, 1, true);
    ASSERT_EQ(s.status, 0) << s.err;
    c = constants(table(s.out));
    EXPECT_NEAR(num(c.at("two_d_pm"), 1), 628.6624, 0.002);
    EXPECT_NEAR(num(c.at("two_d_pm"), 2), 0.5436, 0.002);
    EXPECT_NEAR(num(c.at("offset_deg"), 1), -0.0024, 0.0002);
}

TEST(ExperimentTables, BadFilesGiveOneLineAndStatusOne) {
    const auto dir = kvtest::tempDir("experiments-bad");
    kvtest::writeFile(dir / "text.dat", "1 2 3\n4 5 6\n");
    kvtest::writeFile(dir / "cut.xry", "XR01\r\n\r\n");
    kvtest::writeFile(dir / "flat.dat", "");
    struct Case {
        const char* what;
        Printed r;
        std::string inMessage;
    };
    const fs::path one = kReal / "xry" / "mo-nacl-26kv-2to6deg.xry";
    const std::vector<Case> cases{
        {"missing", duaneHunt(dir / "none.xry"), "cannot open"},
        {"a folder", lines(dir), "is not a file"},
        {"text for Duane-Hunt", duaneHunt(dir / "text.dat"), "not a measurement file"},
        {"damaged", duaneHunt(dir / "cut.xry"), "cut.xry: line"},
        {"empty spectrum", lines(dir / "flat.dat"), "flat.dat"},
        {"too few points for lines", lines(dir / "text.dat"), "no peaks"},
        {"series not there", lines(one, 2), "no series 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.r.status, 1);
        EXPECT_EQ(c.r.out, "");
        EXPECT_EQ(c.r.err.rfind("kelvano: ", 0), 0u) << c.r.err;
        EXPECT_EQ(c.r.err.find('\n'), c.r.err.size() - 1) << c.r.err;
        EXPECT_NE(c.r.err.find(c.inMessage), std::string::npos) << c.r.err;
    }
}

}  // namespace
