// --dead-time, --voltage-scan and --beer-lambert on the lab's real tables,
// and how each ends: its table and status 0, or status 1 with one line, or
// 2 on a usage error. The expected numbers come from tools/tables_expect.py,
// which works them out from the formulas with numpy and scipy.
#include "app/table_modes.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "science/reference_data.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// The build passes the data directory in as a macro. As an fs::path it takes a relative name with
// the / operator.
const fs::path kReal = KV_REAL_DATA_DIR;

// One captured run: the status, both streams as text, and the table cut into cells. The status
// starts at -1, which differs from the 0, 1 and 2 the program ends with.
struct Printed {
    int status = -1;
    // The first cell is the key and is not kept among the values, so index 0 is the second column
    // of the printed line.
    std::map<std::string, std::vector<std::string>> rows;  // by the first cell
    std::string out, err;
    // In the fit rows checked here, cell 0 is the value and cell 1 its uncertainty. A missing row,
    // a short row or an empty cell records a failure and returns -1e300. The comparison that
    // follows then fails too, and the test goes on without an out-of-range access.
    double value(const std::string& name, std::size_t cell = 0) const {
        const auto it = rows.find(name);
        if (it == rows.end() || it->second.size() <= cell || it->second[cell].empty()) {
            ADD_FAILURE() << "no " << name << " cell " << cell << " in\n" << out;
            return -1e300;
        }
        // std::stod reads a leading number and throws when the cell has none, which gtest reports
        // as a failure of the test.
        return std::stod(it->second[cell]);
    }
};

// Takes a callable that writes to two streams and returns a status, so one helper serves all three
// modes in-process, without starting the program.
template <class Print>
Printed printed(Print print) {
    std::ostringstream out, err;
    Printed p;
    p.status = print(out, err);
    p.out = out.str();
    p.err = err.str();
    std::istringstream in(p.out);
    // Cuts each line at its tabs: "U0_kV\t22.2781\t0.2597" becomes the key U0_kV with the cells
    // 22.2781 and 0.2597. An empty cell between two tabs is kept as "", so later cells hold their
    // index. A blank line gives no cells and is passed over, since front() needs at least one.
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream l(line);
        for (std::string c; std::getline(l, c, '\t');) cells.push_back(c);
        if (cells.empty()) continue;
        const std::string name = cells.front();
        cells.erase(cells.begin());
        // emplace does not overwrite: if a name is printed twice, the first row stays and the
        // later one is dropped.
        p.rows.emplace(name, cells);
    }
    return p;
}

// tools/tables_expect.py dead-time tests/data/real/labs/deadtime-rate-vs-current-p5.txt
TEST(TableModes, DeadTimeFromTheRateAgainstTheCurrent) {
    const Printed p = printed([](std::ostream& o, std::ostream& e) {
        return app::printDeadTime((kReal / "labs/deadtime-rate-vs-current-p5.txt").string(), o, e);
    });
    // An ASSERT, so that a failed run stops here with its error text and does not go on to report
    // every row as missing.
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    EXPECT_NEAR(p.value("a_nonparalysable_per_s_mA"), 33804, 1);
    EXPECT_NEAR(p.value("a_nonparalysable_per_s_mA", 1), 2488, 1);
    EXPECT_NEAR(p.value("tau_nonparalysable_us"), 121.541, 0.01);
    EXPECT_NEAR(p.value("tau_nonparalysable_us", 1), 4.962, 0.01);
    EXPECT_NEAR(p.value("rms_nonparalysable_per_s"), 318.36, 0.1);
    EXPECT_NEAR(p.value("tau_nonparalysable_weighted_us"), 129.910, 0.01);
    EXPECT_NEAR(p.value("tau_nonparalysable_weighted_us", 1), 5.520, 0.01);
    EXPECT_NEAR(p.value("chi2_per_ndf_nonparalysable"), 26.958, 0.01);
    EXPECT_NEAR(p.value("a_paralysable_per_s_mA"), 21592, 1);
    EXPECT_NEAR(p.value("tau_paralysable_us"), 56.675, 0.01);
    EXPECT_NEAR(p.value("tau_paralysable_us", 1), 2.279, 0.01);
    EXPECT_NEAR(p.value("rms_paralysable_per_s"), 590.85, 0.1);
    EXPECT_NEAR(p.value("tau_paralysable_weighted_us"), 58.112, 0.01);
    EXPECT_NEAR(p.value("tau_paralysable_weighted_us", 1), 2.873, 0.01);
    EXPECT_NEAR(p.value("chi2_per_ndf_paralysable"), 114.737, 0.01);
    ASSERT_EQ(p.rows.count("better_model"), 1u);
    // Both measures agree on this choice: the rms is 318.36 against 590.85 and the weighted chi2
    // per degree of freedom 26.958 against 114.737.
    EXPECT_EQ(p.rows.at("better_model").at(0), "non-paralysable");
    // F = e^tau of the better model.
    EXPECT_NEAR(p.value("F"), std::exp(121.541e-6), 1e-7);
    // The uncertainty is carried through the exponential: dF = e^tau * dtau, with tau in seconds.
    // For 4.962 us that is about 4.963e-6, so the tolerance of 1e-7 still tells it apart from
    // zero.
    EXPECT_NEAR(p.value("F", 1), std::exp(121.541e-6) * 4.962e-6, 1e-7);
    // The factor is the square root of the chi2 per degree of freedom checked above: sqrt(26.958)
    // = 5.19, printed as 5.2.
    EXPECT_NE(p.out.find("note\tweighted non-paralysable: sigma x 5.2 from the scatter"),
              std::string::npos);
}

