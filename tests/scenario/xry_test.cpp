// Measurement files (.xry) as the user meets them in the Leer command: every
// real file opens (the series chosen in the box where there are several),
// the box itself, and damaged files that leave the spectrum read before
// untouched. Expected counts and angles come from tools/xry_expect.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kRealXry = fs::path(KV_REAL_DATA_DIR) / "xry";

class Xry : public kvtest::TempDirTest {
  protected:
    Xry() : kvtest::TempDirTest("xry") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        if (!fs::is_directory(kRealXry)) GTEST_SKIP() << "no folder " << kRealXry;
    }
    // A real file copied under a name short enough for the entry field.
    void copy(const char* real, const char* as) {
        fs::copy_file(kRealXry / real, dir / as, fs::copy_options::overwrite_existing);
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string row(const std::string& name, int r) const { return kvtest::fileRow(dir / name, r); }
};

TEST_F(Xry, EveryRealFileOpensFromLeer) {
    struct Case {
        const char* file;
        const char* choice;  // keys in the series box ("" : one series, no box)
        int count;
        float firstAngle, lastAngle;
        const char* name;
    };
    const Case cases[] = {
        {"mo-absorbers-21kv-2series-7pt.xry", "2", 7, 0, 60, "REAL.XRY:2"},
        {"mo-al-thickness-21kv-zr-filter-7pt.xry", "", 7, 0, 60, "REAL.XRY"},
        {"mo-nacl-22to35kv-8series-duanehunt.xry", "3", 18, 4.5f, 6.2f, "REAL.XRY:3"},
        {"mo-nacl-22to35kv-9series-duanehunt.xry", "{down}{enter}", 11, 5.2f, 6.2f, "REAL.XRY:2"},
        {"mo-nacl-26kv-2to6deg.xry", "", 41, 2, 6, "REAL.XRY"},
        {"mo-nacl-30kv-1series-2d0.xry", "", 101, 2.5f, 12.5f, "REAL.XRY"},
        {"mo-nacl-30kv-1series-2d564.xry", "", 101, 2.5f, 12.5f, "REAL.XRY"},
        {"mo-nacl-30kv-44series-fixed-angle.xry", "{up}{up}{pgup}{pgup}{home}{down}{down}{enter}",
         101, 2.5f, 12.5f, "REAL.XRY:3"},
        {"mo-nacl-30kv-cu-filter-2series.xry", "{enter}", 101, 2.5f, 12.5f, "REAL.XRY:1"},
        {"mo-nacl-35kv-1series-annotated.xry", "", 231, 2, 25, "REAL.XRY"},
        {"mo-nacl-35kv-1series-from0deg.xry", "", 231, 2, 25, "REAL.XRY"},
        {"mo-nacl-35kv-2to10deg.xry", "", 81, 2, 10, "REAL.XRY"},
        {"mo-nacl-35kv-oldformat.xry", "", 276, 2.5f, 30, "REAL.XRY"},
        {"mo-si111-35kv-oldformat.xry", "", 326, 2.5f, 35, "REAL.XRY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        copy(c.file, "REAL.XRY");
        // Fichero, Leer, Espectro no atenuado; then the Leer box is left.
        auto run = kvtest::runScript(
            dir, std::string("F{enter}nREAL.XRY{enter}") + c.choice + "{esc}" + shot("after"));
        const core::ProgramState& st = *run->st;
        ASSERT_EQ(st.unattenuated.loaded, 1);
        EXPECT_EQ(st.unattenuated.count, c.count);
        EXPECT_FLOAT_EQ(st.unattenuated.angle[1], c.firstAngle);
        EXPECT_NEAR(st.unattenuated.angle[c.count], c.lastAngle, 1e-5);
        EXPECT_EQ(st.unattenuated.fileName, c.name);
        EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);  // the Fichero menu opened the window
        EXPECT_EQ(run->bells(), 0);
    }
}

