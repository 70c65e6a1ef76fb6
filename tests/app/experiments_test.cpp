// The --duane-hunt and --lines tables on the real measurement files, and
// Calcular, Duane-Hunt beside --duane-hunt on every one of them. The
// expected numbers come from tools/experiments_expect.py, which works them
// out from the formulas (Duane-Hunt in plain Python, the lines with numpy
// and scipy).
#include "app/experiments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analysis/commands.h"
#include "platform/platform.h"
#include "tests/support/harness.h"
#include "toolkit/texts.h"

namespace {

namespace fs = std::filesystem;

// The build sets this folder. The tests read its xry and labs subfolders and one .dat at its top.
const fs::path kReal = KV_REAL_DATA_DIR;

using Row = std::vector<std::string>;

// Splits tab-separated output into rows without dropping empty fields, so column numbers stay
// fixed: "a", tab, tab, "b" gives three fields with an empty one in the middle. An empty line
// still gives one empty field, so row[0] exists in every row.
std::vector<Row> table(const std::string& text) {
    std::vector<Row> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        Row r;
        std::size_t from = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', from);
            // On the last field tab is npos and the count is huge; substr cuts it at the end of
            // the line. A line ending in a tab gives a last empty field, because substr may start
            // at size().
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
    // A name printed on several rows, as lambda_min_onset_pm is, keeps its last row only. In a
    // table of several files the series rows start with a path, so they land in this map too,
    // under their paths.
    std::map<std::string, Row> c;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (!rows[i].empty() && !rows[i][0].empty() && !std::isdigit(rows[i][0][0]))
            c[rows[i][0]] = rows[i];
    return c;
}

// A field beyond the end of the row gives a number far outside every tolerance, so the check fails
// instead of reading out of bounds. A field that is there but empty makes std::stod throw, which
// also fails the test.
double num(const Row& r, std::size_t i) {
    return i < r.size() ? std::stod(r[i]) : -1e300;
}

// The fields stand in the order in which the helpers below fill them: status, output, errors.
struct Printed {
    int status;
    std::string out, err;
};

// Calls the table printer in this process, with string streams in place of the two outputs. A
// default ReferenceParams stands for an apparatus nobody has changed.
Printed duaneHunt(const std::vector<fs::path>& files, const core::ReferenceParams& reference = {}) {
    std::vector<std::string> names;
    for (const fs::path& f : files) names.push_back(f.string());
    std::ostringstream out, err;
    const int s = app::printDuaneHunt(names, reference, out, err);
    return {s, out.str(), err.str()};
}

// The vector type has to be written out: a bare {file} would also initialise a path, pick this
// same overload and call itself without end.
Printed duaneHunt(const fs::path& file, const core::ReferenceParams& reference = {}) {
    return duaneHunt(std::vector<fs::path>{file}, reference);
}

// Passes the series and the 2d choice straight on; the empty braces leave the remaining argument
// at its default. Tests that name no series pass 0.
Printed lines(const fs::path& file, int series = 0, bool twoD = false) {
    std::ostringstream out, err;
    const int s = app::printLines(file.string(), series, twoD, {}, out, err);
    return {s, out.str(), err.str()};
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// be used directly in a test's body to end that test.
#define NEED(file) \
    if (!fs::exists(file)) GTEST_SKIP() << "no file " << (file)

// The real measurement files kept with the sources (copies of the shared
// ones, so always there).
const fs::path kCorpus = fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry";

// The 9-series file with its lines changed by `edit` (the lines without
// their CR LF, 0-based).
std::string nineSeriesEdited(void (*edit)(std::vector<std::string>& lines)) {
    const std::string bytes =
        kvtest::readFile(kCorpus / "real-mo-nacl-22to35kv-9series-duanehunt.xry");
    std::vector<std::string> lines;
    // Splits on CR LF only. Bytes that end in CR LF give a last empty line, which the joining
    // below needs to put that ending back.
    for (std::size_t from = 0;;) {
        const std::size_t end = bytes.find("\r\n", from);
        lines.push_back(bytes.substr(from, end - from));
        if (end == std::string::npos) break;
        from = end + 2;
    }
    edit(lines);
    std::string out;
    // The separator goes before each line but the first, so an edit that changes nothing gives
    // back the same bytes.
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// Line kNineSeriesParams + k of that file (0-based) is the parameter line
// of series k: after the 18 lines of the head and the 63 rows of rates.
constexpr std::size_t kNineSeriesParams = 18 + 63;

// What Calcular, Duane-Hunt showed and wrote for one file read through the
// Leer name box with the apparatus `reference`.
struct MenuRun {
    bool finished = false;                   // the command ran to its end on the keys given
    // Left empty when the run took no snapshot; screenHas then finds nothing.
    std::vector<std::string> screen;         // the box (or the message), 30 rows
    std::map<int, double> lambdaMin, sigma;  // by series, from the journal
    // Unset when the journal has no h line. The values are in J s: 6.6377e-34 here is 6.6377 in
    // the table's h_1e-34Js row.
    std::optional<double> h, sigmaH;
    // Each entry is the whole line, still to be split at its commas. A quantity written more than
    // once keeps the last line.
    std::map<std::string, std::string> journal;  // the other lines by quantity
};

// Runs the menu command on a temporary folder that serves as drive C, with its keys scripted, then
// collects what it left on the screen and in the journal. Texts left null keep the Spanish ones
// that most of the screen checks look for.
MenuRun menuDuaneHunt(const std::string& bytes, const core::ReferenceParams& reference = {},
                      const toolkit::Texts* texts = nullptr) {
    const fs::path dir = kvtest::tempDir("duane-hunt-menu");
    kvtest::writeFile(dir / "F.XRY", bytes);
    kvtest::Direct d(kvtest::typed("F.XRY") + "{text box} ");
    // Has to be set before the command runs: F.XRY is read through this drive, and the journal
    // KELVANO.CSV is looked for in the same folder afterwards.
    d.st->drive = platform::DriveC(dir);
    d.st->reference = reference;
    if (texts) d.ui->texts = texts;
    MenuRun run;
    try {
        analysis::runDuaneHunt(*d.st, *d.ui);
        run.finished = true;
    } catch (const platform::ProgramEnd&) {
    }
    // Takes the first snapshot only. Screen rows count from 1, so row r ends up at index r - 1 of
    // run.screen.
    if (!d.snapshots.empty())
        for (int r = 1; r <= 30; ++r) run.screen.push_back(d.row(0, r));
    // The journal: time,quantity,value,sigma,unit,...,"note" (the note of a
    // limit says "series K of N").
    std::istringstream journal(
        fs::exists(dir / "KELVANO.CSV") ? kvtest::readFile(dir / "KELVANO.CSV") : "");
    // With no journal file the stream is empty and the loop does not run, which leaves the maps
    // empty and h unset.
    for (std::string line; std::getline(journal, line);) {
        std::vector<std::string> field;
        std::size_t from = 0;
        // Only the first four fields are split off. The quoted note comes later in the line, so a
        // comma inside it cannot shift the quantity, the value or the sigma.
        for (int k = 0; k < 4; ++k) {
            const std::size_t comma = line.find(',', from);
            field.push_back(line.substr(from, comma - from));
            from = comma + 1;
        }
        if (field[1] == "lambda_min") {
            // The 8 skips the opening quote and "series ", and std::stoi stops at the next blank:
            // a note "series 5 of 9" gives 5.
            const int series = std::stoi(line.substr(line.find("\"series ") + 8));
            run.lambdaMin[series] = std::stod(field[2]);
            run.sigma[series] = std::stod(field[3]);
        } else if (field[1] == "h") {
            // Written in J s, unlike lambda_min, which the journal gives in pm like the table.
            // Comparisons with the table multiply h by 1e34 first.
            run.h = std::stod(field[2]);
            run.sigmaH = std::stod(field[3]);
        } else {
            run.journal[field[1]] = line;
        }
    }
    return run;
}

// The text has to lie within one screen row. Leading blanks in the text count, so they check the
// indentation as well.
bool screenHas(const MenuRun& run, const std::string& text) {
    for (const std::string& row : run.screen)
        if (kvtest::contains(row, text)) return true;
    return false;
}

// Formats a number with a set number of decimals, so that values can be compared as printed text.
// For an onset h of 6.5915 the difference from 6.62607015 is -0.03457, and fixed(..., 3) gives
// "-0.035".
std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

TEST(DuaneHuntTable, NineSeriesFile) {
    const fs::path f = kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry";
    const Printed r = duaneHunt(f);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto rows = table(r.out);
    // The flank rule's rows, then the onset model's.
    ASSERT_GT(rows.size(), 1u + 9 + 5);
    // Row 0 is the header, rows 1 to 9 are the series and rows 10 to 14 the flank rule's
    // constants, series_used being the last. The size check above keeps these indexes in bounds.
    EXPECT_EQ(rows[9 + 5][0], "series_used");
    EXPECT_EQ(rows[0][0], "series");
    EXPECT_EQ(rows[0].size(), rows[1].size());
    // series, U, lambda_min, sigma (tools/experiments_expect.py duane-hunt)
    struct Expect {
        // With the header at row 0, the row index is also the series number.
        std::size_t row;
        double lambda, sigma;
    };
    for (const Expect& e :
         {Expect{1, 54.735, 0.109}, Expect{2, 54.697, 0.066}, Expect{4, 46.179, 0.082},
          Expect{7, 37.113, 0.054}, Expect{9, 33.629, 0.112}}) {
        SCOPED_TRACE(e.row);
        // In a table of one file, field 3 is the limit in pm, field 4 its sigma, field 5 the h
        // from that series alone, and the last field the reason when a series is left out.
        EXPECT_NEAR(num(rows[e.row], 3), e.lambda, 0.002);
        EXPECT_NEAR(num(rows[e.row], 4), e.sigma, 0.002);
    }
    // Series 3 and 8 keep their rows, with a reason in the last field, but do not enter the fit: 9
    // - 2 = 7, the series_used checked below.
    EXPECT_EQ(rows[3].back(), "left out: no background before the rise");
    EXPECT_EQ(rows[8].back(), "left out: fewer than 3 points on the flank");
    const auto c = constants(rows);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 6.6369, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.0267, 0.0002);
    // The fit is a line in 1/U with a free intercept, which takes up a shift common to the series.
    // With h = 6.6369, hc/e is 1241.9 pm kV; at 35 kV that is 35.48 pm, and less 1.70 it comes to
    // 33.78, near the 33.629 of series 9.
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 1), -1.702, 0.002);
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 2), 0.187, 0.002);
    EXPECT_EQ(c.at("series_used")[1], "7");
    // Every single series reads h low, by 2 to 5 %.
    for (std::size_t i : {1, 2, 4, 5, 6, 7, 9}) {
        // The bounds are 6.228 and 6.493. For series 9, 35 kV and 33.629 pm give e U lambda / c =
        // 6.290, which is 0.949 of 6.626.
        EXPECT_GT(num(rows[i], 5), 6.626 * 0.94) << i;
        EXPECT_LT(num(rows[i], 5), 6.626 * 0.98) << i;
    }
}

