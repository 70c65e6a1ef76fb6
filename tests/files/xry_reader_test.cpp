// The measurement file parser on the real files of the teaching labs and on
// damaged copies of them. Expected counts, angles and rates come from
// tools/xry_expect.py and the table in the real files' README.
#include "files/xry_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "files/xry_dialog.h"
#include "tests/support/harness.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRealXry = fs::path(KV_REAL_DATA_DIR) / "xry";

bool parse(const std::string& bytes, files::XryFile& file, files::XryProblem& problem) {
    std::size_t pos = 0;
    files::ByteReader in(
        [&] { return pos < bytes.size() ? static_cast<unsigned char>(bytes[pos++]) : -1; });
    return files::parseXry(in, file, problem);
}

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

struct RealSeries {
    const char* file;
    std::size_t seriesInFile;
    int series;  // 1-based
    int count;
    double firstAngle, lastAngle;
    float firstRate, lastRate;
    double twoD;  // used for the wavelengths
    const char* voltage;
    const char* current;
    const char* countingTime;
};

TEST(XryReader, ReadsEveryRealFile) {
    const RealSeries known[] = {
        {"mo-absorbers-21kv-2series-7pt.xry", 2, 2, 7, 0, 60, 729.4f, 0.4f, 564.02, "21", "0.15",
         "10"},
        {"mo-al-thickness-21kv-zr-filter-7pt.xry", 1, 1, 7, 0, 60, 741.25f, 6.25f, 564.02, "21",
         "0.15", "20"},
        {"mo-nacl-22to35kv-8series-duanehunt.xry", 8, 3, 18, 4.5, 6.2, 1.55f, 22.75f, 564, "26",
         "1", "20"},
        {"mo-nacl-22to35kv-9series-duanehunt.xry", 9, 1, 11, 5.2, 6.2, 0.4666666667f, 219.9f, 564,
         "22", "1", "30"},
        {"mo-nacl-26kv-2to6deg.xry", 1, 1, 41, 2, 6, 1.2f, 336.2f, 564.02, "26", "1", "10"},
        {"mo-nacl-30kv-1series-2d0.xry", 1, 1, 101, 2.5, 12.5, 1.6f, 88.8f, 564.02, "30", "1",
         "10"},
        {"mo-nacl-30kv-1series-2d564.xry", 1, 1, 101, 2.5, 12.5, 1.6f, 88.8f, 564, "30", "1", "10"},
        {"mo-nacl-30kv-44series-fixed-angle.xry", 44, 2, 101, 2.5, 12.5, 0.8f, 15, 564, "30", "1",
         "10"},
        {"mo-nacl-30kv-44series-fixed-angle.xry", 44, 4, 1, 20, 20, 15.22380952f, 15.22380952f, 564,
         "30", "1", "420"},
        {"mo-nacl-30kv-44series-fixed-angle.xry", 44, 44, 0, 0, 0, 0, 0, 564, "", "", ""},
        {"mo-nacl-30kv-cu-filter-2series.xry", 2, 2, 101, 2.5, 12.5, 0.8f, 15, 564, "30", "1",
         "10"},
        {"mo-nacl-35kv-1series-annotated.xry", 1, 1, 231, 2, 25, 2.4f, 3.8f, 564.02, "35", "1",
         "5"},
        {"mo-nacl-35kv-1series-from0deg.xry", 1, 1, 231, 2, 25, 3.4f, 14.6f, 564.02, "35", "1",
         "5"},
        {"mo-nacl-35kv-2to10deg.xry", 1, 1, 81, 2, 10, 2.8f, 196.4f, 564.02, "35", "1", "5"},
        {"mo-nacl-35kv-oldformat.xry", 1, 1, 276, 2.5, 30, 8.75f, 24.5f, 564.02, "35", "1", "4"},
        {"mo-si111-35kv-oldformat.xry", 1, 1, 326, 2.5, 35, 12, 3.75f, 564.02, "35", "1", "4"},
    };
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kRealXry))
        if (entry.path().extension() == ".xry") ++files;
    EXPECT_EQ(files, 14);

    for (const RealSeries& c : known) {
        SCOPED_TRACE(std::string(c.file) + " series " + std::to_string(c.series));
        const fs::path path = kRealXry / c.file;
        files::XryFile x;
        files::XryProblem p;
        ASSERT_TRUE(parse(kvtest::readFile(path), x, p)) << "line " << p.line << ": " << p.reason;
        ASSERT_EQ(x.series.size(), c.seriesInFile);
        EXPECT_DOUBLE_EQ(files::usedTwoD(x), c.twoD);
        const files::XrySeries& s = x.series[static_cast<std::size_t>(c.series - 1)];
        EXPECT_EQ(s.voltage, c.voltage);
        EXPECT_EQ(s.current, c.current);
        EXPECT_EQ(s.countingTime, c.countingTime);

        files::XryPoints pts;
        int code = -1;
        ASSERT_TRUE(files::seriesPoints(x, c.series - 1, 609, pts, code));
        EXPECT_EQ(code, 0);
        ASSERT_EQ(static_cast<int>(pts.angle.size()), c.count);
        EXPECT_FALSE(pts.cut);
        if (c.count == 0) continue;
        EXPECT_NEAR(pts.angle.front(), c.firstAngle, 1e-5);
        EXPECT_NEAR(pts.angle.back(), c.lastAngle, 1e-5);
        EXPECT_FLOAT_EQ(pts.rate.front(), c.firstRate);
        EXPECT_FLOAT_EQ(pts.rate.back(), c.lastRate);
        for (std::size_t i = 0; i < pts.angle.size(); ++i) {
            const double want = c.twoD * std::sin(pts.angle[i] * std::numbers::pi / 180);
            EXPECT_NEAR(pts.lambda[i], want, 1e-4 * std::max(1.0, std::fabs(want)))
                << "point " << i;
            if (i > 0) {
                EXPECT_GT(pts.angle[i], pts.angle[i - 1]);
            }
        }
    }
}

