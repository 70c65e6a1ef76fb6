// Saves on a drive that a store keeps (the web page's IndexedDB): a save
// counts once stored, and one the store refuses is a full disk that leaves
// the earlier file.
#include "platform/stored_file_calls.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive_c.h"
#include "platform/file_save.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

class StoredFileCalls : public kvtest::TempDirTest {
  protected:
    StoredFileCalls() : kvtest::TempDirTest("stored") {}

    // The store: counts its calls, refuses while `full`, and keeps what the
    // folder held at each call that it took.
    bool full = false;
    int calls = 0;
    std::vector<std::vector<std::string>> taken;
    platform::StoredFileCalls stored{[this] {
        ++calls;
        if (full) return ENOSPC;
        taken.push_back(kvtest::folderNames(dir));
        return 0;
    }};
};

TEST_F(StoredFileCalls, ASaveIsStoredOnceAtItsRename) {
    ASSERT_EQ(platform::writeWholeFile(dir / "T.DAT", "new\r\n",
                                       platform::WholeFileWrite::Mode::Replace, stored),
              0);
    EXPECT_EQ(calls, 1) << "the temporary file and the folder are not stored of their own";
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0], std::vector<std::string>{"T.DAT"}) << "stored with the file in place";
}

TEST_F(StoredFileCalls, ARefusedSaveIsAFullDiskThatLeavesTheEarlierFile) {
    // Over an earlier file it gets its bytes back; a new one goes; through
    // the drive, the program's full disk (61).
    full = true;
    kvtest::writeFile(dir / "OLD.DAT", "earlier\r\n");
    EXPECT_EQ(platform::writeWholeFile(dir / "OLD.DAT", "new\r\n",
                                       platform::WholeFileWrite::Mode::Replace, stored),
              ENOSPC);
    EXPECT_EQ(kvtest::readFile(dir / "OLD.DAT"), "earlier\r\n");
    EXPECT_EQ(platform::writeWholeFile(dir / "NEW.DAT", "new\r\n",
                                       platform::WholeFileWrite::Mode::NoReplace, stored),
              ENOSPC);
    EXPECT_EQ(kvtest::folderNames(dir), std::vector<std::string>{"OLD.DAT"});

    const platform::DriveC drive(dir, &stored);
    platform::DosFileSave save(drive);
    ASSERT_EQ(save.open("C:\\RES.DAT"), 0);
    ASSERT_EQ(save.write(" 1  2 \r\n"), 0);
    EXPECT_EQ(save.commit(), platform::dos_error::kDiskFull);
    EXPECT_EQ(kvtest::folderNames(dir), std::vector<std::string>{"OLD.DAT"});

    full = false;
    EXPECT_EQ(platform::writeWholeFile(dir / "OLD.DAT", "new\r\n",
                                       platform::WholeFileWrite::Mode::Replace, stored),
              0);
    EXPECT_EQ(kvtest::readFile(dir / "OLD.DAT"), "new\r\n");
}

TEST_F(StoredFileCalls, AnAppendedLineIsStoredOrCutBack) {
    ASSERT_EQ(platform::appendWholeLine(dir / "J.CSV", "a,b\r\n", stored), 0);
    EXPECT_EQ(calls, 1);
    full = true;
    EXPECT_EQ(platform::appendWholeLine(dir / "J.CSV", "c,d\r\n", stored), ENOSPC);
    EXPECT_EQ(kvtest::readFile(dir / "J.CSV"), "a,b\r\n");
}

}  // namespace