// tools/tables_expect.py voltage-scan tests/data/real/labs/mo-lif-7.5deg-voltage-scan-pap2.txt
//     7.5 402.63   (LiF's 2d in the reference tables)
TEST(TableModes, VoltageScanOnsetAndPlanck) {
    core::ReferenceParams lif;
    const std::optional<science::Crystal> c = science::findCrystal("LiF");
    ASSERT_TRUE(c);
    // The expected numbers below were worked out with 2d = 402.63 pm. If the reference table gave
    // another value, this stops the test before the wavelength and h fail for a reason that is
    // harder to see.
    ASSERT_NEAR(c->twoD, 402.63, 0.005);
    lif.crystal = c->label();
    lif.crystalTwoD = c->twoD;
    const Printed p = printed([&](std::ostream& o, std::ostream& e) {
        return app::printVoltageScan((kReal / "labs/mo-lif-7.5deg-voltage-scan-pap2.txt").string(),
                                     7.5, lif, o, e);
    });
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_NEAR(p.value("background_per_s"), 2.2667, 0.001);
    // Bragg's law in first order: 402.63 pm * sin(7.5 degrees) = 52.5538 pm.
    EXPECT_NEAR(p.value("lambda_pm"), 52.5538, 0.002);
    EXPECT_NEAR(p.value("chi2_per_ndf"), 0.070, 0.006);
    EXPECT_NEAR(p.value("U0_kV"), 22.2781, 0.001);
    EXPECT_NEAR(p.value("U0_kV", 1), 0.2597, 0.001);
    // From h = e * U0 * lambda / c, with the 22.2781 kV and 52.5538 pm above. The uncertainty
    // keeps the relative size of the onset's: 6.25708 * 0.2597 / 22.2781 = 0.0729.
    EXPECT_NEAR(p.value("h_1e-34Js"), 6.25708, 0.0002);
    EXPECT_NEAR(p.value("h_1e-34Js", 1), 0.07295, 0.0002);
    // The line starts at 24 kV; 23 kV is in the foot of the onset.
    EXPECT_EQ(p.rows.at("23").at(1), "onset");
    // The key is the voltage exactly as printed, "24" and not "24.0"; at() throws if there is no
    // such row. Cell 1 is the third printed column.
    EXPECT_EQ(p.rows.at("24").at(1), "line");
    EXPECT_EQ(p.rows.at("22").at(1), "background");
}

