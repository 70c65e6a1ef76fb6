// The batch converter: its files read back through Leer to exactly the
// points Leer takes from the measurement file itself, their names stay in
// the target folder, and a bad file writes nothing.
#include "app/convert.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "files/spectrum_dialog.h"
#include "platform/platform.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRealXry = fs::path(KV_REAL_DATA_DIR) / "xry";

struct Points {
    bool ok = false;
    std::vector<float> angle, rate, lambda;
};

// Reads a file through the Leer dialog on drive C: = dir; `keys` types the
// name and, for a measurement file of several series, chooses one.
Points readThroughLeer(const fs::path& dir, const std::string& keys) {
    kvtest::Direct d(keys);
    d.st->drive = platform::DriveC(dir);
    Points p;
    try {
        p.ok = files::readSpectrum(*d.st, *d.ui, d.st->attenuated);
    } catch (const platform::ProgramEnd&) {
        ADD_FAILURE() << "the read asked for more keys than " << keys;
    }
    const auto& s = d.st->attenuated;
    for (int i = 1; i <= d.st->attenuated.count; ++i) {
        p.angle.push_back(s.angle[i]);
        p.rate.push_back(s.rate[i]);
        p.lambda.push_back(s.lambda[i]);
    }
    return p;
}

struct Conversion {
    int status;
    std::string out, err;
};

Conversion convert(const fs::path& input, const fs::path& dir) {
    std::ostringstream out, err;
    const int status = app::convertMeasurementFile(input.string(), dir.string(), out, err);
    return {status, out.str(), err.str()};
}

class Convert : public kvtest::TempDirTest {
  protected:
    Convert() : kvtest::TempDirTest("convert") {}
};

TEST_F(Convert, FilesReadBackToThePointsOfTheMeasurementFile) {
    int written = 0;
    for (const auto& entry : fs::directory_iterator(kRealXry)) {
        if (entry.path().extension() != ".xry") continue;
        SCOPED_TRACE(entry.path().filename().string());
        for (const auto& old : fs::directory_iterator(dir)) fs::remove(old.path());
        fs::copy_file(entry.path(), dir / "R.xry");
        const Conversion c = convert(dir / "R.xry", dir);
        ASSERT_EQ(c.status, 0) << c.err;
        EXPECT_EQ(c.err, "");
        for (int k = 1; k <= 44; ++k) {
            const fs::path out = dir / ("R-" + std::to_string(k) + ".dat");
            if (!fs::exists(out)) continue;
            SCOPED_TRACE(out.filename().string());
            ++written;
            EXPECT_TRUE(c.out.find("wrote " + out.string() + ": series " + std::to_string(k) +
                                   " of ") != std::string::npos)
                << c.out;
            // The heading names the source and the series, and is no data line.
            const std::string text = kvtest::readFile(out);
            EXPECT_EQ(text.rfind("Espectro de R.xry, serie " + std::to_string(k) + " de ", 0), 0u)
                << text.substr(0, 80);
            EXPECT_NE(text.find("\r\n"), std::string::npos);
            const Points fromText = readThroughLeer(dir, "R-" + std::to_string(k) + ".dat{enter}");
            // A file of one series opens without the box.
            const bool several = c.out.find(" of 1,") == std::string::npos;
            const Points fromXry =
                readThroughLeer(dir, "R.xry{enter}" + (several ? std::to_string(k) : ""));
            ASSERT_TRUE(fromText.ok);
            ASSERT_TRUE(fromXry.ok);
            EXPECT_EQ(fromText.angle, fromXry.angle);
            EXPECT_EQ(fromText.rate, fromXry.rate);
            EXPECT_EQ(fromText.lambda, fromXry.lambda);
        }
    }
    // 2 + 1 + 8 + 9 + 1 + 1 + 1 + 3 + 2 + 1 + 1 + 1 + 1 + 1 series of two points or more.
    EXPECT_EQ(written, 33);
}

