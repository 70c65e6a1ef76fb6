/*
 * Runs the built talmiron through the shell and checks its exit status, its output and the bytes
 * it leaves in the file KELVANO_ICA names. The runs that store the word go through runTalmiron,
 * which captures both streams in the test's own folder and fails the test if stdout is not empty.
 * The version test builds its own command, because there stdout is what it checks.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

// Runs the built talmiron with KELVANO_ICA set to `area`; returns its exit
// status and what it wrote to stderr.
int runTalmiron(const fs::path& area, const fs::path& dir, std::string& stderrText,
                const std::string& args = "") {
    fs::path err = dir / "stderr.txt";
    // Paths stand in single quotes, so they may hold spaces but no single quote; args is unquoted
    // and the shell splits it into words.
    std::string cmd = "KELVANO_ICA='" + area.string() + "' '" KV_BINARY_DIR "/talmiron' " + args +
                      " >'" + (dir / "stdout.txt").string() + "' 2>'" + err.string() + "'";
    int rc = std::system(cmd.c_str());
    stderrText = kvtest::readFile(err);
    EXPECT_EQ(kvtest::readFile(dir / "stdout.txt"), "");  // never prints anything there
    // A talmiron killed by a signal may still reach this line as a normal shell exit; -1 means the
    // shell itself did not exit normally.
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

class TalmironTest : public kvtest::TempDirTest {
  protected:
    TalmironTest() : TempDirTest("talmiron") {}
};

TEST_F(TalmironTest, StoresTheWordAndKeepsTheRest) {
    std::string known;
    // Sixteen different bytes, 0xF0 down to 0xE1, none equal to 0x20 or 0x50, so a changed or
    // shifted byte shows.
    for (int i = 0; i < 16; ++i) known.push_back(static_cast<char>(0xF0 - i));
    fs::path area = dir / "ica";
    kvtest::writeFile(area, known);
    std::string err;
    EXPECT_EQ(runTalmiron(area, dir, err, "ignored arguments"), 0);
    EXPECT_EQ(err, "");
    std::string want = known;
    want[0] = 0x20;
    want[1] = 0x50;
    EXPECT_EQ(kvtest::readFile(area), want);
}

TEST_F(TalmironTest, CreatesAMissingAreaZeroFilled) {
    fs::path area = dir / "ica";
    std::string err;
    EXPECT_EQ(runTalmiron(area, dir, err), 0);
    EXPECT_EQ(err, "");
    // The count constructor is needed for the 14 zeros: a literal would end at its first NUL.
    EXPECT_EQ(kvtest::readFile(area), std::string("\x20\x50") + std::string(14, '\0'));
}

TEST_F(TalmironTest, FailsWithOneLineWhenTheAreaCannotBeOpened) {
    fs::create_directory(dir / "folder");
    std::string err;
    EXPECT_EQ(runTalmiron(dir / "folder", dir, err), 1);
    // Must come before the next check: for an empty string find gives npos and size() - 1 wraps to
    // the same value.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // exactly one line
    EXPECT_EQ(runTalmiron(dir / "no" / "such" / "folder" / "ica", dir, err), 1);
}

}  // namespace

namespace {

TEST_F(TalmironTest, VersionSaysItAndTouchesNothing) {
    const fs::path area = dir / "ica";
    const std::string cmd = "KELVANO_ICA='" + area.string() +
                            "' '" KV_BINARY_DIR "/talmiron' --version >'" + (dir / "out").string() +
                            "'";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0);
    EXPECT_EQ(kvtest::readFile(dir / "out"), "talmiron (kelvano) 0.1.0\n");
    EXPECT_FALSE(fs::exists(area));
}

}  // namespace