TEST(DuaneHuntTable, EightSeriesFileReadsHighOnItsSlowFoot) {
    const fs::path f = kReal / "xry" / "mo-nacl-22to35kv-8series-duanehunt.xry";
    const Printed r = duaneHunt(f);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto c = constants(table(r.out));
    // This is what the flank rule gives on this file, about 10 % above the tabulated 6.626. The
    // test holds the calculation to that result, not to the tabulated constant.
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 7.3009, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.2461, 0.0002);
    EXPECT_EQ(c.at("series_used")[1], "5");
}

TEST(DuaneHuntTable, OneSeriesGivesItsLimitAndNoSlope) {
    const fs::path f = kReal / "xry" / "mo-nacl-35kv-1series-from0deg.xry";
    const Printed r = duaneHunt(f);
    // The table, and no constant: exit 1 with the reason.
    ASSERT_EQ(r.status, 1) << r.err;
    // Compared whole, so a change of wording or a second line on the error stream fails the test.
    // The table is still printed, unlike for the files that cannot be used at all.
    EXPECT_EQ(r.err, "kelvano: no Planck constant: one series alone gives a limit\n");
    const auto rows = table(r.out);
    ASSERT_GE(rows.size(), 2u);
    // The whole scan with its lines: the limit is looked for before them.
    EXPECT_NEAR(num(rows[1], 3), 33.550, 0.002);
    EXPECT_NEAR(num(rows[1], 4), 0.055, 0.002);
    // The h row is there even without a value, with the reason in its last field. If the row were
    // missing, at() would throw and fail the test.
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
    // In each order K beta comes before K alpha, because the shorter wavelength is reflected at
    // the smaller angle. The i + 1 steps over the header.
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
    // The offset is what the measured angles have over the Bragg angles. With 2d = 564 pm, 70.89
    // pm in first order belongs at 7.22 degrees; adding -0.105 gives 7.115, the K alpha angle of
    // the first order above.
    EXPECT_NEAR(num(c.at("offset_deg"), 1), -0.1050, 0.0002);
    EXPECT_NEAR(num(c.at("offset_deg"), 2), 0.0047, 0.0002);
}