TEST_F(Xry, TheSeriesBoxNamesEachSeriesAndScrolls) {
    copy("mo-nacl-30kv-44series-fixed-angle.xry", "MANY.XRY");
    const std::string before = "{shot " + (dir / "before.png").string() + "}";
    const std::string after = "{shot " + (dir / "after.png").string() + "}";
    auto run =
        kvtest::runScript(dir, "F{enter}" + before + "{enter}MANY.XRY{enter}" + shot("open") +
                                   "{end}" + shot("end") + "{esc}" + shot("esc") + after + "{esc}");
    // Title on row 6, entries from row 8, 18 of them shown, more below.
    EXPECT_TRUE(contains(row("open", 6), " Serie")) << row("open", 6);
    EXPECT_TRUE(contains(row("open", 10), " 3 ")) << row("open", 10);
    // The highlight's shadow leaves the entry below it whole.
    EXPECT_TRUE(contains(row("open", 9), "  2  30 kV  1 mA   10 s  101 p")) << row("open", 9);
    EXPECT_TRUE(contains(row("open", 25), " 18 ")) << row("open", 25);
    EXPECT_TRUE(contains(row("open", 25), "↓")) << row("open", 25);
    EXPECT_FALSE(contains(row("open", 8), "↑"));
    EXPECT_TRUE(contains(row("open", 30), "Serie 1: 30 kV, 1 mA, 10 s por punto, 101 puntos."))
        << row("open", 30);
    // End: the window shows 27..44, more above; the empty series says so.
    EXPECT_TRUE(contains(row("end", 8), " 27 ")) << row("end", 8);
    EXPECT_TRUE(contains(row("end", 8), "↑"));
    EXPECT_TRUE(contains(row("end", 25), " 44 ")) << row("end", 25);
    EXPECT_TRUE(contains(row("end", 30), "Serie 44: sin valores.")) << row("end", 30);
    // Esc: nothing read, the name dialog and the box are gone, Leer is back.
    EXPECT_TRUE(contains(row("esc", 30), "Lectura del espectro atenuado.")) << row("esc", 30);
    EXPECT_EQ(kvtest::readFile(dir / "before.png"), kvtest::readFile(dir / "after.png"));
    EXPECT_EQ(run->st->attenuated.loaded, 0);
    EXPECT_EQ(run->st->attenuated.fileName, "");
    EXPECT_EQ(run->bells(), 0);
}