TEST_F(Convert, NamesComeFromTheFileNameAndStayInTheFolder) {
    // A name with a line end and a would-be data line in it, and capitals.
    const fs::path src = dir / "in";
    fs::create_directories(src / "sub");
    fs::create_directories(dir / "out");
    const fs::path odd = src / "odd\r\n1 2 3.XRY";
    fs::copy_file(kRealXry / "mo-nacl-35kv-2to10deg.xry", odd);
    const Conversion c = convert(src / "sub" / ".." / odd.filename(), dir / "out");
    ASSERT_EQ(c.status, 0) << c.err;
    std::vector<fs::path> made;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path() != odd) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], dir / "out" / "odd\r\n1 2 3-1.DAT");
    // The heading stays one line: the file reads as the 81 points.
    const std::string text = kvtest::readFile(made[0]);
    EXPECT_EQ(text.rfind("Espectro de odd??1 2 3.XRY, serie 1 de 1: 35 kV, 1 mA, 5 s por punto", 0),
              0u)
        << text.substr(0, 100);
    fs::copy_file(made[0], dir / "O.DAT");
    const Points back = readThroughLeer(dir, "O.DAT{enter}");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.angle.size(), 81u);
    EXPECT_FLOAT_EQ(back.angle[0], 2.0f);
}

TEST_F(Convert, ABadFileWritesNothingAndSaysWhyInOneLine) {
    kvtest::writeFile(dir / "text.xry", "angle rate lambda\r\n1 2 3\r\n");
    kvtest::writeFile(dir / "empty.xry", "");
    kvtest::writeFile(dir / "cut.xry", "XR01\r\n\r\n&b\r\n\xb0\r\n2 10 1 0.1 1 0 0 1 0 0 0 0\r\n");
    // Two series of five rows, the angle step their own: 0.25 for the
    // first, 1e38 for the second, whose last row (1 + 4e38) is beyond the
    // single range.
    std::string twoSeries = "XR01\r\n\r\n&b\r\n\xb0\r\n1 40 5 0 1 0 0 1 0 0 0 0\r\n";
    for (const char* axis : {"n&l\r\npm\r\n", "E\r\nkeV\r\n", "R\r\n1/s\r\n"})
        twoSeries += std::string("\r\n") + axis + "0 1 1 0 1 0 0 1 0 0 0 0\r\n";
    twoSeries += "2 5\r\n1\t1\t\r\n2\t2\t\r\n3\t3\t\r\n4\t4\t\r\n5\t5\t\r\n";
    twoSeries += "35 35 1 4 0.25\r\n35 35 1 4 1e38\r\n402.8 0\r\n";
    twoSeries += "2 0\r\n2 0\r\n0 1 0 1\r\n0 1 0 1\r\n0 1 0 1\r\n0 1 0 1\r\n0\r\n91200 \r\n0\r\n";
    kvtest::writeFile(dir / "range.xry", twoSeries);
    struct Case {
        fs::path input, target;
        const char* says;
    };
    const Case cases[] = {
        {dir / "text.xry", dir, "not a measurement file"},
        {dir / "empty.xry", dir, "empty"},
        {dir / "cut.xry", dir, "line 6: the file ends"},
        {dir / "range.xry", dir, "series 2 of 2: an angle or a wavelength out of range"},
        {dir / "none.xry", dir, "cannot open"},
        {dir, dir, "is not a file"},
        {dir / "text.xry", dir / "text.xry", "is not a folder"},
        {dir / "text.xry", dir / "new", "not a measurement file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.string());
        const auto before = std::distance(fs::directory_iterator(dir), fs::directory_iterator{});
        const Conversion r = convert(c.input, c.target);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kelvano: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), before);
    }
    // With the second series in range the file is good, and a folder that is
    // not there yet is made for it.
    std::string good = twoSeries;
    good.replace(good.find("1e38"), 4, "0.5");
    kvtest::writeFile(dir / "good.xry", good);
    const Conversion made = convert(dir / "good.xry", dir / "new" / "spectra");
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "new" / "spectra" / "good-1.dat"));
    EXPECT_TRUE(fs::is_regular_file(dir / "new" / "spectra" / "good-2.dat"));
}

