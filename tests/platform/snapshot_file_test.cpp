// The page's snapshots of a key script: a folder of their own, a new name
// each, never a file replaced, whatever name the script gives.
#include "platform/snapshot_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace fs = std::filesystem;

namespace {

// Both tests work in a temporary folder, calling newSnapshotFile with a script's name and checking
// the path it hands back as well as what is then on disk.
class SnapshotFile : public kvtest::TempDirTest {
  protected:
    SnapshotFile() : kvtest::TempDirTest("snapshot") {}
};

TEST_F(SnapshotFile, EachSnapshotGetsANewNameInItsFolder) {
    const fs::path folder = dir / "c" / "CAPTURAS";
    fs::create_directories(folder);
    kvtest::writeFile(folder / "MO_SIN.DAT", "kept");
    kvtest::writeFile(folder / "X~1.TXT", "kept");
    struct Case {
        const char* script;  // the name the script gives
        const char* file;    // the file made in the folder
    };
    // The order counts: the cases share one folder and each leaves its file there. WALK.JSON is
    // free at first, then gives WALK~1.JSON, and walk.json finds both taken and gets ~2. The
    // number goes before the last dot, and a name with nothing usable left becomes CAPTURA. In
    // UTF-8 the ñ is two bytes, so two underscores; the space, * and ? give one each.
    const Case cases[] = {
        {"WALK.JSON", "WALK.JSON"},
        {"WALK.JSON", "WALK~1.JSON"},
        {"walk.json", "walk~2.json"},  // taken without regard to case
        {"MO_SIN.DAT", "MO_SIN~1.DAT"},
        {"X.TXT", "X.TXT"},
        {"X.TXT", "X~2.TXT"},  // X~1.TXT is there
        {"..\\MO_ZR.DAT", "MO_ZR.DAT"},
        {"c:\\DATOS\\A.TXT", "A.TXT"},
        {"/home/kelvano/seeded", "seeded"},
        {"../../written.json", "written.json"},
        {".hidden", "hidden"},
        {"..", "CAPTURA"},
        {"", "CAPTURA~1"},
        {"ñu *?.txt", "__u___.txt"},
        {"NOEXT", "NOEXT"},
        {"NOEXT", "NOEXT~1"},
        {"A.B.C", "A.B.C"},
        {"A.B.C", "A.B~1.C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        fs::path file;
        ASSERT_EQ(platform::newSnapshotFile(folder, c.script, file), 0);
        EXPECT_EQ(file, folder / c.file);
        EXPECT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(fs::file_size(file), 0u);
    }
    // The files that held the wanted names keep their bytes; the snapshots went beside them.
    EXPECT_EQ(kvtest::readFile(folder / "MO_SIN.DAT"), "kept");
    EXPECT_EQ(kvtest::readFile(folder / "X~1.TXT"), "kept");
    EXPECT_EQ(kvtest::folderNames(dir / "c"), std::vector<std::string>{"CAPTURAS"});
    EXPECT_FALSE(fs::exists(dir / "seeded"));
}

TEST_F(SnapshotFile, TheFolderIsMadeWhenMissingAndALongNameCut) {
    fs::path file;
    ASSERT_EQ(platform::newSnapshotFile(dir / "CAPTURAS", std::string(100, 'A') + ".TXT", file), 0);
    // The stem gives way and the extension stays: 60 + 4 = 64 characters.
    EXPECT_EQ(file, dir / "CAPTURAS" / (std::string(60, 'A') + ".TXT"));
    ASSERT_EQ(platform::newSnapshotFile(dir / "CAPTURAS", "B." + std::string(100, 'B'), file), 0);
    // Here the long part follows the dot, so the end is cut: 2 + 62 = 64.
    EXPECT_EQ(file, dir / "CAPTURAS" / ("B." + std::string(62, 'B')));
}

}  // namespace
