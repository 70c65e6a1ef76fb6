// Whole-file saves and whole-line appends: what a failure at each step, a
// killed process, a full or read-only disk leave behind; saves under a DOS
// name of drive C: and their error codes.
#include "platform/file_save.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/drive_c.h"
#include "tests/support/faulty_disk.h"
#include "tests/support/harness.h"

namespace fs = std::filesystem;
using kvtest::FaultyCalls;
using kvtest::SmallDisk;
using platform::WholeFileWrite;

namespace {

// The characters run through 61 successive values from the seed and start over, so a text shifted
// by anything but a multiple of 61 no longer matches. Two seeds give texts that differ from the
// first byte on.
std::string pattern(std::size_t size, char seed) {
    std::string s(size, ' ');
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i % 61);
    return s;
}

using Names = std::vector<std::string>;

// readFile in one read: the large files of the kill test, 200 times.
std::string readFast(const fs::path& path) {
    // The size is taken first and the whole file read into a buffer of that length. A read that
    // comes up short gives an empty string, which equals neither text of the kill test and so
    // fails there.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(fs::file_size(path), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size())) bytes.resize(0);
    return bytes;
}

class FileSave : public kvtest::TempDirTest {
  protected:
    FileSave() : kvtest::TempDirTest("filesave") {}
};