// tools/tables_expect.py beer-lambert-xry 741.25,312.75,139.7,72.35,31.05,18.15,6.25 0 10 0.05 20
// tools/tables_expect.py beer-lambert tests/data/real/labs/al-thickness-series-p5.txt
TEST(TableModes, BeerLambertOnTheWheelFileAndTheThicknessTable) {
    // The 0.05 is millimetres of absorber per degree of the wheel, so 60 degrees is 3 mm. As a
    // rough check, ln(741.25 / 6.25) = 4.78 over 0.3 cm gives 15.9 /cm, close to the fitted 15.76.
    // The empty string names no absorber and NAN gives no separate rate.
    const Printed wheel = printed([](std::ostream& o, std::ostream& e) {
        return app::printBeerLambert(
            (kReal / "xry/mo-al-thickness-21kv-zr-filter-7pt.xry").string(), 0.05, "", NAN, o, e);
    });
    ASSERT_EQ(wheel.status, 0) << wheel.err;
    EXPECT_NEAR(wheel.value("mu_1_per_cm"), 15.7631, 0.001);
    EXPECT_NEAR(wheel.value("mu_1_per_cm", 1), 0.3810, 0.001);
    EXPECT_NEAR(wheel.value("chi2_per_ndf"), 13.391, 0.006);
    // A count, read back from the text as a whole number, so an exact comparison of doubles holds.
    EXPECT_EQ(wheel.value("points_used"), 7);
    // No row for a second coefficient may appear here; the thickness table further down does print
    // one.
    EXPECT_EQ(wheel.rows.count("mu_2_1_per_cm"), 0u);

    // tools/tables_expect.py mu-over-rho 15.7631 0.3810 Al
    const Printed al = printed([](std::ostream& o, std::ostream& e) {
        return app::printBeerLambert(
            (kReal / "xry/mo-al-thickness-21kv-zr-filter-7pt.xry").string(), 0.05, "Al", NAN, o, e);
    });
    ASSERT_EQ(al.status, 0) << al.err;
    EXPECT_NEAR(al.value("density_g_per_cm3"), 2.6989, 0.0001);
    // The coefficient divided by the density: 15.7631 / 2.6989 = 5.84056. The uncertainty is
    // divided the same way: 0.3810 / 2.6989 = 0.14117.
    EXPECT_NEAR(al.value("mu_over_rho_cm2_per_g"), 5.84056, 0.0002);
    EXPECT_NEAR(al.value("mu_over_rho_cm2_per_g", 1), 0.14117, 0.0002);
    EXPECT_NEAR(al.value("lambda_tabulated_pm"), 74.386, 0.02);
    EXPECT_NEAR(al.value("lambda_tabulated_pm", 1), 0.615, 0.02);

    // Half the thickness per degree doubles mu.
    const Printed half = printed([](std::ostream& o, std::ostream& e) {
        return app::printBeerLambert(
            (kReal / "xry/mo-al-thickness-21kv-zr-filter-7pt.xry").string(), 0.025, "", NAN, o, e);
    });
    // The rates fix the product of mu and thickness, so 0.025 in place of 0.05 must give 31.5262.
    // The tolerance is doubled along with the value.
    EXPECT_NEAR(half.value("mu_1_per_cm"), 2 * 15.7631, 0.002);

    const Printed table = printed([](std::ostream& o, std::ostream& e) {
        return app::printBeerLambert((kReal / "labs/al-thickness-series-p5.txt").string(), 0.05, "",
                                     NAN, o, e);
    });
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NEAR(table.value("mu_1_per_cm"), 7.5431, 0.001);
    EXPECT_NEAR(table.value("mu_1_per_cm", 1), 0.3433, 0.001);
    EXPECT_NEAR(table.value("chi2_per_ndf"), 20.772, 0.006);
    EXPECT_NEAR(table.value("mu_2_1_per_cm"), 7.7443, 0.001);
    EXPECT_NEAR(table.value("mu_2_1_per_cm", 1), 0.4299, 0.001);
    EXPECT_NEAR(table.value("chi2_per_ndf_2"), 14.137, 0.006);
}

// The wheel's series without its open position (0 degrees, 741.25 1/s):
// tools/tables_expect.py beer-lambert-xry 312.75,139.7,72.35,31.05,18.15,6.25 10 10 0.05 20
// gives mu 14.9399 +- 0.3950 /cm; that rate given apart as --zero-rate
// makes it the whole wheel's fit again (15.7631 +- 0.3810).
TEST(TableModes, BeerLambertTakesTheRateAtZeroThicknessMeasuredApart) {
    // Two edits take the open position out of the file's text: the start angle goes from 0 to 10,
    // and the count from 7 to 6 together with the first rate. Both are needed to keep the header
    // in step with the data, as 10 to 60 degrees in steps of 10 is six points. The leading line
    // break ties each match to the start of a line.
    std::string x = kvtest::readFile(kReal / "xry/mo-al-thickness-21kv-zr-filter-7pt.xry");
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"\r\n0 60 10 10 ", "\r\n10 60 10 10 "},
          {"\r\n1 7\r\n741.25\t\r\n", "\r\n1 6\r\n"}}) {
        const std::size_t at = x.find(from);
        // Without a match, replace() at npos would throw; this names the text that was not found
        // instead.
        ASSERT_NE(at, std::string::npos) << from;
        x.replace(at, from.size(), to);
    }
    const fs::path open = kvtest::tempDir("beer-lambert") / "open.xry";
    kvtest::writeFile(open, x);
    // Both fits read the same edited file, so the rate at zero thickness is all that differs
    // between them.
    const auto run = [&](double zeroRate) {
        return printed([&](std::ostream& o, std::ostream& e) {
            return app::printBeerLambert(open.string(), 0.05, "", zeroRate, o, e);
        });
    };
    const Printed alone = run(NAN);
    ASSERT_EQ(alone.status, 0) << alone.err;
    EXPECT_NEAR(alone.value("mu_1_per_cm"), 14.9399, 0.001);
    EXPECT_NEAR(alone.value("mu_1_per_cm", 1), 0.3950, 0.001);
    EXPECT_EQ(alone.value("points_used"), 6);
    const Printed given = run(741.25);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_NEAR(given.value("mu_1_per_cm"), 15.7631, 0.001);
    EXPECT_NEAR(given.value("mu_1_per_cm", 1), 0.3810, 0.001);
    // The six points of the file and the given rate, which counts as a point of the fit.
    EXPECT_EQ(given.value("points_used"), 7);
    // The given rate also has its own row in the table, at thickness 0.0000.
    EXPECT_NE(given.out.find("0.0000\t741.25\t"), std::string::npos) << given.out;
}

