// Calcular, Duane-Hunt over several files marked in the file list (F2 or
// Tab in the name box, Ins or the space bar to mark, Return to take them):
// one lab's single-voltage set, the box and the journal against kelvano
// --duane-hunt on the same files; and a file taken from the list without
// marking, which is the one-file command as before.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/experiments.h"
#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kReal = KV_REAL_DATA_DIR;

struct JournalLine {
    std::string quantity;
    double value = NAN, sigma = NAN;
    std::string line;
};
std::vector<JournalLine> journal(const fs::path& dir) {
    std::vector<JournalLine> found;
    if (!fs::exists(dir / "KELVANO.CSV")) return found;
    std::istringstream in(kvtest::readFile(dir / "KELVANO.CSV"));
    std::string header;
    std::getline(in, header);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::size_t start = 0;
        for (int k = 0; k < 4; ++k) {
            const std::size_t comma = line.find(',', start);
            f.push_back(line.substr(start, comma - start));
            start = comma + 1;
        }
        found.push_back({f[1], std::stod(f[2]), f[3].empty() ? NAN : std::stod(f[3]), line});
    }
    return found;
}

// The command line's table: each row's cells by its first cell (the file
// for a series row of several files).
std::map<std::string, std::vector<std::string>> rowsOf(const std::string& table) {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream in(table);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream l(line);
        for (std::string c; std::getline(l, c, '\t');) cells.push_back(c);
        if (!cells.empty()) rows[cells.front()] = cells;
    }
    return rows;
}

class DuaneHuntFiles : public kvtest::TempDirTest {
  protected:
    DuaneHuntFiles() : kvtest::TempDirTest("duanehuntfiles") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
            fs::copy_file(e.path(), dir / e.path().filename());
        // 2025-06-24: 26 kV (a day apart), 27 to 35 kV without 30.
        names.push_back("mo-nacl-26kv-2to6deg.xry");
        fs::copy_file(kReal / "xry" / names.back(), dir / names.back());
        for (int kV : {27, 28, 29, 31, 32, 33, 34, 35}) {
            names.push_back("mo-nacl-" + std::to_string(kV) + "kv-0624-1series.xry");
            fs::copy_file(kReal / "labs" / names.back(), dir / names.back());
        }
        fs::copy_file(kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry", dir / "DH9.XRY");
    }
    std::vector<std::string> names;
};