// Damaged copies of a real file of two series and 101 rows: lines 1-17 the
// axis blocks, 18 the counts, 19-119 the rows, 120-121 the parameters, 122
// the crystal line, 123 and 124 the two (empty) tables, 125-128 the four
// lines, 129 the display mode, 130 the tag, 131 the annotation count.
TEST(XryReader, RefusesDamagedFilesWithTheLineAndTheError) {
    const fs::path path = kRealXry / "mo-nacl-30kv-cu-filter-2series.xry";
    const std::vector<std::string> good = splitLines(kvtest::readFile(path));
    ASSERT_EQ(good.size(), 131u);
    ASSERT_EQ(good[17], "2 101");

    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int code;
        long line;
    };
    auto with = [&](int line, const std::string& text) {
        std::vector<std::string> l = good;
        l[static_cast<std::size_t>(line - 1)] = text;
        return l;
    };
    auto without = [&](int line) {
        std::vector<std::string> l = good;
        l.erase(l.begin() + (line - 1));
        return l;
    };
    auto cutAfter = [&](int lines) {
        return std::vector<std::string>(good.begin(), good.begin() + lines);
    };
    const Case cases[] = {
        {"not XR01", with(1, "XR02"), 13, 1},
        {"cut in the rows", cutAfter(60), 62, 61},
        {"cut before the annotation count", cutAfter(130), 62, 131},
        {"no count line", without(18), 13, 18},
        {"no parameter line", without(121), 13, 121},  // the crystal line is not one
        {"no table line", without(123), 13, 124},      // "0 1 0 1" taken as a table
        {"more rows than follow", with(18, "2 103"), 13, 120},
        {"more series than fields", with(18, "3 101"), 13, 19},
        {"more table rows than follow", with(123, "2 3"), 13, 125},
        {"more annotations than follow", with(131, "4"), 62, 132},
        {"a word among the rates", with(40, "2.3\tabc\t"), 13, 40},
        {"a word in a parameter line", with(120, "30 30 1 ten 0.1"), 13, 120},
        {"a word in the axis line", with(5, "2.5 12.5 5 x 1 0 0 1 0 0 0 0 0 0 0 1"), 13, 5},
        {"an axis line of 14 numbers", with(5, "2.5 12.5 5 0.1 1 0 0 1 0 0 0 0 0 1"), 13, 5},
        {"a huge row count", with(18, "2 99999999999999"), 13, 18},
        {"a huge series count", with(18, "99999 101"), 13, 18},
        {"a huge annotation count", with(131, "999999999999"), 62, 132},
        {"a rate beyond single precision", with(40, "2.3\t1e39\t"), 6, 40},
        {"text after the end",
         [&] {
             auto l = good;
             l.push_back("12 0 C0 0 3 1 2");
             return l;
         }(),
         13, 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files::XryFile x;
        files::XryProblem p;
        EXPECT_FALSE(parse(joinLines(c.lines), x, p));
        EXPECT_EQ(p.code, c.code) << p.reason;
        EXPECT_EQ(p.line, c.line) << p.reason;
        EXPECT_FALSE(p.reason.empty());
    }

    // Line feeds alone, a blank line at the end and blanks after XR01 are fine.
    std::string lf;
    for (const std::string& l : good) lf += l + "\n";
    files::XryFile x;
    files::XryProblem p;
    EXPECT_TRUE(parse("XR01  " + lf.substr(4) + "\n", x, p)) << p.line << ": " << p.reason;
    EXPECT_EQ(x.series.size(), 2u);
}

