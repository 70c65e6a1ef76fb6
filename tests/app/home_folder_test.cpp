// Where --home puts drive C:, and the command line's FILE:N.
#include "app/home_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/open_files.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Each case builds its own environment, so the order of the sources shows: the variable wins over
// a file, XDG_CONFIG_HOME over ~/.config, and an unusable or absent value gives an empty path.
TEST(HomeFolder, DocumentsFolderFromTheEnvironmentOrUserDirs) {
    const fs::path home = kvtest::tempDir("home-docs");
    // The wanted key comes second and is indented, so the reader has to pass over other keys and
    // leading blanks. $HOME in the value becomes the HOME of the case.
    kvtest::writeFile(home / ".config" / "user-dirs.dirs",
                      "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
                      "  XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n");
    kvtest::writeFile(home / "cfg" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n");
    // "$HOME/" with nothing after it is the home folder itself, which counts as having no
    // documents folder.
    kvtest::writeFile(home / "none" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    kvtest::writeFile(home / "rel" / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"docs\"\n");
    const std::string h = home.string();
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string docs;
    };
    const Case cases[] = {
        {"the variable", {{"HOME", h}, {"XDG_DOCUMENTS_DIR", "/data/mine"}}, "/data/mine"},
        {"user-dirs.dirs in ~/.config", {{"HOME", h}}, h + "/Documentos"},
        {"user-dirs.dirs in XDG_CONFIG_HOME",
         {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/cfg"}},
         "/srv/docs"},
        {"the home folder itself: none", {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/none"}}, ""},
        {"a relative path: ignored", {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/rel"}}, ""},
        {"no file", {{"HOME", h}, {"XDG_CONFIG_HOME", h + "/nothing"}}, ""},
        {"no HOME", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Returns nullptr for an unset name, as std::getenv does. The pointer goes into the case's
        // own map, which outlives the call.
        const app::Getenv getenv = [&c](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(app::documentsFolder(getenv).string(), c.docs);
    }
}

TEST(HomeFolder, PreparedWholeFromTheDemo) {
    const fs::path dir = kvtest::tempDir("home-prep");
    kvtest::writeFile(dir / "demo" / "A.DAT", "a");
    kvtest::writeFile(dir / "demo" / "f1s16x32.bin", "font");
    // Of the three entries in the demo folder only A.DAT is expected in the copy; the .bin file
    // and the subfolder stay out.
    fs::create_directories(dir / "demo" / "sub");
    std::string error;
    ASSERT_TRUE(app::prepareHomeFolder(dir / "docs" / "kelvano", dir / "demo", error)) << error;
    EXPECT_EQ(kvtest::folderNames(dir / "docs" / "kelvano"), (std::vector<std::string>{"A.DAT"}));
    // The parent holds just the finished folder, so no working copy may be left beside it.
    EXPECT_EQ(kvtest::folderNames(dir / "docs"), (std::vector<std::string>{"kelvano"}));

    // A demo folder that cannot be read leaves nothing behind.
    EXPECT_FALSE(app::prepareHomeFolder(dir / "other", dir / "no-demo", error));
    EXPECT_NE(error.find("no-demo"), std::string::npos) << error;
    EXPECT_EQ(kvtest::folderNames(dir), (std::vector<std::string>{"demo", "docs"}));
}

TEST(NamedFile, SeriesAfterTheLastColon) {
    const fs::path dir = kvtest::tempDir("named");
    // This file really exists with ":2" in its name. An existing file wins over the series
    // reading, so its case expects the whole argument back and -1.
    kvtest::writeFile(dir / "odd:2", "a file whose name ends so");
    struct Case {
        std::string arg, path;
        int series;
    };
    // The number typed counts from 1 and the series from 0, so ":2" gives 1 and ":1" gives 0. When
    // the tail is no usable number (0, empty, "2b", too large) or nothing stands before the colon,
    // the argument stays whole and the series is -1.
    const Case cases[] = {
        {"a.xry:2", "a.xry", 1},
        {"/x/a.xry:12", "/x/a.xry", 11},
        {"a.xry", "a.xry", -1},
        {"a.xry:0", "a.xry:0", -1},
        {"a.xry:", "a.xry:", -1},
        {"a.xry:2b", "a.xry:2b", -1},
        {":2", ":2", -1},
        {"c:\\x:1", "c:\\x", 0},
        {(dir / "odd:2").string(), (dir / "odd:2").string(), -1},
        {"a.xry:99999999999", "a.xry:99999999999", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const app::NamedFile f = app::splitSeries(c.arg);
        EXPECT_EQ(f.path, c.path);
        EXPECT_EQ(f.series, c.series);
    }
}

}  // namespace
