/*
 * Checks how the five configuration fields are turned into program state, how the file is found on
 * drive C, and how a folder prefix is joined to a file name. The parser is fed byte strings
 * directly, with a flag saying whether the file exists; the reader tests go through a temporary
 * folder mounted as the drive. Both kinds compare the state through the same helper, while error
 * codes are compared in the tests themselves.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

struct Expect {
    std::string spectraDir, resultsDir;
    int markerSize, reportCalcErrors, abscissaMode, error;
};

// Does not look at e.error: the same defaults go with lastError 0 after parseConfig and 53 after
// readConfig, so each test checks the code on its own.
void checkState(const core::ProgramState& st, const Expect& e, const std::string& what) {
    EXPECT_EQ(st.config.spectraDir, e.spectraDir) << what;
    EXPECT_EQ(st.config.resultsDir, e.resultsDir) << what;
    EXPECT_EQ(st.config.markerSize, e.markerSize) << what;
    EXPECT_EQ(st.config.reportCalcErrors, e.reportCalcErrors) << what;
    EXPECT_EQ(st.abscissaMode, e.abscissaMode) << what;
}

TEST(ParseConfig, MissingFileGivesDefaults) {
    auto st = std::make_unique<core::ProgramState>();
    EXPECT_EQ(core::parseConfig(*st, false, ""), 0);
    checkState(*st, {"c:", "c:", 1, 0, 0, 0}, "missing");
    EXPECT_EQ(st->lastError, 0);
}

TEST(ParseConfig, Files) {
    struct Case {
        const char* what;
        std::string bytes;
        Expect expect;
    };
    // Fields are taken in order, split at commas or line ends. When the data runs out the result
    // is 62 and the remaining numbers are 0. A bad number also gives 0 but reading goes on: after
    // "40000" (error 6) or "xyz" (error 13) the two 1s still arrive. Halves go to the even
    // neighbour, so 2.5 gives 2. A fifth field of 2 or -1 gives abscissa mode 0. The 1 after
    // Ctrl-Z is not seen, and its literal is split so that the 1 does not become part of the hex
    // escape.
    const Case cases[] = {
        {"one per line, CR LF",
         "c:\\espec\r\nc:\\result\r\n3\r\n1\r\n1\r\n",
         {"c:\\espec", "c:\\result", 3, 1, 1, 0}},
        {"LF only, no final line end", "a\nb\n2\n0\n1", {"a", "b", 2, 0, 1, 0}},
        {"CR only", "a\rb\r4\r1\r0\r", {"a", "b", 4, 1, 0, 0}},
        {"fifth field 2", "a\r\nb\r\n1\r\n0\r\n2\r\n", {"a", "b", 1, 0, 0, 0}},
        {"fifth field negative", "a\r\nb\r\n1\r\n0\r\n-1\r\n", {"a", "b", 1, 0, 0, 0}},
        {"only two lines", "c:\\datos\r\nc:\\res\r\n", {"c:\\datos", "c:\\res", 0, 0, 0, 62}},
        {"empty file", "", {"", "", 0, 0, 0, 62}},
        {"four fields", "a,b,5,1\r\n", {"a", "b", 5, 1, 0, 62}},
        {"all on one line", "c:\\x, c:\\y ,2,1,1\r\n", {"c:\\x", "c:\\y", 2, 1, 1, 0}},
        {"blanks around texts",
         "   c:\\d e   \r\n\tc:\\r\t\r\n1\r\n0\r\n0\r\n",
         {"c:\\d e", "c:\\r", 1, 0, 0, 0}},
        {"quoted with a comma",
         "\"c:\\a,b\" junk, \" c:\\r \"\r\n1,0,1\r\n",
         {"c:\\a,b", " c:\\r ", 1, 0, 1, 0}},
        {"unclosed quote ends at the line",
         "\"c:\\a\r\nc:\\b\r\n1\r\n1\r\n0\r\n",
         {"c:\\a", "c:\\b", 1, 1, 0, 0}},
        {"blank lines between fields",
         "a\r\n\r\nb\r\n\r\n3\r\n\r\n1\r\n1\r\n",
         {"a", "b", 3, 1, 1, 0}},
        {"numbers rounded half to even", "a\r\nb\r\n2.5\r\n0.6\r\n1.4\r\n", {"a", "b", 2, 1, 1, 0}},
        {"number with exponent", "a\r\nb\r\n1e1\r\n0\r\n0\r\n", {"a", "b", 10, 0, 0, 0}},
        {"blank-separated numbers", "a\r\nb\r\n3 1 1\r\n", {"a", "b", 3, 1, 1, 0}},
        {"number too large", "a\r\nb\r\n40000\r\n1\r\n1\r\n", {"a", "b", 0, 1, 1, 6}},
        {"not a number", "a\r\nb\r\nxyz\r\n1\r\n1\r\n", {"a", "b", 0, 1, 1, 13}},
        {"Ctrl-Z ends the file",
         "a\r\nb\r\n1\r\n1\r\n\x1a"
         "1\r\n",
         {"a", "b", 1, 1, 0, 62}},
    };
    for (const Case& c : cases) {
        // A new state per case, so that neither fields nor lastError can come from the case
        // before.
        auto st = std::make_unique<core::ProgramState>();
        EXPECT_EQ(core::parseConfig(*st, true, c.bytes), c.expect.error) << c.what;
        EXPECT_EQ(st->lastError, c.expect.error) << c.what;
        checkState(*st, c.expect, c.what);
    }
}

class ReadConfigTest : public kvtest::TempDirTest {
  protected:
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();

    ReadConfigTest() : TempDirTest("config") {}
    void SetUp() override {
        TempDirTest::SetUp();
        // The drive is mounted on the temporary folder after the base class has set up, so "c:"
        // paths land in it.
        st->drive = platform::DriveC(dir);
    }
};

TEST_F(ReadConfigTest, ReadsTheFileOnDriveC) {
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // readConfig opens the file. Binary mode keeps the CR LF pairs as written.
    std::ofstream(dir / "kelvano.cnf", std::ios::binary)
        << "c:\\espec\r\nc:\\res\r\n2\r\n1\r\n1\r\n";
    core::readConfig(*st);
    checkState(*st, {"c:\\espec", "c:\\res", 2, 1, 1, 0}, "file");
    EXPECT_EQ(st->lastError, 0);
}

TEST_F(ReadConfigTest, MissingFileGivesDefaultsSilently) {
    core::readConfig(*st);
    checkState(*st, {"c:", "c:", 1, 0, 0, 0}, "missing");
    // The defaults apply, yet the failed open leaves its code 53 behind.
    EXPECT_EQ(st->lastError, 53);
}

TEST(JoinPrefix, Rule) {
    struct Case {
        const char* prefix;
        const char* joined;
    };
    // A backslash is put between the parts unless the prefix already ends in one or is a bare
    // "c:". The three-character prefixes lose theirs: "c:\" gives "c:A.DAT" and "ab\" gives
    // "abA.DAT", with or without a colon.
    const Case cases[] = {
        {"c:\\datos", "c:\\datos\\A.DAT"},   {"c:\\", "c:A.DAT"}, {"c:", "c:A.DAT"},
        {"c:\\datos\\", "c:\\datos\\A.DAT"}, {"", "\\A.DAT"},     {"\\", "\\A.DAT"},
        {"datos", "datos\\A.DAT"},           {"ab\\", "abA.DAT"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::joinPrefix(c.prefix, "A.DAT"), c.joined) << c.prefix;
}

}  // namespace