// A synthetic file: an angle axis without a step (the series gives it),
// NAN before, between and after the values, and more values than fit.
std::string syntheticFile(int rows, double axisStep, const char* seriesStep, const char* twoD) {
    std::string s = "XR01\r\n\r\n&b\r\n\xb0\r\n";
    s += "1 40 5 " + std::to_string(axisStep) + " 1 0 0 1 0 0 0 0\r\n";
    for (const char* axis : {"n&l\r\npm\r\n", "E\r\nkeV\r\n", "R\r\n1/s\r\n"})
        s += std::string("\r\n") + axis + "0 1 1 0 1 0 0 1 0 0 0 0\r\n";
    s += "1 " + std::to_string(rows) + "\r\n";
    for (int i = 0; i < rows; ++i)
        s += (i < 3 || i == 5 || i == rows - 1) ? "NAN\t\r\n" : std::to_string(i) + "\t\r\n";
    s += std::string("35 35 1 4 ") + seriesStep + "\r\n" + twoD + " 0\r\n";
    s += "2 0\r\n2 0\r\n0 1 0 1\r\n0 1 0 1\r\n0 1 0 1\r\n0 1 0 1\r\n0\r\n91200 \r\n0\r\n";
    return s;
}

TEST(XryReader, PointsSkipNanRowsAndStopAtTheLimit) {
    files::XryFile x;
    files::XryProblem p;
    // 10 rows, NAN at rows 0, 1, 2, 5 and 9: values at rows 3, 4, 6, 7, 8.
    ASSERT_TRUE(parse(syntheticFile(10, 0, "0.25", "402.8"), x, p)) << p.line << ": " << p.reason;
    files::XryPoints pts;
    int code = 0;
    ASSERT_TRUE(files::seriesPoints(x, 0, 609, pts, code));
    ASSERT_EQ(pts.angle.size(), 5u);
    const float angles[] = {1.75f, 2.0f, 2.5f, 2.75f, 3.0f};  // 1 + row * 0.25
    const float rates[] = {3, 4, 6, 7, 8};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(pts.angle[i], angles[i]);
        EXPECT_FLOAT_EQ(pts.rate[i], rates[i]);
    }
    // 402.8 sin(1.75 deg) = 12.300913
    EXPECT_NEAR(pts.lambda[0], 12.300913, 1e-4);

    // The step of the axis line wins over the series' own.
    ASSERT_TRUE(parse(syntheticFile(10, 0.5, "0.25", "0"), x, p));
    ASSERT_TRUE(files::seriesPoints(x, 0, 609, pts, code));
    EXPECT_FLOAT_EQ(pts.angle[0], 2.5f);  // 1 + 3 * 0.5
    // 564.02 sin(2.5 deg) = 24.602207
    EXPECT_NEAR(pts.lambda[0], 24.602207, 1e-4);

    // 700 rows, 695 values: 609 are taken and the series is known to be cut.
    ASSERT_TRUE(parse(syntheticFile(700, 0, "0.05", "0"), x, p));
    ASSERT_TRUE(files::seriesPoints(x, 0, 609, pts, code));
    EXPECT_EQ(pts.angle.size(), 609u);
    EXPECT_TRUE(pts.cut);
    EXPECT_EQ(x.series[0].valueCount, 695);
    // Exactly 609 values are not cut: 614 rows less 5 NAN.
    ASSERT_TRUE(parse(syntheticFile(614, 0, "0.05", "0"), x, p));
    ASSERT_TRUE(files::seriesPoints(x, 0, 609, pts, code));
    EXPECT_EQ(pts.angle.size(), 609u);
    EXPECT_FALSE(pts.cut);
}

