#include "platform/drive_c.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace fs = std::filesystem;
using platform::DosFile;
using platform::DriveC;

namespace {

// The drive's root lies in the temporary folder, next to a file outside it.
class DriveCTest : public kvtest::TempDirTest {
  protected:
    DriveCTest() : TempDirTest("drivec") {}
    // The base setup runs first because every path below is built on dir. The tree is written anew
    // for each test, so a test may change permissions or add files freely.
    void SetUp() override {
        TempDirTest::SetUp();
        root = dir / "root";
        kvtest::writeFile(root / "readme.txt", "r");
        kvtest::writeFile(root / "DATOS" / "Espectro.DAT", "e");
        // These two names differ only in case, so the tests need a case-sensitive host file
        // system. On another one the second write would replace the first file.
        kvtest::writeFile(root / "AB.TXT", "upper");
        kvtest::writeFile(root / "ab.txt", "lower");
        kvtest::writeFile(root / "Año.dat", "n");
        // Bait for "..": if a path could climb above the root, "c:..\\outside.txt" would find this
        // file instead of giving 53.
        kvtest::writeFile(dir / "outside.txt", "secret");
        drive = DriveC(root);
    }

    fs::path root;
    DriveC drive;
};

TEST_F(DriveCTest, ResolvesDosPaths) {
    const struct {
        const char* dos;
        bool forCreate;
        int rc;
        // Rows with a nonzero rc leave this empty, as the path is compared only after success.
        const char* host;  // relative to the root; "." is the root itself
    } cases[] = {
        {"c:readme.txt", false, 0, "readme.txt"},
        {"C:\\README.TXT", false, 0, "readme.txt"},
        {"/datos/espectro.dat", false, 0, "DATOS/Espectro.DAT"},
        {"datos\\ESPECTRO.DAT", false, 0, "DATOS/Espectro.DAT"},
        {"c:.\\Datos\\.\\espectro.dat  ", false, 0, "DATOS/Espectro.DAT"},
        {"c:AB.TXT", false, 0, "AB.TXT"},  // the exact name wins
        {"c:ab.txt", false, 0, "ab.txt"},
        {"c:Ab.Txt", false, 0, "AB.TXT"},       // else the first match in sorted order
        {"c:A\xA5O.DAT", false, 0, "Año.dat"},  // code page 437 Ñ matches UTF-8 ñ
        {"d:readme.txt", false, 71, ""},
        {"a:\\", true, 71, ""},
        {"c:\\nodir\\x.dat", false, 76, ""},
        {"c:\\nodir\\x.dat", true, 76, ""},
        {"c:\\readme.txt\\x", false, 76, ""},  // a file is no folder
        {"c:missing.dat", false, 53, ""},
        {"c:Nuevo.Dat", true, 0, "Nuevo.Dat"},  // a new file keeps its name as typed
        {"c:\\DATOS\\nuevo.dat", true, 0, "DATOS/nuevo.dat"},
        {"c:README.TXT", true, 0, "readme.txt"},  // an existing file is reused
        {"c:", false, 0, "."},
        {"c:\\", false, 0, "."},
        {"", false, 0, "."},
        {"c:datos\\", false, 0, "DATOS"},
        // The root is the top: ".." never leaves it.
        {"..\\..\\readme.txt", false, 0, "readme.txt"},
        {"c:\\datos\\..\\..\\..\\readme.txt", false, 0, "readme.txt"},
        {"c:..\\outside.txt", false, 53, ""},
        {"c:..\\outside.txt", true, 0, "outside.txt"},
        {"c:\\nodir\\..\\readme.txt", false, 76, ""},  // the folder must exist
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        // A marker value, so that a resolve which returns 0 without setting host fails the path
        // comparison.
        fs::path host = "unset";
        EXPECT_EQ(drive.resolve(c.dos, c.forCreate, host), c.rc);
        if (c.rc == 0) {
            // The root needs its own case: root / "." normalizes to a path with a trailing slash,
            // which does not compare equal to the plain root.
            fs::path want = std::string(c.host) == "." ? root : root / c.host;
            EXPECT_EQ(host.lexically_normal(), want.lexically_normal());
        }
    }
}

TEST_F(DriveCTest, OpenRefusesWhatIsNoFile) {
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    const struct {
        const char* dos;
        int rc;
    } cases[] = {
        {"c:datos", 75},                    // a folder given as the file
        {"c:\\", 75},      {"c:pipe", 75},  // and nothing blocks on a pipe
        {"c:missing", 53}, {"e:x", 71},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dos);
        DosFile f;
        EXPECT_EQ(f.openRead(drive, c.dos), c.rc);
        EXPECT_FALSE(f.isOpen());
    }
}

