// The file list of Leer: which files it offers (by their contents), how it
// shows long names, and its box.
#include "files/file_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "toolkit/text.h"

namespace {

namespace fs = std::filesystem;
using files::ListedEntry;
using files::ListedKind;

const fs::path kTwoSeries =
    fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry/real-mo-absorbers-21kv-2series-7pt.xry";

class FileList : public kvtest::TempDirTest {
  protected:
    FileList() : kvtest::TempDirTest("filelist") {}
    std::vector<ListedEntry> scan(const std::string& folder, int& rc) {
        std::vector<ListedEntry> entries;
        rc = files::scanFolder(platform::DriveC(dir), folder, entries);
        return entries;
    }
};

std::string describe(const ListedEntry& e) {
    const char* kinds[] = {"up", "folder", "spectrum", "measurement", "exported"};
    return e.name + " " + kinds[static_cast<int>(e.kind)] + " " + std::to_string(e.count);
}

TEST_F(FileList, OffersWhatTheReadersTakeByContent) {
    const std::string twoPoints = "angle rate lambda\r\n10.5 123 71.1\r\n10.6 124 71.8\r\n";
    kvtest::writeFile(dir / "plain.txt", twoPoints);  // a spectrum, whatever its name
    kvtest::writeFile(dir / "medida.dat", kvtest::readFile(kTwoSeries));  // measurement file
    kvtest::writeFile(dir / "notes.dat", "not a spectrum\r\n");
    kvtest::writeFile(dir / "one.dat", "10.5 123 71.1\r\n");            // a single point
    kvtest::writeFile(dir / "four.dat", "10,5 123 71.1\r\n1 2 3\r\n");  // four columns
    kvtest::writeFile(dir / "ragged.dat", "1 2 3\r\n4 5\r\n");          // an incomplete point
    kvtest::writeFile(dir / "cut.xry", "XR01\r\n\r\n&b\r\n");  // a damaged measurement file
    kvtest::writeFile(dir / "empty.dat", "");
    kvtest::writeFile(dir / "Zeta" / "inside.dat", twoPoints);
    // Exportar's CSV of a transmission curve, with its sigmas and without:
    // no spectrum, though the first has three columns.
    kvtest::writeFile(dir / "TRANS.CSV",
                      "lambda (pm),T,sigma T\r\n71.1,0.85,0.01\r\n72,0.8,0.01\r\n");
    kvtest::writeFile(dir / "T2.CSV", "lambda (pm),T\r\n71.1,0.85\r\n72,0.8\r\n");
    // A CSV of a spectrum of one's own is one.
    kvtest::writeFile(dir / "mine.csv", "angle,rate,lambda\r\n10.5,123,71.1\r\n10.6,124,71.8\r\n");

    int rc = -1;
    std::vector<std::string> got;
    for (const ListedEntry& e : scan("c:", rc)) got.push_back(describe(e));
    EXPECT_EQ(rc, 0);
    // No ".." at the root; folders first, then the files in name order.
    EXPECT_EQ(got, (std::vector<std::string>{"Zeta folder 0", "medida.dat measurement 2",
                                             "mine.csv spectrum 2", "plain.txt spectrum 2",
                                             "T2.CSV exported 0", "TRANS.CSV exported 0"}));

    got.clear();
    for (const ListedEntry& e : scan("c:zeta\\", rc)) got.push_back(describe(e));
    EXPECT_EQ(got, (std::vector<std::string>{".. up 0", "inside.dat spectrum 2"}));

    scan("c:nada\\", rc);
    EXPECT_EQ(rc, platform::dos_error::kFileNotFound);  // as for a typed name
}

TEST_F(FileList, ASpectrumOfMoreThanTheStoreHoldsIsOffered) {
    std::string lines;
    for (int i = 0; i < 700; ++i) lines += std::to_string(i) + " 1 2\r\n";
    kvtest::writeFile(dir / "long.dat", lines);
    ListedEntry e;
    ASSERT_TRUE(files::sniffFile(platform::DriveC(dir), "long.dat", e));
    EXPECT_EQ(e.count, 609);  // the reader keeps 609 and says the file was cut
}

TEST(FileListBox, NamesEachEntryAndItsKindOnTheHelpLine) {
    const std::vector<ListedEntry> entries = {
        {"..", ListedKind::Up, 0},
        {"DATOS", ListedKind::Folder, 0},
        {std::string(70, 'x') + ".xry", ListedKind::Measurement, 2},
        {"MO35KV.DAT", ListedKind::Spectrum, 231},
        {"TRANS.CSV", ListedKind::ExportedCsv, 0},
    };
    const toolkit::Menu m = files::fileListMenu(entries, "C:\\LAB");
    ASSERT_EQ(m.items.size(), 6u);
    EXPECT_EQ(toolkit::rtrim(m.items[5].title), " TRANS.CSV");
    EXPECT_EQ(toolkit::rtrim(m.items[5].help), " CSV exportado: no es un espectro.  C:\\LAB");
    EXPECT_EQ(toolkit::rtrim(m.items[1].title), " ..\\");
    EXPECT_EQ(toolkit::rtrim(m.items[2].title), " DATOS\\");
    EXPECT_EQ(toolkit::rtrim(m.items[4].title), " MO35KV.DAT");
    EXPECT_EQ(toolkit::rtrim(m.items[4].help), " Espectro, 231 puntos.  C:\\LAB");
    EXPECT_EQ(toolkit::rtrim(m.items[3].help), " Fichero de medidas, 2 series.  C:\\LAB");
    // The long name fills the box's width, cut in the middle.
    const std::string& longTitle = m.items[3].title;
    EXPECT_EQ(longTitle.size(), static_cast<std::size_t>(m.header.right - m.header.left));
    EXPECT_NE(longTitle.find('~'), std::string::npos);
    EXPECT_EQ(longTitle.substr(longTitle.size() - 4), ".xry");
    EXPECT_EQ(m.header.count, 5);
}

}  // namespace