TEST(LinesTable, FourthOrderDoubletAndSiliconTwoD) {
    const fs::path doublet = kReal / "mo-kalpha-4th-order.dat";
    const fs::path si = kReal / "xry" / "mo-si111-35kv-oldformat.xry";
    const Printed d = lines(doublet);
    ASSERT_EQ(d.status, 0) << d.err;
    auto c = constants(table(d.out));
    // With the offset held, an error in the zero moves both lines of the doublet almost alike and
    // hardly changes their distance, which is what is checked here.
    EXPECT_NEAR(num(c.at("line_Ka2_pm"), 1) - num(c.at("line_Ka1_pm"), 1), 0.4279, 0.002);
    EXPECT_EQ(c.at("offset_deg").back(), "held (no line in two orders)");

    // Series 1 with the 2d asked for: the table then has a two_d_pm row beside the offset.
    const Printed s = lines(si, 1, true);
    ASSERT_EQ(s.status, 0) << s.err;
    c = constants(table(s.out));
    EXPECT_NEAR(num(c.at("two_d_pm"), 1), 628.6624, 0.002);
    EXPECT_NEAR(num(c.at("two_d_pm"), 2), 0.5436, 0.002);
    EXPECT_NEAR(num(c.at("offset_deg"), 1), -0.0024, 0.0002);
}