TEST_F(DriveCTest, UnreadableFileGivesAccessError) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    fs::permissions(root / "readme.txt", fs::perms::none);
    DosFile f;
    EXPECT_EQ(f.openRead(drive, "c:readme.txt"), 75);
}

// Reads every line until the end; the end must then stay the end.
std::vector<std::string> readAllLines(const DriveC& drive, const std::string& dos) {
    DosFile f;
    std::vector<std::string> lines;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_EQ(f.openRead(drive, dos), 0);
    std::string line;
    int rc;
    while ((rc = f.readLine(line)) == 0) {
        lines.push_back(line);
        // Stops a reader that never reports the end. rc is then still 0, so the check for 62 below
        // fails instead of the test looping forever.
        if (lines.size() > 100) break;
    }
    EXPECT_EQ(rc, 62);
    EXPECT_EQ(f.readLine(line), 62);
    // At the end the caller's string must be empty, not still hold the last line read.
    EXPECT_TRUE(line.empty());
    return lines;
}

TEST_F(DriveCTest, ReadLineTakesEveryLineEnd) {
    using L = std::vector<std::string>;
    // In "x\r\r\ny" the first CR ends "x" because no LF follows it, the next CR LF ends an empty
    // line, and "y" ends with the data. An empty file has no lines, while a lone "\n" has one
    // empty line. The literal after \x1a is split because "b" is a hex digit and would otherwise
    // join the escape.
    const struct {
        std::string bytes;
        L lines;
    } cases[] = {
        {"a\r\nb\r\n", L{"a", "b"}},
        {"a\nb\n", L{"a", "b"}},
        {"a\rb\r", L{"a", "b"}},
        {"a\r\n\r\nb", L{"a", "", "b"}},  // an empty line, a last line without end
        {"a\n\rb", L{"a", "", "b"}},      // LF CR is two line ends
        {"x\r\r\ny", L{"x", "", "y"}},
        {"last", L{"last"}},
        {"\n", L{""}},
        {"", L{}},
        {"a\r\n\x1a", L{"a"}},  // Ctrl+Z ends a DOS text file
        {"a\x1a"
         "b\r\nc\r\n",
         L{"a"}},
    };
    for (const auto& c : cases) {
        // Prints control characters as escapes, so CR, LF and Ctrl+Z can be told apart in a
        // failure message.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        kvtest::writeFile(root / "lines.txt", c.bytes);
        EXPECT_EQ(readAllLines(drive, "c:LINES.TXT"), c.lines);
    }
}

TEST_F(DriveCTest, ReadsAMegabyteLine) {
    // 1 << 20 is 1,048,576 characters. The short line after it shows that reading goes on at the
    // right place once the long one is done.
    std::string big(1 << 20, '7');
    kvtest::writeFile(root / "big.dat", big + "\r\n1 2 3\r\n");
    EXPECT_EQ(readAllLines(drive, "c:big.dat"), (std::vector<std::string>{big, "1 2 3"}));
}

TEST_F(DriveCTest, StreamReadingWithPeek) {
    kvtest::writeFile(root / "s.dat", "1,2");
    DosFile f;
    ASSERT_EQ(f.openRead(drive, "c:s.dat"), 0);
    EXPECT_FALSE(f.atEnd());
    EXPECT_EQ(f.peek(), '1');
    // Peeking twice gives the same character, as only get() moves on.
    EXPECT_EQ(f.peek(), '1');
    EXPECT_EQ(f.get(), '1');
    EXPECT_EQ(f.get(), ',');
    EXPECT_EQ(f.get(), '2');
    EXPECT_TRUE(f.atEnd());
    EXPECT_EQ(f.peek(), -1);
    EXPECT_EQ(f.get(), -1);
    // get() and peek() return -1 at the end; a zero error here tells that apart from a failed
    // read.
    EXPECT_EQ(f.lastReadError(), 0);
    std::string line;
    // readLine shares its position with get(), so it finds the end already reached.
    EXPECT_EQ(f.readLine(line), 62);
}

