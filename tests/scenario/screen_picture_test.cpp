// F12 as the user meets it: wherever the program waits for a key it saves
// the screen under the next free KELVnnnn.PNG of the results folder, and
// neither the screen nor the state changes; the key goes no further.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

class ScreenPicture : public kvtest::TempDirTest {
  protected:
    ScreenPicture() : kvtest::TempDirTest("f12") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        // Spectra in C:, results in C:\RESULT.
        kvtest::writeFile(dir / "kelvano.cnf", "c:\r\nc:\\RESULT\r\n1\r\n0\r\n0\r\n");
        kvtest::writeFile(dir / "A.DAT", "angle rate lambda\r\n10.5 123 71.1\r\n11.5 124 72.1\r\n");
        fs::create_directory(dir / "result");
    }
    // A screenshot and the state, then F12, then both again.
    std::string around(const std::string& tag) const {
        auto p = [&](const std::string& n) { return (dir / (tag + n)).string(); };
        return "{shot " + p("-a.png") + "}{state " + p("-a.json") + "}{f12}{shot " + p("-b.png") +
               "}{state " + p("-b.json") + "}";
    }
    // The state without the count of bells, which only the tests keep.
    std::string state(const std::string& file) const {
        std::string s = kvtest::readFile(dir / file);
        const std::size_t at = s.find("\"bells\"");
        if (at != std::string::npos) s.erase(at, s.find('\n', at) - at);
        return s;
    }
    void expectUnchanged(const std::string& tag) const {
        SCOPED_TRACE(tag);
        EXPECT_EQ(kvtest::readFile(dir / (tag + "-a.png")),
                  kvtest::readFile(dir / (tag + "-b.png")));
        EXPECT_EQ(state(tag + "-a.json"), state(tag + "-b.json"));
    }
};

TEST_F(ScreenPicture, SavesTheNextFreeNameWhereverAKeyIsAwaited) {
    // The user's own file and a picture of another run in lower case.
    kvtest::writeFile(dir / "result" / "KELV0001.PNG", "mine");
    kvtest::writeFile(dir / "result" / "kelv0003.png", "older");
    // On the bar, in the Fichero menu, in the name entry, in the message of
    // a missing file, in the Gráficos menu over the graph window after a
    // read, and under the graph cursor.
    const std::string script = around("bar") + "F" + around("menu") + "{enter}{enter}" +
                               around("entry") + "NO.DAT{enter}" + around("message") + " " +
                               "A.DAT{enter}{esc}G" + around("graph") + "C{right}{right}" +
                               around("cursor") + "{esc}{esc}";
    auto run = kvtest::runScript(dir, script);
    for (const char* tag : {"bar", "menu", "entry", "message", "graph", "cursor"})
        expectUnchanged(tag);
    EXPECT_EQ(run->st->attenuated.loaded, 1);
    EXPECT_EQ(run->bells(), 1);  // the message box's own bell only

    // KELV0001 and kelv0003 are left alone; the six pictures take 2, 4..8,
    // each the screen as it stood.
    EXPECT_EQ(kvtest::readFile(dir / "result" / "KELV0001.PNG"), "mine");
    EXPECT_EQ(kvtest::readFile(dir / "result" / "kelv0003.png"), "older");
    const char* const names[] = {"KELV0002.PNG", "KELV0004.PNG", "KELV0005.PNG",
                                 "KELV0006.PNG", "KELV0007.PNG", "KELV0008.PNG"};
    const char* const tags[] = {"bar", "menu", "entry", "message", "graph", "cursor"};
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(fs::exists(dir / "result" / names[i])) << names[i];
        EXPECT_EQ(kvtest::readFile(dir / "result" / names[i]),
                  kvtest::readFile(dir / (std::string(tags[i]) + "-a.png")))
            << names[i];
    }
    EXPECT_FALSE(fs::exists(dir / "result" / "KELV0009.PNG"));
    EXPECT_EQ(run->platform->status(), "Pantalla guardada en c:\\RESULT\\KELV0008.PNG");
}

TEST_F(ScreenPicture, AFolderThatIsMissingRingsTheBellAndSaysWhy) {
    fs::remove(dir / "result");
    auto run = kvtest::runScript(dir, around("bar") + "F{esc}");
    expectUnchanged("bar");
    EXPECT_EQ(run->bells(), 1);
    EXPECT_EQ(run->platform->status(),
              "No se ha podido guardar la pantalla: Directorio no encontrado.");
}

}  // namespace