struct Result {
    int status = -1;
    std::string out, err;
};

// Runs the built program through the shell. The caller must quote paths inside args, as they are
// pasted in unchanged. Input comes from /dev/null, so a read from stdin ends at once and cannot
// hang the test.
Result runKelvano(const std::string& args) {
    const fs::path dir = kvtest::tempDir("table-modes-run");
    const std::string cmd = "'" + std::string(KV_BINARY_DIR) + "/kelvano' " + args + " >'" +
                            (dir / "out").string() + "' 2>'" + (dir / "err").string() +
                            "' </dev/null";
    const int rc = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not the exit code. A shell that could not start or was
    // ended by a signal becomes -1, which matches no case.
    r.status = (rc != -1 && WIFEXITED(rc)) ? WEXITSTATUS(rc) : -1;
    r.out = kvtest::readFile(dir / "out");
    r.err = kvtest::readFile(dir / "err");
    return r;
}

// Each mode on the program: 0 with its table, 1 with one line and nothing
// printed, 2 on a usage error.
TEST(TableModes, HowEachModeEnds) {
    const fs::path dir = kvtest::tempDir("table-modes-files");
    // Writes a small input file and returns its path in single quotes, ready for the command line.
    // The temporary stream closes at the end of its statement, so the text is on disk before the
    // program runs.
    auto file = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return "'" + (dir / name).string() + "'";
    };
    const std::string comma = file("comma.txt", "I rate\n0.1 2578\n0.2 3495,5\n");
    const std::string one = file("one.txt", "0.1 2578\n");
    const std::string flat = file("flat.txt", "20 5\n21 5\n22 5\n23 5\n24 5\n");
    const std::string five = file("five.txt", "1 2 3 4 5\n");
    // The quote opened here is closed in each case, after the file name.
    const std::string labs = "'" + (kReal / "labs").string() + "/";
    struct Case {
        std::string args;
        int status;
        std::string err;  // a part of the one line on stderr ("" for none)
    };
    const std::vector<Case> cases{
        {"--dead-time " + labs + "deadtime-rate-vs-current-p5.txt'", 0, ""},
        {"--voltage-scan " + labs + "mo-lif-7.5deg-voltage-scan-pap2.txt' --angle 7.5", 0, ""},
        {"--beer-lambert " + labs + "al-thickness-series-p5.txt'", 0, ""},
        {"--dead-time " + comma, 1, "comma.txt: line 3: '3495,5': a decimal comma"},
        {"--dead-time " + one, 1, "the models do not fit (1 points"},
        {"--dead-time " + five, 1, "5 columns; a dead-time table has"},
        {"--dead-time '" + (dir / "absent").string() + "'", 1, "cannot open"},
        {"--dead-time '" + dir.string() + "'", 1, "is not a file"},
        {"--voltage-scan " + flat + " --angle 7.5", 1, "no onset"},
        {"--beer-lambert " + five, 1, "5 columns; a thickness table has"},
        {"--beer-lambert " + one, 1, "no attenuation"},
        {"--beer-lambert '" + (kReal / "xry/mo-al-thickness-21kv-zr-filter-7pt.xry").string() +
             "' --zero-rate 700",
         1, "its own point at zero thickness"},
        {"--beer-lambert " + labs + "al-thickness-series-p5.txt' --zero-rate 700", 1,
         "--zero-rate goes with a series"},
        {"--beer-lambert " + one + " --zero-rate 0", 2, "--zero-rate takes a rate in 1/s above 0"},
        {"--voltage-scan " + flat, 2, "--voltage-scan needs --angle DEG"},
        {"--dead-time", 2, "usage: kelvano --dead-time FILE"},
    };
    for (const Case& c : cases) {
        const Result r = runKelvano(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << c.args;
            EXPECT_NE(r.out.find('\t'), std::string::npos) << c.args;
            continue;
        }
        EXPECT_EQ(r.out, "") << c.args;
        // Searching backwards from position 0 can match only there, so this tests that the message
        // starts with the program's name.
        EXPECT_EQ(r.err.rfind("kelvano: ", 0), 0u) << r.err;
        if (c.status == 1) {
            // Only status 1 promises a single line; the number of lines of a usage error is not
            // checked.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << "\n" << r.err;
    }
}

}  // namespace
