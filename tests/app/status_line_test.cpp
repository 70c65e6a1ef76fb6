// What the program says in the status line (the window's title, the web
// page's status) is in the language of the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/screen_picture.h"
#include "graphs/commands.h"
#include "platform/platform.h"
#include "tests/support/harness.h"
#include "toolkit/texts.h"

namespace {

namespace fs = std::filesystem;

class EnglishStatus : public kvtest::TempDirTest {
  protected:
    EnglishStatus() : kvtest::TempDirTest("status-en") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        ASSERT_TRUE(english.loadMo(
            kvtest::readFile(fs::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo")));
        d.ui->texts = &english;
        d.st->drive = platform::DriveC(dir);
        d.st->config.resultsDir = "c:\\RESULT";
    }
    toolkit::Texts english;
    kvtest::Direct d{""};
};

TEST_F(EnglishStatus, TheScreenPictureSavedOrNot) {
    app::saveScreenPicture(*d.st, *d.ui);
    EXPECT_EQ(d.platform->status(), "The screen could not be saved: Folder not found.");
    fs::create_directory(dir / "RESULT");
    app::saveScreenPicture(*d.st, *d.ui);
    EXPECT_EQ(d.platform->status(), "Screen saved in c:\\RESULT\\KELV0001.PNG");
}

TEST_F(EnglishStatus, TheErrorBarsSwitched) {
    for (const char* said : {"Error bars: on", "Error bars: off"}) {
        try {
            graphs::errorBarsCommand(*d.st, *d.ui);
        } catch (const platform::ProgramEnd&) {
            // The graph window waits for a key the script does not have.
        }
        EXPECT_EQ(d.platform->status(), said);
    }
}

}  // namespace