// A good spectrum is read first, then a damaged file or a refused series in
// its place: the message shows and the first spectrum stays as it was.
TEST_F(Xry, AFailedReadKeepsTheSpectrumReadBefore) {
    copy("mo-nacl-30kv-1series-2d564.xry", "GOOD.XRY");
    copy("mo-nacl-30kv-44series-fixed-angle.xry", "MANY.XRY");
    const std::string two = kvtest::readFile(kRealXry / "mo-nacl-30kv-cu-filter-2series.xry");
    auto replaceLine = [&](int line, const std::string& text) {
        std::size_t start = 0;
        for (int i = 1; i < line; ++i) start = two.find("\r\n", start) + 2;
        return two.substr(0, start) + text + two.substr(two.find("\r\n", start));
    };
    auto cutAfterLines = [&](int lines) {
        std::size_t end = 0;
        for (int i = 0; i < lines; ++i) end = two.find("\r\n", end) + 2;
        return two.substr(0, end);
    };
    std::string noCountLine = two;
    noCountLine.erase(noCountLine.find("2 101\r\n"), 7);

    const auto before = kvtest::runScript(dir, "F{enter}{enter}GOOD.XRY{enter}{esc}");
    ASSERT_EQ(before->st->attenuated.loaded, 1);
    ASSERT_EQ(before->st->attenuated.count, 101);

    const char* const pastEnd = " Se ha intentado leer más alla del final de un fichero.";
    const char* const mismatch = " Type mismatch.";
    struct Case {
        const char* what;
        std::string bytes;   // BAD1.XRY ("" : read MANY.XRY instead)
        const char* choice;  // keys in the series box
        const char* message;
    };
    const Case cases[] = {
        {"cut short", cutAfterLines(60), "", pastEnd},
        {"no count line", noCountLine, "", mismatch},
        {"more rows than follow", replaceLine(18, "2 120"), "", mismatch},
        {"text where a rate belongs", replaceLine(40, "2.3\tx\t"), "", mismatch},
        {"a huge row count", replaceLine(18, "2 99999999999999"), "", mismatch},
        {"a huge annotation count", replaceLine(131, "2147483648"), "", pastEnd},
        {"a series of one point", "", "4", "  Fichero con menos de dos puntos. "},
        {"the empty series", "", "{end}{enter}", "  Fichero con menos de dos puntos. "},
        {"Esc in the series box", "", "{esc}", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* name = c.bytes.empty() ? "MANY.XRY" : "BAD1.XRY";
        if (!c.bytes.empty()) kvtest::writeFile(dir / name, c.bytes);
        // The name typed over the one offered (same length); the message is
        // captured while it waits and dismissed.
        std::string script =
            std::string("F{enter}{enter}GOOD.XRY{enter}{enter}") + name + "{enter}" + c.choice;
        if (c.message) script += shot("message") + " ";
        script += "{esc}";
        fs::remove(dir / "message");
        auto run = kvtest::runScript(dir, script);
        const core::ProgramState& st = *run->st;
        if (c.message) {
            EXPECT_TRUE(contains(row("message", 15), c.message)) << row("message", 15);
        }
        EXPECT_EQ(run->bells(), c.message ? 1 : 0);
        EXPECT_EQ(st.attenuated.loaded, 1);
        EXPECT_EQ(st.attenuated.count, 101);
        EXPECT_EQ(st.attenuated.fileName, "GOOD.XRY");
        EXPECT_EQ(st.attenuated.angle, before->st->attenuated.angle);
        EXPECT_EQ(st.attenuated.rate, before->st->attenuated.rate);
        EXPECT_EQ(st.attenuated.lambda, before->st->attenuated.lambda);
    }
}

// The two series of one file as the attenuated (through Cu) and the
// unattenuated spectrum, then the transmission curve. Expected values:
// T = r F^r / (R F^R) with F = 1.00068 as the single it is stored in (F^R
// with R = 441.4 feels the difference), at the rows' own wavelengths
// 564 sin(2.5 + 0.1 i); the rates are those tools/xry_expect.py reads.
TEST_F(Xry, OneFileGivesBothSpectraOfTheTransmission) {
    copy("mo-nacl-30kv-cu-filter-2series.xry", "CU.XRY");
    auto run = kvtest::runScript(
        dir, "F{enter}{enter}CU.XRY{enter}2nCU.XRY{enter}1CC" + shot("curve") + "{esc}");
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.attenuated.fileName, "CU.XRY:2");
    EXPECT_EQ(st.unattenuated.fileName, "CU.XRY:1");
    // Both series were counted 10 s a step (their parameter lines "30 30 1 10 0.1").
    EXPECT_EQ(st.attenuated.countingTime, 10);
    EXPECT_EQ(st.unattenuated.countingTime, 10);
    ASSERT_EQ(st.transmissionDone, 1);
    EXPECT_EQ(st.graphState, core::GRAPH_TRANSMISSION);
    ASSERT_EQ(st.curves.transmission.count, 101);  // every row has 0 <= T < 1
    EXPECT_NEAR(st.curves.transmission.x[1], 24.601334, 1e-4);
    EXPECT_NEAR(st.curves.transmission.y[1], 0.49972818, 1e-6);    // r 0.8, R 1.6
    EXPECT_NEAR(st.curves.transmission.y[51], 0.08861130, 1e-6);   // r 51, R 441.4
    EXPECT_NEAR(st.curves.transmission.y[101], 0.16065418, 1e-6);  // r 15, R 88.8
    EXPECT_TRUE(contains(row("curve", 5) + row("curve", 4) + row("curve", 6),
                         "Curva de transmisión - CU.XRY:2"));
    EXPECT_EQ(run->bells(), 0);
}

// A text spectrum file whose heading line happens to be XR01-like but is
// not exactly it still reads as a text file.
TEST_F(Xry, TextFilesStillReadAsBefore) {
    kvtest::writeFile(dir / "T.DAT", "XR01 spectrum\r\n10.5 123 71.1\r\n11.5 124 72.1\r\n");
    auto run = kvtest::runScript(dir, "F{enter}{enter}T.DAT{enter}{esc}");
    EXPECT_EQ(run->st->attenuated.loaded, 1);
    EXPECT_EQ(run->st->attenuated.count, 2);
    EXPECT_FLOAT_EQ(run->st->attenuated.lambda[2], 72.1f);
    EXPECT_FALSE(core::hasValue(run->st->attenuated.countingTime))
        << "a text file does not give it";
}

}  // namespace