TEST(XryReader, FirstLineTellsAMeasurementFile) {
    EXPECT_TRUE(files::isXryMagic("XR01"));
    EXPECT_TRUE(files::isXryMagic("XR01 \t"));
    EXPECT_FALSE(files::isXryMagic("xr01"));
    EXPECT_FALSE(files::isXryMagic("XR011"));
    EXPECT_FALSE(files::isXryMagic(" XR01"));
    EXPECT_FALSE(files::isXryMagic(""));
}

}  // namespace

namespace {

files::XrySeries series(const char* kV, const char* mA, const char* s, std::vector<float> rates,
                        std::int64_t count) {
    files::XrySeries x;
    x.voltage = kV;
    x.current = mA;
    x.countingTime = s;
    for (std::size_t i = 0; i < rates.size(); ++i)
        x.values.push_back({static_cast<std::int32_t>(i), rates[i]});
    x.valueCount = count;
    return x;
}

// The series box tells series apart by their settings and their highest
// rate, in lined-up columns; the first nine keep their digit keys.
TEST(SeriesBox, EntriesShowTheSettingsAndTheHighestRate) {
    files::XryFile pair;
    pair.series = {series("30", "1", "10", {2, 1650.4f, 99}, 101),
                   series("30", "1", "10", {1.5f, 167.2f}, 101)};
    const toolkit::Menu m = files::seriesMenu(pair);
    ASSERT_EQ(m.items.size(), 3u);
    EXPECT_EQ(toolkit::rtrim(m.items[1].title), " 1  30 kV  1 mA  10 s  101 p  1650 1/s");
    EXPECT_EQ(toolkit::rtrim(m.items[2].title), " 2  30 kV  1 mA  10 s  101 p   167 1/s");
    EXPECT_EQ(m.items[1].hotKey, "1");
    EXPECT_EQ(m.items[1].title.substr(static_cast<std::size_t>(m.items[1].hotKeyPos - 1), 1), "1");

    // Ten series and more: the numbers right-aligned; a series without
    // settings or without values.
    files::XryFile many;
    for (int k = 0; k < 10; ++k) many.series.push_back(series("35", "1", "4", {8.26f}, 1));
    many.series[8] = series("", "", "", {3}, 1);
    many.series[9] = series("", "", "", {}, 0);
    const toolkit::Menu n = files::seriesMenu(many);
    EXPECT_EQ(toolkit::rtrim(n.items[1].title), "  1  35 kV  1 mA  4 s  1 p  8.3 1/s");
    EXPECT_EQ(toolkit::rtrim(n.items[9].title), "  9  " + std::string(18, ' ') + "1 p  3.0 1/s");
    EXPECT_EQ(toolkit::rtrim(n.items[10].title), " 10  sin valores");
    EXPECT_EQ(n.items[9].title.substr(static_cast<std::size_t>(n.items[9].hotKeyPos - 1), 1), "9");
    EXPECT_EQ(n.items[10].hotKeyPos, 0);
    // The box is as wide as the widest entry and ends at column 77.
    EXPECT_EQ(n.header.right, 77);
    EXPECT_EQ(n.header.right - n.header.left, 36);
}

// The help line says which 2d the wavelengths take when a crystal other
// than NaCl is chosen: the crystal's for a file that stores none, else the
// file's own. With NaCl it reads as before.
TEST(SeriesBox, TheHelpLineNamesTheTwoDOfAnotherCrystal) {
    files::XryFile file;
    file.series = {series("35", "1", "4", {2, 10}, 326)};
    core::ReferenceParams si;
    si.crystal = "Si(111)";
    si.crystalTwoD = 627.12;
    struct Case {
        double stored;
        const core::ReferenceParams reference;
        const char* help;
    };
    const Case cases[] = {
        {0, si, "Serie 1: 35 kV, 1 mA, 4 s por punto, 326 puntos; 2d = 627.12 pm (Si(111))."},
        {564, si, "Serie 1: 35 kV, 1 mA, 4 s por punto, 326 puntos; 2d = 564 pm (del fichero)."},
        {0, {}, "Serie 1: 35 kV, 1 mA, 4 s por punto, 326 puntos."},
    };
    for (const Case& c : cases) {
        file.twoD = c.stored;
        const toolkit::Menu m = files::seriesMenu(file, c.reference);
        EXPECT_EQ(toolkit::rtrim(m.items[1].help), vga::cp(c.help));
    }
}

}  // namespace