// Files whose bytes straddle the ends of the reading buffer: read byte by
// byte (each byte peeked first) and line by line, through one DosFile
// opened again for each.
TEST_F(DriveCTest, ReadsAcrossBufferEnds) {
    using L = std::vector<std::string>;
    constexpr std::size_t B = DosFile::kBufferSize;
    const auto a = [](std::size_t n) { return std::string(n, 'a'); };
    // Bytes of every value but CR, LF and Ctrl+Z, over three buffers.
    std::string mixed;
    for (std::uint32_t x = 12345; mixed.size() < 2 * B + 123;) {
        x = x * 1103515245u + 12345u;
        const char c = static_cast<char>(x >> 24);
        if (c != '\r' && c != '\n' && c != '\x1a') mixed.push_back(c);
    }
    const struct {
        const char* what;
        std::string bytes;
        std::size_t taken;  // the bytes before the Ctrl+Z (all without one)
        L lines;
    } cases[] = {
        {"three buffers", mixed, mixed.size(), L{mixed}},
        {"CR LF split", a(B - 1) + "\r\nnext", B + 5, L{a(B - 1), "next"}},
        {"CR then a byte", a(B - 1) + "\rb\n", B + 2, L{a(B - 1), "b"}},
        {"LF then CR", a(B - 1) + "\n\rc", B + 2, L{a(B - 1), "", "c"}},
        {"CR CR LF", a(B - 2) + "\r\r\n", B + 1, L{a(B - 2), ""}},
        {"exactly one buffer", a(B - 2) + "\r\n", B, L{a(B - 2)}},
        {"Ctrl+Z opens the second buffer", a(B) + "\x1atail\r\n", B, L{a(B)}},
        {"Ctrl+Z inside the second buffer", "x\r\n" + a(B) + "y\r\n\x1az", B + 6,
         L{"x", a(B) + "y"}},
    };
    DosFile f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::writeFile(root / "buf.dat", c.bytes);
        const std::string want = c.bytes.substr(0, c.taken);
        const auto crc = static_cast<std::uint32_t>(::crc32(
            0L, reinterpret_cast<const Bytef*>(want.data()), static_cast<uInt>(want.size())));

        ASSERT_EQ(f.openRead(drive, "c:buf.dat"), 0);
        std::string got;
        for (int p = f.peek(); p != -1; p = f.peek()) {
            if (f.get() != p) break;
            got.push_back(static_cast<char>(p));
        }
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_EQ(f.get(), -1);
        EXPECT_EQ(f.checksum(), crc);

        ASSERT_EQ(f.openRead(drive, "c:buf.dat"), 0);
        L lines;
        std::string line;
        while (lines.size() < 10 && f.readLine(line) == 0) lines.push_back(line);
        EXPECT_TRUE(lines == c.lines) << lines.size() << " lines";
        EXPECT_TRUE(f.atEnd());
        EXPECT_EQ(f.lastReadError(), 0);
        f.close();
        EXPECT_EQ(f.checksum(), crc);  // kept after the close
    }
}

// A file the host cannot read (reading a process's memory at address 0
// fails with EIO): every read gives -1 and the device fault, the next read
// tries again.
TEST(DosFileRead, ReadFailureGivesTheHostsError) {
    const DriveC self("/proc/self");
    DosFile f;
    if (f.openRead(self, "c:mem") != 0) GTEST_SKIP() << "no /proc/self/mem here";
    EXPECT_EQ(f.peek(), -1);
    EXPECT_EQ(f.lastReadError(), 25);
    EXPECT_EQ(f.get(), -1);
    std::string line;
    EXPECT_EQ(f.readLine(line), 25);
    EXPECT_EQ(f.checksum(), 0u);
}