TEST(ExperimentTables, BadFilesGiveOneLineAndStatusOne) {
    const auto dir = kvtest::tempDir("experiments-bad");
    // Two rows of plain numbers serve two cases: Duane-Hunt refuses them as no measurement file,
    // while the lines command reads them and finds no peaks.
    kvtest::writeFile(dir / "text.dat", "1 2 3\n4 5 6\n");
    kvtest::writeFile(dir / "cut.xry", "XR01\r\n\r\n");
    kvtest::writeFile(dir / "flat.dat", "");
    struct Case {
        const char* what;
        Printed r;
        std::string inMessage;
    };
    // Puts zeros in the first two fields of all nine parameter lines, where series 5 has "28 28"
    // for its 28 kV. The points stay, so only the missing voltage can be the reason for the
    // refusal.
    kvtest::writeFile(dir / "novolt.xry", nineSeriesEdited([](std::vector<std::string>& l) {
                          for (std::size_t k = 0; k < 9; ++k)
                              l[kNineSeriesParams + k] = "0 0 1 30 0.1";
                      }));
    const fs::path one = kReal / "xry" / "mo-nacl-26kv-2to6deg.xry";
    const fs::path good = kCorpus / "real-mo-nacl-26kv-2to6deg.xry";
    // The commands run while this list is built, so the files above must be written before it. The
    // loop below only looks at the stored results.
    const std::vector<Case> cases{
        {"missing", duaneHunt(dir / "none.xry"), "cannot open"},
        {"missing after a good one", duaneHunt(std::vector<fs::path>{good, dir / "none.xry"}),
         "cannot open '" + (dir / "none.xry").string() + "'"},
        {"damaged before a good one", duaneHunt(std::vector<fs::path>{dir / "cut.xry", good}),
         "cut.xry: line"},
        {"no series with a voltage", duaneHunt(dir / "novolt.xry"),
         "novolt.xry: no series with points and a tube voltage"},
        {"no series with a voltage among several",
         duaneHunt(std::vector<fs::path>{good, dir / "novolt.xry"}),
         "novolt.xry: no series with points and a tube voltage"},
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
        // Nothing may reach the output, even when a good file comes before the bad one.
        EXPECT_EQ(c.r.out, "");
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix. It also catches an empty message, which the next check would let through because
        // npos equals size() - 1 when the size is 0.
        EXPECT_EQ(c.r.err.rfind("kelvano: ", 0), 0u) << c.r.err;
        // The first line end has to be the last character, so the message is exactly one line.
        EXPECT_EQ(c.r.err.find('\n'), c.r.err.size() - 1) << c.r.err;
        EXPECT_NE(c.r.err.find(c.inMessage), std::string::npos) << c.r.err;
    }
}

TEST(DuaneHuntTable, SeveralFilesNameTheirRowsAndGiveOneFit) {
    const std::vector<fs::path> files{kCorpus / "real-mo-nacl-26kv-2to6deg.xry",
                                      kCorpus / "real-mo-nacl-35kv-2to10deg.xry",
                                      kCorpus / "real-mo-nacl-35kv-1series-from0deg.xry"};
    const Printed r = duaneHunt(files);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = table(r.out);
    ASSERT_GT(rows.size(), 1u + 3 + 5);
    // A header, one row for each of the three files and five constants put series_used at row 8.
    EXPECT_EQ(rows[3 + 5][0], "series_used");
    EXPECT_EQ(rows[0][0], "file");
    EXPECT_EQ(rows[0][1], "series");
    // tools/experiments_expect.py duane-hunt FILE FILE FILE
    const double lambda[] = {46.186, 33.817, 33.550}, sigma[] = {0.061, 0.092, 0.055};
    // The file column comes first and moves the others one to the right: the limit is in field 4
    // and its sigma in field 5. Series numbers start again in each file, so all three rows say 1.
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i + 1].size(), rows[0].size());
        EXPECT_EQ(rows[i + 1][0], files[i].string());
        EXPECT_EQ(rows[i + 1][1], "1");
        EXPECT_NEAR(num(rows[i + 1], 4), lambda[i], 0.002);
        EXPECT_NEAR(num(rows[i + 1], 5), sigma[i], 0.002);
    }
    auto c = constants(rows);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 6.7898, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.1035, 0.0002);
    // With h = 6.7898, hc/e is 1270.5 pm kV; at 26 kV that is 48.86 pm, and less 2.68 it gives
    // 46.18, the limit of the first file. The two files at 35 kV lie on either side of the line's
    // 33.62.
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 1), -2.679, 0.002);
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 2), 0.632, 0.002);
    EXPECT_EQ(c.at("series_used")[1], "3");

    // One lab's single-voltage files, 26 to 35 kV without 30 kV.
    std::vector<fs::path> set{kReal / "xry" / "mo-nacl-26kv-2to6deg.xry"};
    for (int kV : {27, 28, 29, 31, 32, 33, 34, 35})
        set.push_back(kReal / "labs" / ("mo-nacl-" + std::to_string(kV) + "kv-0624-1series.xry"));
    // A missing lab file skips only from here on; the checks on the corpus files above have
    // already run.
    for (const fs::path& f : set) NEED(f);
    const Printed lab = duaneHunt(set);
    ASSERT_EQ(lab.status, 0) << lab.err;
    c = constants(table(lab.out));
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 6.3901, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.0652, 0.0002);
    EXPECT_NEAR(num(c.at("lambda_min_intercept_pm"), 1), 0.186, 0.002);
    // The 26 kV file and the eight of the loop: every file gives a limit.
    EXPECT_EQ(c.at("series_used")[1], "9");
}

