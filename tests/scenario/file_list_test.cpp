// Leer's file list as the user meets it: files of any name length opened by
// picking them, type-ahead, folders and "..", and Esc back to the name box.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::contains;

const fs::path kCorpus = fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry";

class FileListRun : public kvtest::TempDirTest {
  protected:
    FileListRun() : kvtest::TempDirTest("filelistrun") {}
    void SetUp() override {
        kvtest::TempDirTest::SetUp();
        drive = dir / "c";
        fs::create_directories(drive / "DATOS");
        fs::copy_file(kCorpus / "real-mo-nacl-30kv-cu-filter-2series.xry",
                      drive / "mo-nacl-30kv-cu-filter-2series.xry");
        fs::copy_file(kCorpus / "real-mo-absorbers-21kv-2series-7pt.xry",
                      drive / "mo-absorbers-21kv-2series-7pt.xry");
        fs::copy_file(kvtest::demoDir() / "MO_SIN.DAT", drive / "DATOS" / "MO_SIN.DAT");
        fs::copy_file(kvtest::demoDir() / "MO_ZR.DAT", drive / "MO_ZR.DAT");
        kvtest::writeFile(drive / "leeme.txt", "Spectra of the lab\r\n");
    }
    std::string shot(const std::string& name) const { return kvtest::textShot(dir / name); }
    std::string row(const std::string& name, int r) const { return kvtest::fileRow(dir / name, r); }

    fs::path drive;
};

TEST_F(FileListRun, ALongNameIsOpenedByTypingItsStartAndItsSeriesChosen) {
    // Fichero, Leer, Espectro no atenuado, the list; "mo-n" passes over
    // mo-absorbers... to the Cu-filter file; its second series.
    auto run = kvtest::runScript(drive, "F{enter}n{f2}" + shot("list") + "mo-n" + shot("typed") +
                                            "{enter}" + shot("series") + "2{esc}" + shot("after"));
    const core::ProgramState& st = *run->st;
    ASSERT_EQ(st.unattenuated.loaded, 1);
    EXPECT_EQ(st.unattenuated.fileName, "mo-nacl-30kv-cu-filter-2series.xry:2");
    EXPECT_EQ(st.unattenuated.count, 101);
    EXPECT_EQ(run->bells(), 0);
    // The read is confirmed in the window title, and kept for the state.
    EXPECT_EQ(st.notice, " 101 puntos leídos de mo-nacl-30kv-cu-filter-2series.xry:2");
    EXPECT_EQ(run->platform->status(), st.notice);

    // Folders first, then the files the readers take; no ".." at the root
    // of drive C:, and the text file that is no spectrum is not offered.
    EXPECT_TRUE(contains(row("list", 8), "DATOS\\"));
    EXPECT_TRUE(contains(row("list", 9), "mo-absorbers-21kv-2series-7pt.xry"));
    EXPECT_TRUE(contains(row("list", 10), "mo-nacl-30kv-cu-filter-2series.xry"));
    EXPECT_TRUE(contains(row("list", 11), "MO_ZR.DAT"));
    EXPECT_FALSE(contains(kvtest::readFile(dir / "list"), "leeme"));
    EXPECT_FALSE(contains(kvtest::readFile(dir / "list"), ".."));
    EXPECT_TRUE(contains(row("list", 30), "Carpeta.  C:\\"));
    EXPECT_TRUE(contains(row("typed", 30), "Fichero de medidas, 2 series."));
    EXPECT_TRUE(contains(kvtest::readFile(dir / "series"), "Serie"));
    // The spectra graph's title holds the whole name.
    EXPECT_TRUE(contains(kvtest::readFile(dir / "after"), "mo-nacl-30kv-cu-filter-2series.xry:2"));
}

TEST_F(FileListRun, FoldersAreEnteredAndLeftAndEscGoesBackToTheNameBox) {
    // Into DATOS and out again through "..", into it once more and its
    // spectrum read; then the attenuated spectrum: Tab, a key no name starts
    // with (a bell), Esc back to the name box, a typed name.
    const std::string script = "F{enter}n{tab}d{enter}" + shot("inside") + "{home}{enter}" +
                               shot("back") + "{enter}{end}{enter}" + "a{tab}q{esc}" + shot("box") +
                               "mo_zr.dat{enter}{esc}";
    auto run = kvtest::runScript(drive, script);
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.unattenuated.loaded, 1);
    EXPECT_EQ(st.unattenuated.fileName, "DATOS\\MO_SIN.DAT");
    EXPECT_EQ(st.unattenuated.count, 271);
    EXPECT_EQ(st.attenuated.loaded, 1);
    EXPECT_EQ(st.attenuated.fileName, "mo_zr.dat");
    EXPECT_EQ(run->bells(), 1);

    EXPECT_TRUE(contains(row("inside", 8), "..\\"));
    EXPECT_TRUE(contains(row("inside", 9), "MO_SIN.DAT"));
    EXPECT_TRUE(contains(row("inside", 30), "C:\\DATOS"));
    EXPECT_TRUE(contains(row("back", 8), "DATOS\\"));
    EXPECT_FALSE(contains(kvtest::readFile(dir / "back"), ".."));
    // The name box again, with its prompt, and no list.
    EXPECT_TRUE(contains(row("box", 30), "Introducir el nombre del fichero con el espectro."));
    EXPECT_FALSE(contains(kvtest::readFile(dir / "box"), "Ficheros"));
}

}  // namespace