TEST(TemporaryName, OnlyTheProgramsOwnPattern) {
    struct Case {
        const char* name;
        bool temporary;
    };
    // The name needs exactly ten characters between prefix and suffix, all lower-case letters or
    // digits: nine, eleven, capitals or a hyphen are refused, and nothing may follow the suffix.
    // The sweep test below relies on the same rule to spare a user's files.
    const Case cases[] = {
        {".kelvano-0123456789.tmp", true},
        {".kelvano-abcdefghij.tmp", true},
        {".kelvano-zzzzzzzzzz.tmp", true},
        {".kelvano-ABCDEFGHIJ.tmp", false},
        {".kelvano-012345678.tmp", false},
        {".kelvano-01234567890.tmp", false},
        {"kelvano-0123456789.tmp", false},
        {".kelvano-0123456789.TMP", false},
        {".kelvano-01234-6789.tmp", false},
        {".kelvano-0123456789.tmpx", false},
        {"T.DAT", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::isTemporaryName(c.name), c.temporary) << c.name;
}

TEST_F(FileSave, EachFailureLeavesTheOldBytesAndNoTemporaryFile) {
    // Four pieces, so that a write fails before, in and after the middle;
    // with an unnamed temporary file and with a named one (a file system
    // without unnamed files).
    const std::string fresh = pattern(3 * WholeFileWrite::kPiece + 17, 'A');
    const std::string old = "the earlier file\r\n";
    const int pieces = 4;
    struct Fault {
        int failWrite, shortWrite;
        bool failFsync, failRename;
    };
    std::vector<Fault> faults;
    for (int k = 1; k <= pieces + 1; ++k) faults.push_back({k, 0, false, false});
    for (int k = 1; k <= pieces; ++k) faults.push_back({0, k, false, false});  // not a failure
    faults.push_back({0, 0, true, false});
    faults.push_back({0, 0, false, true});
    for (const bool named : {false, true})
        for (bool earlier : {true, false}) {
            for (const Fault& f : faults) {
                SCOPED_TRACE(testing::Message()
                             << "named " << named << ", earlier " << earlier << ", write "
                             << f.failWrite << ", short " << f.shortWrite << ", fsync "
                             << f.failFsync << ", rename " << f.failRename);
                fs::remove(dir / "T.DAT");
                if (earlier) kvtest::writeFile(dir / "T.DAT", old);
                FaultyCalls calls;
                calls.named = named;
                calls.failWrite = f.failWrite;
                calls.shortWrite = f.shortWrite;
                calls.failFsync = f.failFsync;
                calls.failRename = f.failRename;
                const int err = platform::writeWholeFile(dir / "T.DAT", fresh,
                                                         WholeFileWrite::Mode::Replace, calls);
                // A short write is taken up by the next one; a fault after the
                // last write is no fault.
                const bool fails =
                    (f.failWrite >= 1 && f.failWrite <= pieces) || f.failFsync || f.failRename;
                EXPECT_EQ(err, fails ? ENOSPC : 0);
                if (fails && !earlier) {
                    EXPECT_EQ(kvtest::folderNames(dir), Names{});
                } else {
                    EXPECT_EQ(kvtest::folderNames(dir), Names{"T.DAT"});
                    EXPECT_EQ(kvtest::readFile(dir / "T.DAT"), fails ? old : fresh);
                }
                for (const std::string& from : calls.renamedFrom)
                    EXPECT_TRUE(platform::isTemporaryName(from)) << from;
            }
        }
}

TEST_F(FileSave, TargetsOfEveryKind) {
    // An existing file keeps its mode; a link stays a link and the file it
    // names gets the bytes.
    kvtest::writeFile(dir / "MODE.DAT", "old");
    // Mode 0640. The replacement is a new file renamed over the old one, so the mode survives only
    // if the save carries it over.
    fs::permissions(dir / "MODE.DAT",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(platform::writeWholeFile(dir / "MODE.DAT", "new"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "MODE.DAT"), "new");
    EXPECT_EQ(fs::status(dir / "MODE.DAT").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    kvtest::writeFile(dir / "sub" / "REAL.DAT", "old");
    // The link text is relative to the folder of the link, not to the working directory, so the
    // save has to resolve it from there.
    fs::create_symlink("sub/REAL.DAT", dir / "LINK.DAT");
    ASSERT_EQ(platform::writeWholeFile(dir / "LINK.DAT", "through the link"), 0);
    EXPECT_TRUE(fs::is_symlink(dir / "LINK.DAT"));
    EXPECT_EQ(kvtest::readFile(dir / "sub" / "REAL.DAT"), "through the link");
    // The folder of the real file is checked as well, since a temporary file could have been left
    // beside it instead of beside the link.
    EXPECT_EQ(kvtest::folderNames(dir / "sub"), Names{"REAL.DAT"});

    // A device is written in place; a folder, a pipe and a missing folder
    // are refused.
    if (fs::exists("/dev/null")) {
        EXPECT_EQ(platform::writeWholeFile("/dev/null", "gone"), 0);
    }
    if (fs::exists("/dev/full")) {
        // Every write to this device fails with ENOSPC, so the error of a write in place must
        // reach the caller too.
        EXPECT_EQ(platform::writeWholeFile("/dev/full", "x"), ENOSPC);
    }
    fs::create_directory(dir / "FOLDER");
    EXPECT_EQ(platform::writeWholeFile(dir / "FOLDER", "x"), EISDIR);
    ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0644), 0);
    // A plain blocking open for writing would wait here for a reader and hang the test; ENXIO is
    // what a non-blocking open gives.
    EXPECT_EQ(platform::writeWholeFile(dir / "PIPE", "x"), ENXIO);  // no reader
    EXPECT_EQ(platform::writeWholeFile(dir / "NONE" / "X.DAT", "x"), ENOENT);
    // The vectors compare element by element, so expected names stand in byte order, capitals
    // before small letters. NONE is not among them: the refused save did not create the missing
    // folder.
    EXPECT_EQ(kvtest::folderNames(dir), (Names{"FOLDER", "LINK.DAT", "MODE.DAT", "PIPE", "sub"}));
}

TEST_F(FileSave, ANameTakenDuringTheSave) {
    // A file, or a planted link, under the target's name between begin()
    // and commit(): a save that replaces takes the name over (the link
    // itself, never the file it names); one that does not refuses. No
    // temporary file is left, with an unnamed temporary file or a named one.
    for (const bool named : {false, true}) {
        for (const bool link : {false, true}) {
            for (const auto mode :
                 {WholeFileWrite::Mode::Replace, WholeFileWrite::Mode::NoReplace}) {
                SCOPED_TRACE(testing::Message()
                             << "named " << named << ", link " << link << ", replace "
                             << (mode == WholeFileWrite::Mode::Replace));
                fs::remove_all(dir);
                fs::create_directory(dir);
                kvtest::writeFile(dir / "ELSEWHERE.DAT", "kept");
                FaultyCalls calls;
                calls.named = named;
                WholeFileWrite save(calls);
                ASSERT_EQ(save.begin(dir / "T.DAT", mode, WholeFileWrite::Links::Refuse), 0);
                ASSERT_EQ(save.write("saved"), 0);
                if (link)
                    fs::create_symlink("ELSEWHERE.DAT", dir / "T.DAT");
                else
                    kvtest::writeFile(dir / "T.DAT", "came meanwhile");
                if (mode == WholeFileWrite::Mode::Replace) {
                    EXPECT_EQ(save.commit(), 0);
                    EXPECT_FALSE(fs::is_symlink(dir / "T.DAT"));
                    EXPECT_EQ(kvtest::readFile(dir / "T.DAT"), "saved");
                } else {
                    EXPECT_EQ(save.commit(), EEXIST);
                    EXPECT_EQ(fs::is_symlink(dir / "T.DAT"), link);
                }
                EXPECT_EQ(kvtest::readFile(dir / "ELSEWHERE.DAT"), "kept");
                EXPECT_EQ(kvtest::folderNames(dir), (Names{"ELSEWHERE.DAT", "T.DAT"}));
            }
        }
    }
}

TEST_F(FileSave, NoReplaceKeepsAnExistingFile) {
    kvtest::writeFile(dir / "P.PNG", "picture");
    EXPECT_EQ(platform::writeWholeFile(dir / "P.PNG", "other", WholeFileWrite::Mode::NoReplace),
              EEXIST);
    EXPECT_EQ(kvtest::readFile(dir / "P.PNG"), "picture");
    // Made between the look and the rename: the rename refuses as well.
    WholeFileWrite late;
    // The name is still free at this point, so begin succeeds; only commit can notice the file
    // made in the meantime.
    ASSERT_EQ(late.begin(dir / "Q.PNG", WholeFileWrite::Mode::NoReplace), 0);
    ASSERT_EQ(late.write("late"), 0);
    kvtest::writeFile(dir / "Q.PNG", "first");
    EXPECT_EQ(late.commit(), EEXIST);
    EXPECT_EQ(kvtest::readFile(dir / "Q.PNG"), "first");
    ASSERT_EQ(platform::writeWholeFile(dir / "R.PNG", "new", WholeFileWrite::Mode::NoReplace), 0);
    // A link of the name, even one to nothing, takes the name.
    fs::create_symlink("NOTHING", dir / "S.PNG");
    // A test for existence that follows links would call this name free, as its target is missing;
    // the link itself has to count.
    EXPECT_EQ(platform::writeWholeFile(dir / "S.PNG", "new", WholeFileWrite::Mode::NoReplace),
              EEXIST);
    // The unfinished save object is still alive here, so its temporary file must have gone when
    // commit failed, not later in a destructor.
    EXPECT_EQ(kvtest::folderNames(dir), (Names{"P.PNG", "Q.PNG", "R.PNG", "S.PNG"}));
}

TEST_F(FileSave, TheNextSaveClearsStaleTemporaryFilesOnly) {
    // Left by a killed run; held by a save still running; a user's files.
    kvtest::writeFile(dir / ".kelvano-0000000000.tmp", "stale");
    kvtest::writeFile(dir / ".kelvano-1111111111.tmp", "in use");
    kvtest::writeFile(dir / ".kelvano-USER.tmp", "mine");
    kvtest::writeFile(dir / "kelvano-2222222222.tmp", "mine too");
    // A lock taken with flock belongs to the open file, not to the process. The save opens the
    // file for itself and so meets the lock although it runs in the same process.
    const int held = ::open((dir / ".kelvano-1111111111.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_EQ(platform::writeWholeFile(dir / "T.DAT", "new"), 0);
    // Only the unlocked file with a matching name is gone. The two user files stay because one has
    // four capitals in place of the ten characters and the other lacks the leading dot.
    EXPECT_EQ(kvtest::folderNames(dir), (Names{".kelvano-1111111111.tmp", ".kelvano-USER.tmp",
                                               "T.DAT", "kelvano-2222222222.tmp"}));
    ::close(held);
}

// Saves over T.DAT in a folder without write permission; 0 when the save
// fails with EACCES and leaves the earlier file alone.
int saveInReadOnlyFolder(const fs::path& folder) {
    if (platform::writeWholeFile(folder / "T.DAT", "new") != EACCES) return 1;
    if (kvtest::readFile(folder / "T.DAT") != "earlier") return 2;
    return kvtest::folderNames(folder) == Names{"T.DAT"} ? 0 : 3;
}

TEST(ReadOnlyFolder, KeepsTheEarlierFile) {
    // Root writes anyway: then the save runs in a child as nobody, in a
    // folder of its own that nobody owns.
    char name[] = "/tmp/kvtest-ro-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const fs::path top = name, folder = top / "ro";
    kvtest::writeFile(folder / "T.DAT", "earlier");
    const bool root = ::geteuid() == 0;
    const uid_t nobody = 65534;
    // The folders and the file go to the user the child will become, so that the folder's mode
    // alone, not foreign ownership, stops the save.
    if (root) {
        ASSERT_EQ(::chown(top.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown((folder / "T.DAT").c_str(), nobody, nobody), 0);
    }
    fs::permissions(top, fs::perms::owner_all | fs::perms::others_exec);
    // Mode 0500 allows listing and entering but no creating or renaming inside. It has to come
    // after T.DAT was written, which an ordinary user could not do any more.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    int result = -1;
    if (!root) {
        result = saveInReadOnlyFolder(folder);
    } else {
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. Status 77 lies outside the results 0 to 3 and turns into a skip below.
            if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                _exit(77);
            // Ends the child without the exit handlers and buffered output it inherited from the
            // test program.
            _exit(saveInReadOnlyFolder(folder));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal gives 100 plus the raw status, for example 109 for signal 9,
        // which cannot be taken for one of the results or for 77.
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 100 + status;
    }
    // Without write permission an ordinary user could not delete T.DAT from the folder. The
    // cleaning comes before the skip and the check, so it happens whatever the result.
    fs::permissions(folder, fs::perms::owner_all);
    fs::remove_all(top);
    if (result == 77) GTEST_SKIP() << "cannot take another user's rights";
    EXPECT_EQ(result, 0);
}

TEST_F(FileSave, KilledAtAnyMomentLeavesOldOrNew) {
    // A child saves a large file and is killed after a random wait, 200
    // times with a fixed seed; the waits spread over the length of one save.
    const fs::path target = dir / "EXPORT.CSV";
    // One MiB against one and a quarter, with different seeds: a cut or mixed file equals neither
    // text.
    const std::string old = pattern(1 << 20, 'a'), fresh = pattern((5 << 20) / 4, 'A');
    ASSERT_EQ(platform::writeWholeFile(target, old), 0);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(platform::writeWholeFile(target, fresh), 0);
    const auto oneSave = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(19);
    // The wait reaches one and a half times the measured save, so kills fall before, during and
    // after it: 4000 microseconds give 0 to 6001. The added 1 keeps the range valid even for a
    // measured time of 0.
    std::uniform_int_distribution<long> wait(0, oneSave.count() * 3 / 2 + 1);
    int olds = 0, news = 0;
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        // Puts the old text back and also has to clear what the kill of the previous round left,
        // which the listing on the next line proves.
        ASSERT_EQ(platform::writeWholeFile(target, old), 0) << "the save after a killed one";
        ASSERT_EQ(kvtest::folderNames(dir), Names{"EXPORT.CSV"});
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            ::close(ready[0]);
            // The byte tells the parent that the child is running, so the random wait is not used
            // up by the start of the process.
            if (::write(ready[1], "g", 1) != 1) _exit(2);
            _exit(platform::writeWholeFile(target, fresh) == 0 ? 0 : 3);
        }
        ::close(ready[1]);
        char go = 0;
        // Blocks until the child is about to save. The parent has closed its own writing end, so a
        // child that died early gives 0 bytes and a failed test instead of a hang.
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(wait(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        // The target is read only after the child has been collected, when it can no longer rename
        // anything. Until then its process number stays taken, so the kill cannot hit another
        // process.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that finished before the kill must have saved without error; 2 and 3 would mean
        // a failed pipe write or save.
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        const std::string now = readFast(target);
        EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
        (now == old ? olds : news)++;
    }
    ASSERT_EQ(platform::writeWholeFile(target, old), 0);
    EXPECT_EQ(kvtest::folderNames(dir), Names{"EXPORT.CSV"});
    // Recorded but not checked, because how many rounds end either way depends on the speed of the
    // machine.
    RecordProperty("old", olds);
    RecordProperty("new", news);
}

TEST_F(FileSave, FullAndReadOnlyDisksKeepTheEarlierFile) {
    const fs::path at = dir / "disk";
    fs::create_directory(at);
    SmallDisk disk(at);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const std::string earlier = pattern(1000, 'e');
    ASSERT_EQ(platform::writeWholeFile(at / "T.DAT", earlier), 0);
    // The disk has no room for this text, and here the error comes from a real file system instead
    // of the faulty calls.
    EXPECT_EQ(platform::writeWholeFile(at / "T.DAT", pattern(5500, 'n')), ENOSPC);
    EXPECT_EQ(kvtest::readFile(at / "T.DAT"), earlier);
    EXPECT_EQ(kvtest::folderNames(at), Names{"T.DAT"});
    ASSERT_EQ(platform::writeWholeFile(at / "T.DAT", "fits"), 0);
    // Must follow the saves above, since from here on the disk takes no more writes.
    ASSERT_TRUE(disk.makeReadOnly());
    EXPECT_EQ(platform::writeWholeFile(at / "T.DAT", "new"), EROFS);
    EXPECT_EQ(kvtest::readFile(at / "T.DAT"), "fits");
}

TEST_F(FileSave, AppendCompletesALastLineWithoutItsEnd) {
    // A note typed in an editor, or a line a crash cut short: it gets the
    // new line's end before the new line, and nothing of it is lost.
    const std::string longHalf(5000, 'h');  // longer than one block read back
    struct Case {
        std::string before, line, after;
    };
    const Case cases[] = {
        {"", "x,1\r\n", "x,1\r\n"},
        {"a,1\r\n", "x,1\r\n", "a,1\r\nx,1\r\n"},
        {"a,1\r\nb,", "x,1\r\n", "a,1\r\nb,\r\nx,1\r\n"},
        {"a,1\r\nb,2\r", "x,1\r\n", "a,1\r\nb,2\r\nx,1\r\n"},
        {"my note", "x,1\r\n", "my note\r\nx,1\r\n"},
        {"a,1\r\n" + longHalf, "x,1\r\n", "a,1\r\n" + longHalf + "\r\nx,1\r\n"},
        {longHalf + "\n" + longHalf, "x\n", longHalf + "\n" + longHalf + "\nx\n"},
        {"a\n"
         "b\r",
         "x\n", "a\nb\r\nx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.substr(0, 20));
        fs::remove(dir / "J.CSV");
        if (!c.before.empty()) kvtest::writeFile(dir / "J.CSV", c.before);
        ASSERT_EQ(platform::appendWholeLine(dir / "J.CSV", c.line), 0);
        EXPECT_EQ(kvtest::readFile(dir / "J.CSV"), c.after);
    }
    for (const char* bad : {"", "no end", "two\nlines\n"})
        EXPECT_EQ(platform::appendWholeLine(dir / "J.CSV", bad), EINVAL) << bad;
    EXPECT_EQ(platform::appendWholeLine(dir, "x\n"), EISDIR);
}

TEST_F(FileSave, AHeaderOnlyIntoAnEmptyFile) {
    const platform::LineAppend withHeader{"h,h\r\n"};
    struct Case {
        bool exists;
        std::string before, after;
    };
    const Case cases[] = {
        {false, "", "h,h\r\nx,1\r\n"},
        {true, "", "h,h\r\nx,1\r\n"},
        {true, "a,1\r\n", "a,1\r\nx,1\r\n"},
        {true, "note", "note\r\nx,1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        fs::remove(dir / "J.CSV");
        if (c.exists) kvtest::writeFile(dir / "J.CSV", c.before);
        ASSERT_EQ(platform::appendWholeLine(dir / "J.CSV", "x,1\r\n",
                                            platform::HostFileCalls::real(), withHeader),
                  0);
        EXPECT_EQ(kvtest::readFile(dir / "J.CSV"), c.after);
    }
    // The header is a line as well.
    EXPECT_EQ(platform::appendWholeLine(dir / "K.CSV", "x\n", platform::HostFileCalls::real(),
                                        platform::LineAppend{"no end"}),
              EINVAL);
    EXPECT_FALSE(fs::exists(dir / "K.CSV"));
}

TEST_F(FileSave, FailedAppendKeepsEveryEarlierLine) {
    struct Fault {
        int failWrite, shortWrite;
        bool failFsync;
    };
    const Fault faults[] = {{1, 0, false}, {2, 1, false}, {0, 0, true}};
    for (const char* before : {"a,1\r\nb,2\r\n", "a,1\r\nb,2\r", "a,1\r\nnote"}) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(testing::Message() << before << " write " << f.failWrite << " short "
                                            << f.shortWrite << " fsync " << f.failFsync);
            kvtest::writeFile(dir / "J.CSV", before);
            FaultyCalls calls;
            calls.failWrite = f.failWrite;
            calls.shortWrite = f.shortWrite;
            calls.failFsync = f.failFsync;
            EXPECT_EQ(platform::appendWholeLine(dir / "J.CSV", "c,3\r\n", calls), ENOSPC);
            EXPECT_EQ(kvtest::readFile(dir / "J.CSV"), before);
        }
    }
    // A short write alone is taken up by the next one.
    FaultyCalls calls;
    calls.shortWrite = 1;
    kvtest::writeFile(dir / "J.CSV", "a,1\r\n");
    ASSERT_EQ(platform::appendWholeLine(dir / "J.CSV", "c,3\r\n", calls), 0);
    EXPECT_EQ(kvtest::readFile(dir / "J.CSV"), "a,1\r\nc,3\r\n");
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", dir / "FULL.CSV");
        EXPECT_EQ(platform::appendWholeLine(dir / "FULL.CSV", "x\n"), EACCES);
    }
}

// Saves under a DOS name: the name resolved on drive C: as Grabar types it,
// the host's failures as the program's codes.
class DosSave : public kvtest::TempDirTest {
  protected:
    DosSave() : kvtest::TempDirTest("dossave") {}
    void SetUp() override {
        TempDirTest::SetUp();
        kvtest::writeFile(dir / "DATOS" / "Salida.Txt", "earlier");
        kvtest::writeFile(dir / "readme.txt", "r");
        drive = platform::DriveC(dir);
    }
    // Opens, writes `bytes` and commits; the first code that is not 0.
    int save(const std::string& dos, const std::string& bytes) {
        platform::DosFileSave file(drive);
        if (int rc = file.open(dos)) return rc;
        if (int rc = file.write(bytes)) return rc;
        return file.commit();
    }

    platform::DriveC drive;
};

TEST_F(DosSave, WhatIsNoFileIsRefusedAndLeavesNothing) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const struct {
        const char* dos;
        int rc;
    } cases[] = {
        {"c:datos", 75},  // a folder given as the file
        {"c:\\", 75},
        {"c:pipe", 71},  // no reader on the other end, and nothing blocks
        {"c:\\nodir\\new.dat", 76},
        {"e:x", 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        EXPECT_EQ(save(c.dos, "x"), c.rc);
        EXPECT_EQ(kvtest::folderNames(dir), (Names{"DATOS", "pipe", "readme.txt"}));
        EXPECT_EQ(kvtest::folderNames(dir / "DATOS"), Names{"Salida.Txt"});
    }
}

TEST_F(DosSave, AnExistingNameIsKeptAndANewOneIsTakenAsTyped) {
    // The existing file found without regard to case gets the new bytes
    // under its own name; an empty save empties it.
    ASSERT_EQ(save("c:\\DATOS\\SALIDA.TXT", " 1  2 \r\nx"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "DATOS" / "Salida.Txt"), " 1  2 \r\nx");
    ASSERT_EQ(save("c:\\datos\\salida.txt", ""), 0);
    EXPECT_EQ(kvtest::readFile(dir / "DATOS" / "Salida.Txt"), "");
    ASSERT_EQ(save("c:datos\\Nuevo.Dat", "n"), 0);
    EXPECT_EQ(kvtest::folderNames(dir / "DATOS"), (Names{"Nuevo.Dat", "Salida.Txt"}));
    EXPECT_EQ(kvtest::readFile(dir / "DATOS" / "Nuevo.Dat"), "n");

    // Written but never committed: the file keeps what it held.
    {
        platform::DosFileSave file(drive);
        ASSERT_EQ(file.open("c:datos\\nuevo.dat"), 0);
        ASSERT_EQ(file.write("half of it"), 0);
    }
    EXPECT_EQ(kvtest::readFile(dir / "DATOS" / "Nuevo.Dat"), "n");
    EXPECT_EQ(kvtest::folderNames(dir / "DATOS"), (Names{"Nuevo.Dat", "Salida.Txt"}));
}

TEST_F(DosSave, HostFailuresGiveTheProgramsCodes) {
    // A device in the drive's folder is written in place (a link to one
    // outside it is refused as every link out of the drive is).
    if (::mknod((dir / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0) {
        EXPECT_EQ(save("c:FULL", "some text\r\n"), 61);
    }
    if (fs::exists("/dev/full")) {
        fs::create_symlink("/dev/full", dir / "devfull");
        EXPECT_EQ(save("c:DEVFULL", "some text\r\n"), 75);
    }
    struct Fault {
        int err, rc;
    };
    for (const Fault f : {Fault{ENOSPC, 61}, Fault{EDQUOT, 61}, Fault{EIO, 25}, Fault{EROFS, 70}}) {
        SCOPED_TRACE(f.err);
        FaultyCalls calls;
        calls.failFsync = true;
        calls.err = f.err;
        const platform::DriveC faulty(dir, &calls);
        platform::DosFileSave file(faulty);
        ASSERT_EQ(file.open("c:readme.txt"), 0);
        ASSERT_EQ(file.write("new"), 0);
        EXPECT_EQ(file.commit(), f.rc);
        EXPECT_EQ(kvtest::readFile(dir / "readme.txt"), "r");
    }
}

TEST_F(DosSave, UnwritableFileOrFolderGivesAccessError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    fs::permissions(dir / "readme.txt", fs::perms::owner_read);
    EXPECT_EQ(save("c:readme.txt", "x"), 75);
    fs::permissions(dir / "DATOS", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(save("c:datos\\new.dat", "x"), 75);
    fs::permissions(dir / "DATOS", fs::perms::owner_all);
    EXPECT_EQ(kvtest::readFile(dir / "readme.txt"), "r");
}

// Links in drive C:, as a shared lab folder may hold them: Grabar follows
// one only when it belongs to the user or to the folder's owner, and only
// to a place inside the drive's folder.
class SaveThroughLinks : public kvtest::TempDirTest {
  protected:
    SaveThroughLinks() : kvtest::TempDirTest("savelinks") {}
    void SetUp() override {
        TempDirTest::SetUp();
        root = dir / "C";
        kvtest::writeFile(root / "DATOS" / "REAL.DAT", "earlier");
        kvtest::writeFile(dir / "outside.txt", "secret");
        fs::create_directory(dir / "OUT");
    }
    int save(const std::string& dos) {
        const platform::DriveC drive(root);
        platform::DosFileSave file(drive);
        if (int rc = file.open(dos)) return rc;
        if (int rc = file.write("new")) return rc;
        return file.commit();
    }
    // Everything outside the drive's folder, as it was made.
    void expectOutsideUntouched() {
        EXPECT_EQ(kvtest::readFile(dir / "outside.txt"), "secret");
        EXPECT_EQ(kvtest::folderNames(dir / "OUT"), Names{});
        EXPECT_EQ(kvtest::folderNames(dir), (Names{"C", "OUT", "outside.txt"}));
    }
    fs::path root;
};

TEST_F(SaveThroughLinks, OnlyToAPlaceInsideTheDrive) {
    struct Link {
        const char* name;
        std::string to;
    };
    struct Case {
        const char* what;
        std::vector<Link> links;
        const char* dos;
        int rc;
        const char* written;  // under the root; null: nothing anywhere
    };
    const std::string abs = (dir / "C").string(), out = dir.string();
    const Case cases[] = {
        {"relative", {{"T.DAT", "DATOS/REAL.DAT"}}, "c:t.dat", 0, "DATOS/REAL.DAT"},
        {"absolute", {{"T.DAT", abs + "/DATOS/REAL.DAT"}}, "c:T.DAT", 0, "DATOS/REAL.DAT"},
        {"chain",
         {{"T.DAT", "U.DAT"}, {"U.DAT", "DATOS/REAL.DAT"}},
         "c:T.DAT",
         0,
         "DATOS/REAL.DAT"},
        {"to a new name", {{"T.DAT", "DATOS/NEW.DAT"}}, "c:T.DAT", 0, "DATOS/NEW.DAT"},
        {"folder link inside", {{"ENLACE", "DATOS"}}, "c:enlace\\real.dat", 0, "DATOS/REAL.DAT"},
        {"out, relative", {{"T.DAT", "../outside.txt"}}, "c:T.DAT", 75, nullptr},
        {"out, absolute", {{"T.DAT", out + "/outside.txt"}}, "c:T.DAT", 75, nullptr},
        {"out at the chain's end",
         {{"T.DAT", "U.DAT"}, {"U.DAT", "../outside.txt"}},
         "c:T.DAT",
         75,
         nullptr},
        {"out to a new name", {{"T.DAT", "../OUT/new.dat"}}, "c:T.DAT", 75, nullptr},
        {"out through a folder link",
         {{"T.DAT", "SALE/new.dat"}, {"SALE", "../OUT"}},
         "c:T.DAT",
         75,
         nullptr},
        {"a folder link out", {{"SALE", "../OUT"}}, "c:sale\\new.dat", 75, nullptr},
        {"out and back in", {{"T.DAT", "../C/DATOS/REAL.DAT"}}, "c:T.DAT", 0, "DATOS/REAL.DAT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        kvtest::writeFile(root / "DATOS" / "REAL.DAT", "earlier");
        for (const Link& l : c.links) fs::create_symlink(l.to, root / l.name);
        EXPECT_EQ(save(c.dos), c.rc);
        expectOutsideUntouched();
        if (c.written) {
            EXPECT_EQ(kvtest::readFile(root / c.written), "new");
            for (const Link& l : c.links) EXPECT_TRUE(fs::is_symlink(root / l.name)) << l.name;
        }
        if (!c.written || std::string(c.written) != "DATOS/REAL.DAT") {
            EXPECT_EQ(kvtest::readFile(root / "DATOS" / "REAL.DAT"), "earlier");
        }
        for (const fs::path& folder : {root, root / "DATOS"})
            for (const std::string& name : kvtest::folderNames(folder))
                EXPECT_FALSE(platform::isTemporaryName(name)) << name;
    }
}

TEST_F(SaveThroughLinks, ALinkOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    const uid_t other = 4242;
    fs::create_symlink("DATOS/REAL.DAT", root / "T.DAT");
    ASSERT_EQ(::lchown((root / "T.DAT").c_str(), other, other), 0);
    EXPECT_EQ(save("c:T.DAT"), 75);
    EXPECT_EQ(kvtest::readFile(root / "DATOS" / "REAL.DAT"), "earlier");
    EXPECT_TRUE(fs::is_symlink(root / "T.DAT"));
    // Placed by the owner of the folder that holds it: followed.
    ASSERT_EQ(::chown(root.c_str(), other, other), 0);
    EXPECT_EQ(save("c:T.DAT"), 0);
    EXPECT_EQ(kvtest::readFile(root / "DATOS" / "REAL.DAT"), "new");
    // A folder link of another user on the way is refused as well.
    ASSERT_EQ(::chown(root.c_str(), 0, 0), 0);
    fs::create_directory_symlink("DATOS", root / "ENLACE");
    ASSERT_EQ(::lchown((root / "ENLACE").c_str(), other, other), 0);
    EXPECT_EQ(save("c:enlace\\real.dat"), 75);
    EXPECT_EQ(kvtest::readFile(root / "DATOS" / "REAL.DAT"), "new");
}

TEST_F(FileSave, WhatFollowsNoLinkRefusesOne) {
    // A link swapped in after the name was checked: a save or an append
    // that takes the name as free of links refuses it.
    kvtest::writeFile(dir / "REAL.CSV", "a,1\r\n");
    fs::create_symlink("REAL.CSV", dir / "J.CSV");
    platform::LineAppend noFollow;
    noFollow.noFollow = true;
    EXPECT_EQ(platform::appendWholeLine(dir / "J.CSV", "x\r\n", platform::HostFileCalls::real(),
                                        noFollow),
              EACCES);
    fs::create_symlink("NONE.CSV", dir / "K.CSV");  // a link to nothing is no new file
    EXPECT_EQ(platform::appendWholeLine(dir / "K.CSV", "x\r\n", platform::HostFileCalls::real(),
                                        noFollow),
              EACCES);
    for (WholeFileWrite::Mode mode :
         {WholeFileWrite::Mode::Replace, WholeFileWrite::Mode::ReplaceOrPipe}) {
        WholeFileWrite save;
        EXPECT_EQ(save.begin(dir / "J.CSV", mode, WholeFileWrite::Links::Refuse), EACCES);
    }
    EXPECT_EQ(kvtest::readFile(dir / "REAL.CSV"), "a,1\r\n");
    EXPECT_EQ(kvtest::folderNames(dir), (Names{"J.CSV", "K.CSV", "REAL.CSV"}));
    EXPECT_EQ(platform::appendWholeLine(dir / "REAL.CSV", "x\r\n", platform::HostFileCalls::real(),
                                        noFollow),
              0);
}

// Host calls that count how often a folder is listed.
class CountedListings : public platform::HostFileCalls {
  public:
    mutable int listings = 0;
    mutable std::map<std::string, int> byFolder;
    int listNames(const char* folder, const std::function<void(const char*)>& each) const override {
        ++listings;
        ++byFolder[fs::path(folder).lexically_normal().string()];
        return HostFileCalls::listNames(folder, each);
    }
    int of(const fs::path& folder) const {
        const auto it = byFolder.find(folder.lexically_normal().string());
        return it == byFolder.end() ? 0 : it->second;
    }
};

// A save costs the same in a crowded folder as in an empty one: names are
// found without listing the folder at each save, and stale temporary files
// are looked for once per folder and run.
TEST_F(DosSave, ACrowdedFolderIsListedOncePerRun) {
    fs::create_directory(dir / "RES");
    for (int i = 0; i < 300; ++i) kvtest::writeFile(dir / "RES" / ("M" + std::to_string(i)), "x");
    kvtest::writeFile(dir / "RES" / "SALIDA.TXT", "earlier");
    kvtest::writeFile(dir / "RES" / ".kelvano-0000000000.tmp", "left by a killed run");
    CountedListings counted;
    const platform::DriveC counting(dir, &counted);
    auto saveAs = [&counting](const std::string& dos, const std::string& bytes) {
        platform::DosFileSave file(counting);
        if (int rc = file.open(dos)) return rc;
        if (int rc = file.write(bytes)) return rc;
        return file.commit();
    };
    // Both names found without regard to case: RES listed at the first
    // look and once more at the second, when its change notices start (a
    // run that looks once makes none), and looked through for stale files
    // once. The root, of a few names, is listed at each look: cheaper than
    // a watch.
    ASSERT_EQ(saveAs("c:\\res\\salida.txt", "1"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "SALIDA.TXT"), "1");
    EXPECT_FALSE(fs::exists(dir / "RES" / ".kelvano-0000000000.tmp"));
    ASSERT_EQ(saveAs("c:\\res\\salida.txt", "1"), 0);
    const int first = counted.of(dir / "RES");
    EXPECT_LE(first, 3);

    // Saves over it and under new names, and files made, renamed and
    // removed behind the program's back: each name still found without
    // regard to case, and RES not listed again.
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(saveAs("c:\\res\\salida.txt", std::to_string(k)), 0);
        ASSERT_EQ(saveAs("c:\\RES\\Nuevo" + std::to_string(k) + ".Dat", "n"), 0);
        EXPECT_EQ(kvtest::readFile(dir / "RES" / ("Nuevo" + std::to_string(k) + ".Dat")), "n");
    }
    ASSERT_EQ(saveAs("c:\\res\\NUEVO0.DAT", "again"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "Nuevo0.Dat"), "again");
    kvtest::writeFile(dir / "RES" / "OTRO.DAT", "made by another program");
    ASSERT_EQ(saveAs("c:\\res\\otro.dat", "replaced"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "OTRO.DAT"), "replaced");
    fs::rename(dir / "RES" / "OTRO.DAT", dir / "RES" / "Andere.Dat");
    ASSERT_EQ(saveAs("c:\\res\\ANDERE.DAT", "found"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "Andere.Dat"), "found");
    ASSERT_EQ(saveAs("c:\\res\\otro.dat", "new"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "otro.dat"), "new");
    fs::remove(dir / "RES" / "SALIDA.TXT");
    ASSERT_EQ(saveAs("c:\\res\\salida.txt", "as typed"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "RES" / "salida.txt"), "as typed");
    fs::create_directory(dir / "Res2");
    ASSERT_EQ(saveAs("c:\\RES2\\x.dat", "in a folder made meanwhile"), 0);
    EXPECT_EQ(kvtest::readFile(dir / "Res2" / "x.dat"), "in a folder made meanwhile");
    EXPECT_EQ(counted.of(dir / "RES"), first) << "RES is never listed again";
    EXPECT_LE(counted.of(dir / "Res2"), 2) << "Res2 is new: looked through once";
    EXPECT_EQ(kvtest::folderNames(dir / "RES").size(), 300u + 8u);
}

TEST_F(FileSave, SavesThatShareAMemoryClearAFolderOnce) {
    kvtest::writeFile(dir / ".kelvano-0000000000.tmp", "stale");
    CountedListings counted;
    platform::SweptFolders swept;
    for (int k = 0; k < 10; ++k) {
        ASSERT_EQ(platform::writeWholeFile(dir / ("S-" + std::to_string(k) + ".DAT"), "x",
                                           WholeFileWrite::Mode::Replace, counted, &swept),
                  0);
    }
    EXPECT_EQ(counted.listings, 1);
    EXPECT_FALSE(fs::exists(dir / ".kelvano-0000000000.tmp"));
    // Another folder is a folder of its own.
    fs::create_directory(dir / "sub");
    kvtest::writeFile(dir / "sub" / ".kelvano-1111111111.tmp", "stale");
    ASSERT_EQ(platform::writeWholeFile(dir / "sub" / "T.DAT", "x", WholeFileWrite::Mode::Replace,
                                       counted, &swept),
              0);
    EXPECT_EQ(counted.listings, 2);
    EXPECT_EQ(kvtest::folderNames(dir / "sub"), Names{"T.DAT"});
}

}  // namespace