// The apparatus reaches the limit: the anode's K beta ends the part of a
// series looked at, the crystal's 2d makes the wavelengths of a file that
// stores none (tools/experiments_expect.py duane-hunt FILE --anode A --2d D).
// The onset model's rows after the flank rule's: figures from
// tools/onset_expect.py FILE... (scipy's fit of the same model).
TEST(DuaneHuntTable, OnsetModelMethodSigmaAndEachFilesZero) {
    std::vector<fs::path> june;
    june.push_back(kReal / "xry" / "mo-nacl-26kv-2to6deg.xry");
    for (int kV : {27, 28, 29, 31, 32, 33, 34, 35})
        june.push_back(kReal / "labs" / ("mo-nacl-" + std::to_string(kV) + "kv-0624-1series.xry"));
    struct Case {
        const char* name;
        std::vector<fs::path> files;
        double h, sigma, method;  // NaN: no onset h
        bool inconsistent;
        double corrected, sigmaCorrected;  // NaN: no file's zero
    };
    // Has to be tested with std::isnan, since NaN compares unequal even to itself.
    const double none = std::nan("");
    const Case cases[] = {
        {"9 series",
         {kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry"},
         6.5915,
         0.0331,
         0.0706,
         false,
         none,
         none},
        {"2025-06-24", june, 6.2641, 0.0498, 0.1331, false, none, none},
        {"8 series",
         {kReal / "xry" / "mo-nacl-22to35kv-8series-duanehunt.xry"},
         none,
         none,
         0.2619,
         true,
         none,
         none},
        {"with lines",
         {kCorpus / "real-mo-nacl-26kv-2to6deg.xry", kCorpus / "real-mo-nacl-35kv-2to10deg.xry",
          kCorpus / "real-mo-nacl-35kv-1series-from0deg.xry"},
         6.6982,
         0.0654,
         0.0873,
         true,
         6.5105,
         0.5410},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed r = duaneHunt(c.files);
        ASSERT_EQ(r.status, 0) << r.err;
        const auto rows = table(r.out);
        const auto k = constants(rows);
        // The flank rule's rows end as before; the onset model's follow.
        std::size_t used = 0;
        while (used < rows.size() && rows[used][0] != "series_used") ++used;
        // Makes sure the loop stopped on the series_used row and not at the end of the table,
        // before the row after it is read.
        ASSERT_LT(used, rows.size());
        ASSERT_EQ(rows[used + 1][0], "lambda_min_onset_pm");
        if (std::isnan(c.h)) {
            // Without an onset h the row still stands, with the reason in field 3 after the value
            // and the sigma.
            EXPECT_EQ(k.at("h_onset_1e-34Js")[3], "fewer than two series give an onset");
        } else {
            EXPECT_NEAR(num(k.at("h_onset_1e-34Js"), 1), c.h, 0.0005);
            EXPECT_NEAR(num(k.at("h_onset_1e-34Js"), 2), c.sigma, 0.0005);
            // h beside the tabulated 6.62607015
            EXPECT_TRUE(kvtest::contains(
                r.out, "note\tthe onset model gives h " + fixed(c.h - 6.62607015, 3)))
                << r.out;
        }
        // Checked in every case: the method sigma is printed even for the 8-series file, which has
        // no onset h.
        EXPECT_NEAR(num(k.at("h_method_sigma_1e-34Js"), 1), c.method, 0.0005);
        // Comparing the two booleans checks both ways: the note must be there when expected and
        // absent otherwise.
        EXPECT_EQ(kvtest::contains(r.out, "note\tinconsistent: the series disagree"),
                  c.inconsistent);
        if (std::isnan(c.corrected)) {
            EXPECT_TRUE(kvtest::contains(r.out, "note\tno file's zero could be fitted"));
            // Without a fitted zero the corrected h has no row at all, unlike the onset h, which
            // keeps its row and gives a reason.
            EXPECT_EQ(k.count("h_onset_line_corrected_1e-34Js"), 0u);
        } else {
            EXPECT_NEAR(num(k.at("h_onset_line_corrected_1e-34Js"), 1), c.corrected, 0.0005);
            EXPECT_NEAR(num(k.at("h_onset_line_corrected_1e-34Js"), 2), c.sigmaCorrected, 0.0005);
            // onset_expect.py's file_zero: K alpha and K beta in first order
            EXPECT_TRUE(
                kvtest::contains(r.out, "real-mo-nacl-35kv-2to10deg.xry: -0.0169 +- 0.0023"));
            EXPECT_TRUE(kvtest::contains(
                r.out, "real-mo-nacl-35kv-1series-from0deg.xry: -0.1333 +- 0.0059"));
            // This scan covers 2 to 6 degrees, while K beta and K alpha lie near 6.3 and 7.1 in
            // first order, so it has no line to fit a zero from.
            EXPECT_TRUE(kvtest::contains(r.out, "real-mo-nacl-26kv-2to6deg.xry: none"));
        }
    }
    // Each series' onset limit (the same script).
    const auto nine =
        table(duaneHunt(kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry").out);
    std::map<std::string, std::pair<double, double>> limits;
    // Each onset row names its series in field 3; the text up to the first comma, such as "series
    // 1", becomes the key.
    for (const Row& row : nine)
        if (row[0] == "lambda_min_onset_pm")
            limits[row[3].substr(0, row[3].find(','))] = {num(row, 1), num(row, 2)};
    // The two rules leave out different series: 3 has no limit in either, while 8, with too few
    // points on the flank, has an onset limit of 35.168 pm below.
    EXPECT_EQ(limits.count("series 3"), 0u);
    for (const auto& [series, lambda, sigma] : {std::tuple{"series 1", 54.964, 0.128},
                                                {"series 5", 42.977, 0.055},
                                                {"series 8", 35.168, 0.086},
                                                {"series 9", 34.263, 0.137}}) {
        SCOPED_TRACE(series);
        ASSERT_EQ(limits.count(series), 1u);
        EXPECT_NEAR(limits[series].first, lambda, 0.002);
        EXPECT_NEAR(limits[series].second, sigma, 0.002);
    }
}

// The box shows the onset model below the flank rule's rows, and the
// journal has its h and method sigma (the figures of the test above).
TEST(DuaneHuntFrontEnds, TheBoxAndTheJournalGiveTheOnsetModel) {
    const MenuRun menu =
        menuDuaneHunt(kvtest::readFile(kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry"));
    // A run cut short by ProgramEnd stops here, before its screen and journal are looked at.
    ASSERT_TRUE(menu.finished);
    // The box rounds to three decimals what the table gives with four: 6.6369 and 0.0267 show as
    // 6.637 and 0.027.
    EXPECT_TRUE(screenHas(menu, "  h = (6.637 ± 0.027) E-34 J s  (tablas 6.626)"));
    EXPECT_TRUE(screenHas(menu, "  Modelo del inicio: h = (6.592 ± 0.033) E-34 J s"));
    EXPECT_TRUE(screenHas(menu, "  σ del método = 0.071 E-34 J s"));
    // (6.5915 - 6.62607015) / 6.62607015 and (6.6369 - 6.62607015) / 6.62607015
    EXPECT_TRUE(screenHas(menu, "  Desviación de las tablas: inicio -0.5 %, flanco +0.2 %"));
    EXPECT_TRUE(screenHas(menu, "  Ningún fichero da su cero"));
    // The onset rows come after the series'.
    std::size_t series9 = 0, onset = 0;
    for (std::size_t i = 0; i < menu.screen.size(); ++i) {
        if (kvtest::contains(menu.screen[i], "    9   35.0  ")) series9 = i;
        if (kvtest::contains(menu.screen[i], "Modelo del inicio")) onset = i;
    }
    // The onset row has to stand directly below the last series. If neither text is found both
    // indexes stay 0, and 0 is not 0 + 1, so that fails too.
    EXPECT_EQ(onset, series9 + 1);
    ASSERT_EQ(menu.journal.count("h_onset"), 1u);
    ASSERT_EQ(menu.journal.count("h_method_sigma"), 1u);
    // Drops as many comma-ended fields as asked and reads the next one: field 2 is the value and
    // field 3 the sigma, both in J s.
    const auto value = [&](const char* q, int field) {
        std::string line = menu.journal.at(q);
        for (int k = 0; k < field; ++k) line = line.substr(line.find(',') + 1);
        return std::stod(line.substr(0, line.find(',')));
    };
    EXPECT_NEAR(value("h_onset", 2) * 1e34, 6.5915, 0.0005);
    EXPECT_NEAR(value("h_onset", 3) * 1e34, 0.0331, 0.0005);
    EXPECT_NEAR(value("h_method_sigma", 2) * 1e34, 0.0706, 0.0005);
    EXPECT_EQ(menu.journal.count("h_onset_line_corrected"), 0u);

    toolkit::Texts english;
    // The compiled catalogue comes from the build folder. The test stops here if it cannot be
    // loaded, as the English rows below depend on it.
    ASSERT_TRUE(english.loadMo(
        kvtest::readFile(fs::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo")));
    const MenuRun en = menuDuaneHunt(
        kvtest::readFile(kReal / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry"), {}, &english);
    for (const char* row :
         {"  Onset model: h = (6.592 ± 0.033) E-34 J s", "  Method σ = 0.071 E-34 J s",
          "  Deviation from the tables: onset -0.5 %, flank +0.2 %", "  No file gives its zero"})
        EXPECT_TRUE(screenHas(en, row)) << row;
}

TEST(DuaneHuntTable, TheAnodeAndTheCrystalGiven) {
    core::ReferenceParams cu, kbr;
    cu.anode = "Cu";
    kbr.crystal = "KBr";
    // In pm, like the table's wavelengths. The file without 2d gives 48.044 with NaCl and 55.109
    // with KBr, which is not the plain ratio of the two spacings: the flank has 4 points in one
    // case and 3 in the other.
    kbr.crystalTwoD = 658.6;
    struct Case {
        const char* what;
        const char* file;
        core::ReferenceParams reference;
        double lambda, sigma;
        // The number of points on the flank as printed in field 6, compared as text.
        const char* flank;
    };
    const std::vector<Case> cases{
        {"Mo", "real-mo-nacl-35kv-2to10deg.xry", {}, 33.817, 0.092, "3"},
        // Below Cu's K beta the Mo lines count, and the first maximum moves.
        {"Cu", "real-mo-nacl-35kv-2to10deg.xry", cu, 33.202, 0.296, "6"},
        {"NaCl for a file without 2d", "real-mo-nacl-30kv-1series-2d0.xry", {}, 48.044, 0.218, "4"},
        {"KBr for it", "real-mo-nacl-30kv-1series-2d0.xry", kbr, 55.109, 0.460, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed r = duaneHunt(kCorpus / c.file, c.reference);
        // One series: its limit, and no constant.
        ASSERT_EQ(r.status, 1) << r.err;
        // Status 1 is also what an unusable file gives; this message shows that the file was read
        // and only the constant is missing.
        EXPECT_NE(r.err.find("no Planck constant"), std::string::npos) << r.err;
        const auto rows = table(r.out);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_NEAR(num(rows[1], 3), c.lambda, 0.002);
        EXPECT_NEAR(num(rows[1], 4), c.sigma, 0.002);
        EXPECT_EQ(rows[1][6], c.flank);
    }
}

// A series whose angles leave single precision, in the middle of the file:
// both front ends leave it out with its reason and go on with the others.
TEST(DuaneHuntFrontEnds, ASeriesOutOfRangeIsLeftOutWithItsReasonInBoth) {
    // The angle step taken from each series (the same 0.1 degrees), 28 kV's
    // so large that its angles cannot be held.
    const std::string bytes = nineSeriesEdited([](std::vector<std::string>& l) {
        // These checks guard the edit against a change in the file. A failed one leaves only the
        // lambda, so the test goes on with the lines as they are by then, already marked as
        // failed.
        ASSERT_EQ(l[4].rfind("0 30 10 0.1 ", 0), 0u);
        // The 12 characters are "0 30 10 0.1 " with its last blank; what follows them on the line
        // stays as it is.
        l[4].replace(0, 12, "0 30 10 0 ");
        ASSERT_EQ(l[kNineSeriesParams + 4], "28 28 1 20 0.1");
        // Index 4 is series 5. Single precision ends near 3.4e38, so a step of 1e39 cannot be
        // held, although it is a valid number in double precision.
        l[kNineSeriesParams + 4] = "28 28 1 20 1e39";
    });
    const fs::path dir = kvtest::tempDir("duane-hunt-range");
    kvtest::writeFile(dir / "range.xry", bytes);
    const Printed cli = duaneHunt(dir / "range.xry");
    ASSERT_EQ(cli.status, 0) << cli.err;
    const auto rows = table(cli.out);
    ASSERT_GT(rows.size(), 1u + 9 + 5);
    EXPECT_EQ(rows[9 + 5][0], "series_used");
    EXPECT_EQ(rows[5][0], "5");
    EXPECT_EQ(rows[5][1], "28");
    EXPECT_EQ(rows[5].back(), "left out: an angle or a wavelength out of range");
    // The others as in the file itself; h from the six left
    // (tools/experiments_expect.py duane-hunt on the same bytes).
    EXPECT_NEAR(num(rows[6], 3), 39.762, 0.002);
    const auto c = constants(rows);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 1), 6.6377, 0.0002);
    EXPECT_NEAR(num(c.at("h_1e-34Js"), 2), 0.0283, 0.0002);
    // One fewer than the 7 of the untouched file, since series 5 now drops out beside 3 and 8.
    EXPECT_EQ(c.at("series_used")[1], "6");

    const MenuRun menu = menuDuaneHunt(bytes);
    ASSERT_TRUE(menu.finished);
    EXPECT_TRUE(screenHas(menu, "    5   28.0  (ángulo o lambda fuera de rango)"));
    EXPECT_TRUE(screenHas(menu, "    8   34.0  (menos de 3 puntos en el flanco)"));
    // The nine series less 3, 5 and 8, the same six as in the table.
    EXPECT_EQ(menu.lambdaMin.size(), 6u);
    EXPECT_EQ(menu.lambdaMin.count(5), 0u);
    ASSERT_TRUE(menu.h);
    EXPECT_NEAR(*menu.h, 6.6377e-34, 0.0001e-34);
}

// Calcular, Duane-Hunt and --duane-hunt on every real measurement file, with
// the default apparatus and with a Cu anode and KBr: the same limit for every
// series, the same series left out, the same h.
TEST(DuaneHuntFrontEnds, SameLimitsAndPlanckOnEveryRealFile) {
    std::vector<fs::path> files;
    for (const fs::path& folder : {kCorpus, kReal / "xry", kReal / "labs"}) {
        // A missing folder is reported and passed over; the count at the end makes sure that
        // enough files were still compared.
        if (!fs::is_directory(folder)) {
            std::cout << "[ NOTE     ] no folder " << folder << ": its files left out\n";
            continue;
        }
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".xry") files.push_back(e.path());
    }
    // Directory order is not specified; sorting makes the runs and their messages come in the same
    // order each time.
    std::sort(files.begin(), files.end());
    core::ReferenceParams cuKBr;
    cuKBr.anode = "Cu";
    cuKBr.crystal = "KBr";
    cuKBr.crystalTwoD = 658.6;
    std::size_t compared = 0;
    for (const core::ReferenceParams& reference : {core::ReferenceParams{}, cuKBr}) {
        for (const fs::path& f : files) {
            SCOPED_TRACE(f.string() + ", anode " + reference.anode);
            const Printed cli = duaneHunt(f, reference);
            const MenuRun menu = menuDuaneHunt(kvtest::readFile(f), reference);
            ASSERT_TRUE(menu.finished);
            // A non-zero status has two meanings here. With "no Planck constant" the table is
            // there and is compared below; otherwise the file must have no usable series, and the
            // menu has to say the same.
            if (cli.status != 0 && cli.err.find("no Planck constant") == std::string::npos) {
                EXPECT_NE(cli.err.find("no series with points and a tube voltage"),
                          std::string::npos)
                    << cli.err;
                EXPECT_TRUE(screenHas(menu, "no tiene series con puntos y tensión"));
                continue;
            }
            const auto rows = table(cli.out);
            std::size_t limits = 0;
            // Series rows start with a digit and the constants with a name, so the loop ends at
            // the first constant.
            for (std::size_t i = 1; i < rows.size() && std::isdigit(rows[i][0][0]); ++i) {
                const int series = std::stoi(rows[i][0]);
                // An empty limit means that the series was left out, and then the journal must
                // have no limit for it either.
                if (rows[i][3].empty()) {
                    EXPECT_EQ(menu.lambdaMin.count(series), 0u) << "series " << series;
                    continue;
                }
                ++limits;
                ASSERT_EQ(menu.lambdaMin.count(series), 1u) << "series " << series;
                // Compared as text at the table's own precision: both front ends have to agree in
                // every printed digit, with no tolerance.
                EXPECT_EQ(fixed(menu.lambdaMin.at(series), 3), rows[i][3]) << "series " << series;
                EXPECT_EQ(fixed(menu.sigma.at(series), 3), rows[i][4]) << "series " << series;
            }
            // The loop sees only the series of the table; equal counts also rule out a limit that
            // the menu alone gives.
            EXPECT_EQ(menu.lambdaMin.size(), limits);
            // A copy, not a reference: the map that constants returns is gone at the end of this
            // statement.
            const Row h = constants(rows).at("h_1e-34Js");
            if (h[1].empty()) {
                EXPECT_FALSE(menu.h);
            } else {
                ASSERT_TRUE(menu.h);
                EXPECT_EQ(fixed(*menu.h * 1e34, 4), h[1]);
                EXPECT_EQ(fixed(*menu.sigmaH * 1e34, 4), h[2]);
            }
            ++compared;
        }
    }
    // At least 14 files under each of the two apparatuses, 28 comparisons, so the test cannot pass
    // on empty folders or on files that were all refused.
    EXPECT_GE(compared, 2u * 14);
}

}  // namespace