TEST_F(Convert, AFailingWriteKeepsTheEarlierFile) {
    // A file-size limit of 100 bytes, in a child process: the converted
    // series (81 lines) does not fit, and the file of that name stays as it
    // was, with nothing beside it.
    fs::create_directories(dir / "out");
    const fs::path target = dir / "out" / "mo-nacl-35kv-2to10deg-1.dat";
    kvtest::writeFile(target, "earlier\r\n");
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        const Conversion c = convert(kRealXry / "mo-nacl-35kv-2to10deg.xry", dir / "out");
        if (c.err.find("kelvano: cannot write '" + target.string() + "'") != 0) _exit(3);
        _exit(c.status == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(kvtest::folderNames(dir / "out"),
              std::vector<std::string>{"mo-nacl-35kv-2to10deg-1.dat"});
    EXPECT_EQ(kvtest::readFile(target), "earlier\r\n");
}

TEST(ValueText, ComesBackAsTheSameSingle) {
    for (float v : {2.6f, 0.4666666667f, 24.601334f, 1e-7f, 3.4028235e38f, -0.1f, 609.0f,
                    16777217.0f, 1.17549435e-38f}) {
        const std::string t = app::valueText(v);
        EXPECT_EQ(std::stof(t), v) << t;
    }
    EXPECT_EQ(app::valueText(2.6f), "2.6");
}

}  // namespace

// A file that stores no 2d takes the crystal's, and its heading names it; a
// file that stores its own keeps it whatever the crystal.
TEST_F(Convert, TheCrystalGivesTheTwoDOfAFileThatStoresNone) {
    core::ReferenceParams si;
    si.crystal = "Si(111)";
    si.crystalTwoD = 627.12;  // 2 a / sqrt(3), a = 543.102 pm (CODATA silicon lattice)
    struct Case {
        const char* file;
        const char* heading;  // the end of the heading line
        double twoD;
    };
    const Case cases[] = {
        {"mo-si111-35kv-oldformat.xry", "; 2d = 627.12 pm (Si(111), el fichero no da 2d)", 627.12},
        {"mo-nacl-30kv-1series-2d564.xry", "; 2d = 564 pm", 564},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        fs::remove_all(dir / "out");
        std::ostringstream out, err;
        ASSERT_EQ(app::convertMeasurementFile((kRealXry / c.file).string(), (dir / "out").string(),
                                              out, err, si),
                  0)
            << err.str();
        const std::string stem = fs::path(c.file).stem().string();
        const std::string text = kvtest::readFile(dir / "out" / (stem + "-1.dat"));
        const std::string heading = text.substr(0, text.find("\r\n"));
        EXPECT_TRUE(heading.ends_with(c.heading)) << heading;
        // The first point: wavelength 2d sin(angle).
        std::istringstream first(text.substr(text.find("\r\n") + 2));
        double angle = 0, rate = 0, lambda = 0;
        first >> angle >> rate >> lambda;
        EXPECT_NEAR(lambda, c.twoD * std::sin(angle * std::numbers::pi / 180), 1e-3);
    }
}

namespace {

// The headings in the language asked for (Spanish without a catalogue),
// read past by Leer either way.
TEST_F(Convert, TheHeadingsTakeTheLanguage) {
    toolkit::Texts english;
    ASSERT_TRUE(english.loadMo(
        kvtest::readFile(fs::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo")));
    const fs::path corpus = fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry";
    fs::copy_file(corpus / "real-mo-nacl-30kv-cu-filter-2series.xry", dir / "T.xry");
    fs::copy_file(corpus / "real-mo-nacl-30kv-1series-2d0.xry", dir / "N.xry");
    struct Case {
        const char* file;
        const toolkit::Texts* texts;
        const char* heading;
    };
    const Case cases[] = {
        {"T", nullptr, "Espectro de T.xry, serie 2 de 2: 30 kV, 1 mA, 10 s por punto; 2d = 564 pm"},
        {"T", &english,
         "Spectrum of T.xry, series 2 of 2: 30 kV, 1 mA, 10 s per point; 2d = 564 pm"},
        {"N", &english, "; 2d = 564.02 pm (NaCl, the file gives no 2d)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        fs::remove_all(dir / "out");
        std::ostringstream out, err;
        ASSERT_EQ(app::convertMeasurementFile((dir / (std::string(c.file) + ".xry")).string(),
                                              (dir / "out").string(), out, err, {}, c.texts),
                  0)
            << err.str();
        const fs::path written =
            dir / "out" / (std::string(c.file) + (c.file[0] == 'T' ? "-2.dat" : "-1.dat"));
        const std::string text = kvtest::readFile(written);
        const std::string heading = text.substr(0, text.find("\r\n"));
        EXPECT_TRUE(heading.ends_with(c.heading)) << heading;
        EXPECT_TRUE(readThroughLeer(dir / "out", written.filename().string() + "{enter}").ok);
    }
}

}  // namespace