TEST_F(DuaneHuntFiles, TheMarkedSetGivesWhatTheCommandLineGives) {
    // Each file found by typing its name in the list, marked by turns with
    // Ins and the space bar.
    std::string keys = "CH{tab}";
    for (std::size_t i = 0; i < names.size(); ++i) keys += names[i] + (i % 2 ? " " : "{ins}");
    auto run = kvtest::runScript(dir, keys + "{enter}" + kvtest::textShot(dir / "box") + " ");
    const std::string box = kvtest::readFile(dir / "box");

    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back((dir / n).string());
    std::ostringstream out, err;
    ASSERT_EQ(app::printDuaneHunt(paths, core::ReferenceParams{}, out, err), 0) << err.str();
    auto cli = rowsOf(out.str());

    // Each file's limit: the journal's (its note names the file) as the
    // command line's row of that file, to the digits it prints.
    std::map<std::string, JournalLine> limit;
    std::map<std::string, JournalLine> constant;
    for (const JournalLine& j : journal(dir)) {
        if (j.quantity == "lambda_min") {
            for (const std::string& n : names)
                if (contains(j.line, "file " + n + "\"")) limit[n] = j;
        } else {
            constant[j.quantity] = j;
        }
    }
    ASSERT_EQ(limit.size(), names.size());
    const auto fixed = [](double v, int decimals) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        return std::string(buf);
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::vector<std::string>& row = cli.at(paths[i]);
        EXPECT_EQ(fixed(limit[names[i]].value, 3), row.at(4));
        EXPECT_EQ(fixed(limit[names[i]].sigma, 3), row.at(5));
        EXPECT_TRUE(contains(limit[names[i]].line, "series 1 of 1, " + row.at(2) + " kV"));
        // The box's row: the file's own part of the name, its series, U and
        // the limit.
        const std::string own = names[i].substr(8, 5);
        EXPECT_TRUE(contains(box, own)) << own << "\n" << box;
    }
    for (const auto& [quantity, name] :
         {std::pair<const char*, const char*>{"h", "h_1e-34Js"}, {"h_onset", "h_onset_1e-34Js"}}) {
        SCOPED_TRACE(quantity);
        ASSERT_EQ(constant.count(quantity), 1u);
        EXPECT_EQ(fixed(constant[quantity].value * 1e34, 4), cli.at(name).at(1));
        EXPECT_EQ(fixed(constant[quantity].sigma * 1e34, 4), cli.at(name).at(2));
        EXPECT_TRUE(contains(constant[quantity].line, "9 series of 9 files (" + names[0] + " "));
    }
    EXPECT_EQ(fixed(constant.at("h_method_sigma").value * 1e34, 4),
              cli.at("h_method_sigma_1e-34Js").at(1));
    // tools/experiments_expect.py and tools/onset_expect.py on these files
    // give the figures the command line is held to: flank rule 6.3901 +-
    // 0.0652, onset model 6.2641 +- 0.0498, method sigma 0.1331
    // (tests/app/experiments_test.cpp).
    for (const char* row :
         {"h = (6.390 ± 0.065) E-34 J s", "fichero:serie  U(kV)  lambda min(pm)",
          "27kv-~s.xry:1   27.0  44.306 ± 0.096", "Modelo del inicio: h = (6.264 ± 0.050) E-34 J s",
          "σ del método = 0.133 E-34 J s", "Desviación de las tablas: inicio -5.5 %, flanco -3.6 %",
          "Ningún fichero da su cero"})
        EXPECT_TRUE(contains(box, row)) << row << "\n" << box;
    // The graph: nine limits, the line, the first and last file in its title.
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.graphState, core::GRAPH_DUANE_HUNT);
    EXPECT_EQ(st.curves.duaneHunt.count, 9);
    EXPECT_EQ(st.curves.duaneHuntLine.count, 2);
    EXPECT_EQ(st.curves.duaneHuntFiles, names);
}

TEST_F(DuaneHuntFiles, AFileTakenFromTheListUnmarkedIsTheOneFileCommand) {
    // The 9-series file chosen in the list with Return, nothing marked: the
    // limits and h of that file alone, as when its name is typed
    // (tools/experiments_expect.py duane-hunt: h 6.6369 +- 0.0267, 7 limits).
    auto run =
        kvtest::runScript(dir, "CH{tab}DH9.XRY{enter}" + kvtest::textShot(dir / "box") + " ");
    std::size_t limits = 0;
    double h = NAN;
    for (const JournalLine& j : journal(dir)) {
        if (j.quantity == "lambda_min") {
            ++limits;
            EXPECT_TRUE(contains(j.line, "of 9, ")) << j.line;
            EXPECT_TRUE(contains(j.line, "file DH9.XRY\"")) << j.line;
        }
        if (j.quantity == "h") h = j.value;
    }
    EXPECT_EQ(limits, 7u);
    EXPECT_NEAR(h, 6.6369e-34, 0.0001e-34);
    const std::string box = kvtest::readFile(dir / "box");
    EXPECT_TRUE(contains(box, " serie  U(kV)  lambda min(pm)")) << box;
    EXPECT_FALSE(contains(box, "fichero:serie"));
    EXPECT_EQ(run->st->curves.duaneHuntFiles, std::vector<std::string>{"DH9.XRY"});
}

TEST_F(DuaneHuntFiles, AMarkedFileThatIsNoMeasurementFileIsNamedAndNothingRuns) {
    auto run = kvtest::runScript(
        dir, "CH{tab}DH9.XRY{ins}MO_ZR.DAT{ins}{enter}" + kvtest::textShot(dir / "message") + " ");
    EXPECT_TRUE(contains(kvtest::readFile(dir / "message"),
                         "MO_ZR.DAT: El fichero no es un fichero de medida (.xry)."));
    EXPECT_EQ(run->st->duaneHuntDone, 0);
    EXPECT_FALSE(fs::exists(dir / "KELVANO.CSV"));
}

}  // namespace