TEST(ErrnoToDosError, MapsHostFailures) {
    // ENOENT is the code whose result depends on forWrite here: 53 when reading, where the file
    // itself may be missing, and 76 when writing, where a missing file would be created and so the
    // folder must be what is absent.
    const struct {
        int err;
        bool forWrite;
        int code;
    } cases[] = {
        {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {EACCES, false, 75},
        {EPERM, true, 75},   {EISDIR, true, 75},  {EROFS, true, 70},    {ENOSPC, true, 61},
        {EDQUOT, true, 61},  {EMFILE, false, 67}, {ENFILE, true, 67},   {EIO, false, 25},
        {EINVAL, false, 25},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::errnoToDosError(c.err, c.forWrite), c.code) << c.err;
    }
}

}  // namespace

namespace {

std::vector<std::string> listed(const DriveC& drive, const std::string& folder, std::string& shown,
                                int& rc) {
    std::vector<DriveC::FolderEntry> entries;
    rc = drive.listFolder(folder, entries, shown);
    std::vector<std::string> out;
    // Folders get a trailing backslash, so one comparison of strings checks both the name and the
    // kind of each entry.
    for (const auto& e : entries) out.push_back(e.name + (e.folder ? "\\" : ""));
    return out;
}

}  // namespace

// The folder listing behind Leer's file list: only names a DOS path can
// reach again, sorted without regard to case, with the folder's own name.
TEST_F(DriveCTest, ListsWhatADosPathCanReach) {
    kvtest::writeFile(root / "b c.dat", "blank inside");
    kvtest::writeFile(root / " lead.dat", "leading blank");
    // Trailing blanks of a typed path are dropped when it is resolved, so this name could never be
    // matched.
    kvtest::writeFile(root / "tail.dat ", "trailing blank");
    kvtest::writeFile(root / "a:b.dat", "colon");
    kvtest::writeFile(root / "back\\slash.dat", "backslash");
    kvtest::writeFile(root / "\xe2\x82\xac.dat", "euro sign, not in the code page");
    // This is U+03BC, whereas code page 437 has the micro sign U+00B5, so the name has no exact
    // counterpart there.
    kvtest::writeFile(root / "\xce\xbc.dat", "Greek mu, only a look-alike of the code page's");
    kvtest::writeFile(root / ".hidden", "dot");
    kvtest::writeFile(root / ".kelvano-0123456789.tmp", "a save's temporary file");
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    // A link to a folder counts as a folder and is listed under its own name.
    fs::create_directory_symlink(root / "DATOS", root / "enlace");

    std::string shown;
    int rc = -1;
    const std::vector<std::string> names = listed(drive, "c:", shown, rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(shown, "C:\\");
    const std::string ano = "A\xa4o.dat";  // Año in code page 437
    // AB.TXT and ab.txt are equal without case, yet their order is fixed, capitals first. The ñ
    // sorts after "b" as a byte beyond ASCII, and DATOS falls between "b" and "e" despite its
    // capitals.
    EXPECT_EQ(names, (std::vector<std::string>{"AB.TXT", "ab.txt", ano, "b c.dat", "DATOS\\",
                                               "enlace\\", "readme.txt"}));

    EXPECT_EQ(listed(drive, "C:\\datos", shown, rc), (std::vector<std::string>{"Espectro.DAT"}));
    EXPECT_EQ(rc, 0);
    // The shown path takes the spelling on disk, not the "datos" that was typed.
    EXPECT_EQ(shown, "C:\\DATOS");
    // ".." stops at the root, as for typed names.
    listed(drive, "datos\\..\\..", shown, rc);
    EXPECT_EQ(shown, "C:\\");
    EXPECT_TRUE(listed(drive, "nada", shown, rc).empty());
    EXPECT_EQ(rc, platform::dos_error::kFileNotFound);
    listed(drive, "readme.txt", shown, rc);
    // A name that exists but is a file gives a different error from a name that does not exist.
    EXPECT_EQ(rc, platform::dos_error::kPathNotFound);
    listed(drive, "a:", shown, rc);
    EXPECT_EQ(rc, platform::dos_error::kDriveNotReady);
}
