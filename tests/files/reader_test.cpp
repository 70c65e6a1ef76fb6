// readSpectrum end to end: keys from a script, files in a temporary folder
// mapped as drive C:, the messages read back off the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/menus.h"
#include "core/state.h"
#include "files/spectrum_dialog.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/ui.h"
#include "vga/cp437.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

namespace fs = std::filesystem;

// Keys from a queue; an empty queue ends the run. A message box rings the
// bell and then waits for a key: the platform notes the text on row 15 and
// answers with a blank itself, so scripts hold only the dialog's keys.
class FakePlatform : public kvtest::QueuePlatform {
  public:
    // Keeps a reference, so the screen has to outlive the platform; the rows are read from it at
    // the moment a key is asked for.
    explicit FakePlatform(const vga::Screen& screen) : screen_(screen) {}

    // Text rows as CP437 cells (1 for a cell that shows no character).
    std::vector<std::string> rows15;     // one per message box
    std::vector<std::string> helpLines;  // row 30 whenever a scripted key is taken
    std::vector<std::string> entryRows;  // row 8 likewise

    // Rows and columns count from 1, the string from 0: column c is at index c - 1. A cell that
    // cannot be decoded still adds one character, so that the columns after it stay in place.
    std::string cells(int row) const {
        std::string out;
        for (int c = 1; c <= vga::kTextColumns; ++c) {
            const int code = vga::decodeCell(screen_, row, c);
            out.push_back(code < 0 ? '\x01' : static_cast<char>(code));
        }
        return out;
    }

  protected:
    std::optional<std::string> beforeKey() override {
        // bells is a running count and answered_ the count at the last answer, so a difference
        // means a message box is waiting. Setting them equal gives one row per box, and as neither
        // is reset between reads, the comparison also holds in a test that reads several times.
        if (bells > answered_) {
            answered_ = bells;
            rows15.push_back(cells(15));
            return " ";
        }
        // With the queue empty no scripted key will be taken, so nothing is noted. The lists
        // therefore grow by one entry per scripted key, and their last entry is the screen as it
        // stood when the last key of the script was taken.
        if (!keys.empty()) {
            helpLines.push_back(cells(30));
            entryRows.push_back(cells(8));
        }
        return std::nullopt;
    }

  private:
    const vga::Screen& screen_;
    long answered_ = 0;
};

const std::string kEsc(1, '\x1b');

// Clears the offered name (Delete on the first cell, twelve times), types
// `name` and presses Return.
std::vector<std::string> typeName(const std::string& name) {
    // Twelve is the width of the entry field, so any name offered there is gone before typing
    // starts. For "A.DAT" the script holds 12 + 5 + 1 = 18 keys.
    std::vector<std::string> keys(12, platform::extendedKey(platform::key::kDelete));
    for (char c : name) keys.emplace_back(1, c);
    keys.emplace_back(1, '\r');
    return keys;
}

// Joins scripts in the order they are played, as in typeName("SUB") followed by Esc. The left side
// is taken by value, so neither operand is changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Point k of the generated files: angle k, rate 10 k, wavelength k / 2.
std::string point(int k, const char* end = "\r\n") {
    // std::to_string writes a double with six decimals: k = 3 gives "3 30 1.500000" and the line
    // end. expectGeneratedPoints relies on the same three formulas, so the two change together.
    return std::to_string(k) + " " + std::to_string(10 * k) + " " + std::to_string(k / 2.0) + end;
}
// Both ends are included, and from > to gives an empty string.
std::string points(int from, int to, const char* end = "\r\n") {
    std::string s;
    for (int k = from; k <= to; ++k) s += point(k, end);
    return s;
}
std::string repeat(const std::string& piece, std::size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Message texts as written in the program (UTF-8).
const char* const kFewColumns = "  Fichero con menos de tres columnas. ";
const char* const kManyColumns = "  Fichero con más de tres columnas. ";
const char* const kFewPoints = "  Fichero con menos de dos puntos. ";
const char* const kTruncated = " No hay más espacio de memoria. Fichero truncado a 609 puntos.";
const char* const kPastEnd = " Se ha intentado leer más alla del final de un fichero.";
const char* const kMismatch = " Type mismatch.";
const char* const kOverflow = "Número demasiado grande";
const char* const kNotFound = " Fichero no encontrado. ";
const char* const kNoFolder = " Directorio no encontrado.";
const char* const kNoDrive = "  La unidad de disco no debe incluirse. ";

// Holds one program state, screen and scripted platform for a whole test. A test writes its files
// into the temporary folder, hands a key script to read and then looks at the messages and at the
// attenuated slot. What a read leaves in the state is still there for the next one, and several
// tests depend on that.
class Reader : public kvtest::TempDirTest {
  protected:
    Reader() : TempDirTest("files") {}
    void SetUp() override {
        TempDirTest::SetUp();
        core::buildMenus(st->menus);
        st->config.spectraDir = "c:";
        // The temporary folder becomes the root of C:, so with "c:" as spectra folder a typed name
        // is looked up directly among the files made by write.
        st->drive = platform::DriveC(dir);
        // Something under the dialog to be put back: neighbouring pixels differ.
        kvtest::fillPattern(*screen);
    }
    // One readSpectrum call into the attenuated slot; checks that the
    // screen comes back as it was and that the script was used up.
    bool read(const std::vector<std::string>& keys) {
        fake.keys.assign(keys.begin(), keys.end());
        // The records start empty on each call, so expectMessages sees the boxes of the last read
        // and no earlier ones.
        fake.rows15.clear();
        fake.helpLines.clear();
        fake.entryRows.clear();
        // Taken before the dialog opens, on top of the pattern from SetUp. On a uniform background
        // a block put back in the wrong place could go unnoticed.
        const std::vector<std::uint8_t> before = kvtest::frameBytes(*screen);
        bool ok = false;
        try {
            // ProgramEnd means the script ran out while the dialog still wanted a key. It is
            // caught here so that it fails the test with a clear message and the checks below
            // still run; ok then stays false.
            ok = files::readSpectrum(*st, ui, st->attenuated);
        } catch (const platform::ProgramEnd&) {
            ADD_FAILURE() << "the reader asked for more keys than the script holds";
        }
        EXPECT_TRUE(fake.keys.empty()) << "keys left over";
        EXPECT_TRUE(before == kvtest::frameBytes(*screen)) << "the screen was not put back";
        return ok;
    }

    // The message boxes shown by the last read, compared with `want`.
    void expectMessages(const std::vector<const char*>& want) {
        // The assertion keeps the loop from indexing past rows15. It leaves this function alone:
        // the calling test goes on after it.
        ASSERT_EQ(fake.rows15.size(), want.size()) << "number of messages";
        for (std::size_t i = 0; i < want.size(); ++i) {
            // The length has to be that of the CP437 text, where a character is one cell. In UTF-8
            // "más" takes four bytes, in CP437 three, and the centred column would come out wrong.
            const std::string text = vga::cp(want[i]);
            const int col = toolkit::messageColumn(static_cast<int>(text.size()));
            // The column counts from 1, hence col - 1. Blanks at the ends of a message belong to
            // its text and count towards its length, so the constants above must keep them
            // exactly.
            EXPECT_EQ(fake.rows15[i].substr(col - 1, text.size()), text)
                << "message " << i + 1 << ", wanted \"" << want[i] << '"';
        }
    }

    // Points are stored from index 1. ASSERT stops at the first wrong point, so a shifted file
    // does not report hundreds of lines.
    void expectGeneratedPoints(int count) {
        const auto& s = st->attenuated;
        for (int k = 1; k <= count; ++k) {
            ASSERT_FLOAT_EQ(s.angle[k], static_cast<float>(k)) << "point " << k;
            ASSERT_FLOAT_EQ(s.rate[k], static_cast<float>(10 * k)) << "point " << k;
            ASSERT_FLOAT_EQ(s.lambda[k], static_cast<float>(k / 2.0)) << "point " << k;
        }
    }

    void write(const std::string& name, const std::string& bytes) {
        kvtest::writeFile(dir / name, bytes);
    }

    // The order of these members matters: fake and ui are built from *screen, and ui from fake, so
    // the screen has to be declared first and is destroyed last.
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = kvtest::freshScreen();
    FakePlatform fake{*screen};
    toolkit::Ui ui{*screen, fake};
};

// --- what a file gives ----------------------------------------------------------

struct FileCase {
    const char* what;
    std::string bytes;
    // In the order the boxes appear. One read can show two: a wrong number of columns is followed
    // by the message about too few points.
    std::vector<const char*> messages;
    int count;  // points on success, 0 for a failed read
};

std::vector<FileCase> fileCases() {
    std::string binary;
    // The values 0 to 255 in order, 64 times over, so line feeds, carriage returns and the
    // end-of-file byte 1A are all among them.
    for (int i = 0; i < 64 * 256; ++i) binary.push_back(static_cast<char>(i & 255));
    // Bytes of no text at all, without line ends or end-of-file mark.
    std::string noLines;
    // A fixed seed gives the same bytes on every run. The unsigned product wraps by definition,
    // and bits 16 to 23 of it make the next byte; the three bytes that would end a line or the
    // file become zero.
    unsigned seed = 12345;
    for (int i = 0; i < 65536; ++i) {
        seed = seed * 1103515245u + 12345u;
        const char b = static_cast<char>((seed >> 16) & 255);
        noLines.push_back(b == '\n' || b == '\r' || b == '\x1a' ? '\0' : b);
    }
    // A comma separates values just as a blank does. So "20,1" is the rate 20 and the wavelength
    // 1, and "10,5 123 71.1" counts as four columns, not as an angle of 10.5. Too many points is
    // the one message here that goes with success: 610 points give 609 and a warning, while an
    // incomplete or unreadable point refuses the whole file.
    return {
        {"two heading lines",
         "Mo anode, NaCl, 35 kV\r\nangle rate lambda\r\n" + points(1, 5),
         {},
         5},
        {"exactly 609 points", points(1, 609), {}, 609},
        {"609 points and trailing blank lines", points(1, 609) + "\r\n   \r\n\r\n", {}, 609},
        {"610 points", points(1, 610), {kTruncated}, 609},
        {"a million lines of points", points(1, 1000000), {kTruncated}, 609},
        {"a million heading lines", repeat("# x\r\n", 1000000) + points(1, 3), {}, 3},
        {"a heading line of a megabyte", std::string(1 << 20, 'x') + "\r\n" + points(1, 4), {}, 4},
        {"LF line ends", points(1, 6, "\n"), {}, 6},
        {"CR line ends", "title\r" + points(1, 6, "\r"), {}, 6},
        {"no line end at the end", points(1, 2) + point(3, ""), {}, 3},
        {"DOS end-of-file mark", points(1, 3) + "\x1a" + "garbage", {}, 3},
        {"values spread over lines", "1 10 0.5\r\n2\r\n20,1\r\n3\t30 , 1.5", {}, 3},
        {"blank line before the data", "title\r\n\r\n" + points(1, 3), {}, 3},
        {"incomplete last point", points(1, 3) + "4 40\r\n", {kPastEnd}, 0},
        {"non-numeric word", points(1, 2) + "3 abc 1.5\r\n", {kMismatch}, 0},
        {"value too large", points(1, 2) + "3 1e39 1.5\r\n", {kOverflow}, 0},
        {"first value too large", "1 1e39 0.5\r\n" + points(2, 3), {kOverflow, kFewPoints}, 0},
        {"decimal comma", "10,5 123 71.1\r\n" + points(2, 3), {kManyColumns, kFewPoints}, 0},
        {"two columns", "1 10\r\n2 20\r\n", {kFewColumns, kFewPoints}, 0},
        {"a single point", "heading\r\n" + point(1), {kFewPoints}, 0},
        {"empty file", "", {kFewColumns, kFewPoints}, 0},
        {"headings only", "Mo anode\r\nangle\r\n", {kFewColumns, kFewPoints}, 0},
        {"binary file", binary, {kFewColumns, kFewPoints}, 0},
        {"binary file without line ends", noLines, {kManyColumns, kFewPoints}, 0},
        {"data line of a megabyte", repeat("1 2 3 ", 180000), {kManyColumns, kFewPoints}, 0},
    };
}

TEST_F(Reader, FileCases) {
    for (const FileCase& c : fileCases()) {
        SCOPED_TRACE(c.what);
        write("DATA.DAT", c.bytes);
        // An earlier read that a failed one must not leave counted as read.
        st->attenuated.count = 7;
        // Values that no case produces, so that a failed read can be told from one that wrote the
        // slot.
        st->attenuated.fileName = "OLD.DAT";
        st->attenuated.loaded = 1;

        const bool ok = read(typeName("DATA.DAT"));
        expectMessages(c.messages);
        EXPECT_EQ(ok, c.count > 0);
        if (c.count > 0) {
            EXPECT_EQ(st->attenuated.loaded, 1);
            EXPECT_EQ(st->attenuated.count, c.count);
            EXPECT_EQ(st->attenuated.fileName, "DATA.DAT");
            expectGeneratedPoints(c.count);
            // The loop does not reset ioError. The accepted files all come before the refused ones
            // in the list, so no failed case has set a code yet; a new accepted case belongs in
            // that first part.
            EXPECT_EQ(st->ioError, 0);
        } else {
            // A failed read takes back loaded but leaves the old count and name, so loaded is what
            // tells whether the slot may be used.
            EXPECT_EQ(st->attenuated.loaded, 0);
            EXPECT_EQ(st->attenuated.count, 7);
            EXPECT_EQ(st->attenuated.fileName, "OLD.DAT");
        }
        // Checked after success and failure alike: a read that left another policy behind would
        // change how later errors are handled.
        EXPECT_EQ(st->errorPolicy, core::ErrorPolicy::Reporting);
    }
}

TEST_F(Reader, ReadErrorsRecordTheirCode) {
    write("A.DAT", points(1, 3) + "4 40");
    EXPECT_FALSE(read(typeName("A.DAT")));
    // 62 goes with a file that ends inside a point, here after "4 40", and 13 with a word that is
    // no number.
    EXPECT_EQ(st->ioError, 62);
    write("A.DAT", points(1, 3) + "4 x 2");
    EXPECT_FALSE(read(typeName("A.DAT")));
    EXPECT_EQ(st->ioError, 13);
}

// --- the name dialog --------------------------------------------------------------

struct AskAgainCase {
    const char* what;
    const char* name;
    const char* message;
    int ioError;  // recorded by the reporting policy (0: none raised)
};

TEST_F(Reader, RefusedNamesAskAgain) {
    fs::create_directory(dir / "SUB");
    write("GOOD.DAT", points(1, 4));
    // The file C:GOOD.DAT exists, yet a name with a drive letter is refused without raising an
    // error, hence code 0. A folder, an empty name and a missing folder share one message, and the
    // code tells 75 from 76.
    const AskAgainCase cases[] = {
        {"drive letter", "A:DATOS.DAT", kNoDrive, 0},
        {"drive c given", "C:GOOD.DAT", kNoDrive, 0},
        {"missing file", "NOFILE.DAT", kNotFound, 53},
        {"a folder", "SUB", kNoFolder, 75},
        {"nothing typed", "", kNoFolder, 75},
        {"missing folder", "NONE\\A.DAT", kNoFolder, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, as the cases that expect 0 would otherwise see the code left by
        // an earlier one.
        st->ioError = 0;
        // Refused, asked again, then Esc: nothing changes.
        st->attenuated.loaded = 1;
        st->attenuated.count = 5;
        // The Esc is needed because a refused name does not end the dialog. Without it the script
        // would run out at the second question and read would report a failure.
        EXPECT_FALSE(read(typeName(c.name) + std::vector<std::string>{kEsc}));
        expectMessages({c.message});
        EXPECT_EQ(st->ioError, c.ioError);
        EXPECT_EQ(st->attenuated.loaded, 1);
        EXPECT_EQ(st->attenuated.count, 5);
        // The prompt is written again for the second try.
        ASSERT_GE(fake.helpLines.size(), 1u);
        // The last entry was noted as Esc was taken, that is, during the second question.
        EXPECT_EQ(fake.helpLines.back(),
                  toolkit::fit(vga::cp(" Introducir el nombre del fichero con el espectro."), 80));

        // Refused, then a good name: read.
        EXPECT_TRUE(read(typeName(c.name) + typeName("GOOD.DAT")));
        // Still one message: the twelve Deletes of the second typeName clear the refused name, so
        // the good one is not appended to it.
        expectMessages({c.message});
        EXPECT_EQ(st->attenuated.count, 4);
        EXPECT_EQ(st->attenuated.fileName, "GOOD.DAT");
    }
}

TEST_F(Reader, UnreadableFileShowsTheOpenError) {
    write("LOCKED.DAT", points(1, 3));
    fs::permissions(dir / "LOCKED.DAT", fs::perms::none);
    // Root can open a file whatever its permissions, so the error under test could not occur.
    if (::access((dir / "LOCKED.DAT").c_str(), R_OK) == 0) GTEST_SKIP() << "running as root";
    EXPECT_FALSE(read(typeName("LOCKED.DAT") + std::vector<std::string>{kEsc}));
    expectMessages({kNoFolder});
    EXPECT_EQ(st->ioError, 75);
}

// A CSV that Exportar wrote is no spectrum: said so, and the spectrum read
// before stays as it was.
TEST_F(Reader, AnExportedCsvIsRefused) {
    write("FIRST.DAT", points(1, 8));
    ASSERT_TRUE(read(typeName("FIRST.DAT")));
    write("TRANS.CSV", "lambda (pm),T,sigma T\r\n71.1,0.85,0.01\r\n72,0.8,0.01\r\n");
    // The script ends with the name, without an Esc: this refusal closes the dialog instead of
    // asking again. Unlike a file with bad contents, it also leaves loaded at 1.
    EXPECT_FALSE(read(typeName("TRANS.CSV")));
    expectMessages({"  El fichero es un CSV exportado, no un espectro. "});
    EXPECT_EQ(st->attenuated.loaded, 1);
    EXPECT_EQ(st->attenuated.fileName, "FIRST.DAT");
    expectGeneratedPoints(8);
}

TEST_F(Reader, EscLeavesEverythingAsItWas) {
    write("FIRST.DAT", points(1, 8));
    ASSERT_TRUE(read(typeName("FIRST.DAT")));
    // The file on disk no longer matches what was read, so a dialog that read it again on Esc
    // would show up in the checks below.
    write("FIRST.DAT", "broken");

    EXPECT_FALSE(read({kEsc}));
    expectMessages({});
    EXPECT_EQ(st->attenuated.loaded, 1);
    EXPECT_EQ(st->attenuated.count, 8);
    EXPECT_EQ(st->attenuated.fileName, "FIRST.DAT");
    expectGeneratedPoints(8);
}

TEST_F(Reader, OffersTheLastNameAndLooksLikeTheDialog) {
    write("LAST.DAT", points(1, 3));
    ASSERT_TRUE(read(typeName("LAST.DAT")));
    // Two more points than before: a count of 5 proves that the file was read anew and not just
    // kept.
    write("LAST.DAT", points(1, 5));

    // Return alone takes the offered name.
    EXPECT_TRUE(read({"\r"}));
    EXPECT_EQ(st->attenuated.count, 5);
    // The script was a single key, so there is a single row, noted before Return was taken. Column
    // 20 is index 19, and the name is padded to the 12 cells of the field.
    ASSERT_EQ(fake.entryRows.size(), 1u);
    // The field at row 8 from column 20 shows the name offered.
    EXPECT_EQ(fake.entryRows.back().substr(19, 12), "LAST.DAT    ");
    EXPECT_EQ(fake.helpLines.back(),
              toolkit::fit(vga::cp(" Introducir el nombre del fichero con el espectro."), 80));
}

TEST_F(Reader, FailedReadAfterAGoodOneCountsAsNotRead) {
    write("GOOD.DAT", points(1, 6));
    write("BAD.DAT", "1 2\r\n");
    ASSERT_TRUE(read(typeName("GOOD.DAT")));
    EXPECT_FALSE(read(typeName("BAD.DAT")));
    // The slot now holds the count and name of GOOD.DAT but counts as not read, as the name was
    // accepted and the contents were not.
    EXPECT_EQ(st->attenuated.loaded, 0);
    EXPECT_EQ(st->attenuated.count, 6);
    EXPECT_EQ(st->attenuated.fileName, "GOOD.DAT");
}

TEST_F(Reader, NameIsJoinedToTheSpectraFolder) {
    write("DATOS/A.DAT", points(1, 3));
    // The folder works with or without a closing backslash and in either case, although the disk
    // has DATOS/A.DAT. The name is kept as typed, "a.dat", not as it is spelled on disk.
    for (const char* prefix : {"c:\\DATOS", "c:\\datos\\", "C:\\DATOS"}) {
        SCOPED_TRACE(prefix);
        st->config.spectraDir = prefix;
        EXPECT_TRUE(read(typeName("a.dat")));
        EXPECT_EQ(st->attenuated.count, 3);
        EXPECT_EQ(st->attenuated.fileName, "a.dat");
    }
}

TEST_F(Reader, FillsTheUnattenuatedSlotOnly) {
    write("U.DAT", points(1, 3));
    fake.keys.clear();
    const auto keys = typeName("U.DAT");
    fake.keys.assign(keys.begin(), keys.end());
    // Called directly because read() is tied to the attenuated slot; the script is therefore
    // loaded by hand.
    ASSERT_TRUE(files::readSpectrum(*st, ui, st->unattenuated));
    EXPECT_EQ(st->unattenuated.count, 3);
    EXPECT_EQ(st->unattenuated.loaded, 1);
    EXPECT_EQ(st->unattenuated.fileName, "U.DAT");
    EXPECT_FLOAT_EQ(st->unattenuated.angle[3], 3);
    EXPECT_FLOAT_EQ(st->unattenuated.rate[3], 30);
    EXPECT_FLOAT_EQ(st->unattenuated.lambda[3], 1.5);
    EXPECT_EQ(st->attenuated.loaded, 0);
    EXPECT_EQ(st->attenuated.count, 0);
    EXPECT_FLOAT_EQ(st->attenuated.angle[3], 0);
}

// --- the measured spectra -------------------------------------------------------------

struct RealCase {
    const char* file;
    int count;
    // The first point of the file. Together with the count it shows whether a heading line was
    // taken for data or a point was skipped at the start.
    float angle1, rate1, lambda1;
};

TEST_F(Reader, MeasuredSpectraAreAccepted) {
    const fs::path real = KV_REAL_DATA_DIR;
    const RealCase known[] = {
        {"cu-lif-35kv-nofilter.dat", 111, 4.00f, 23, 28.10f},
        {"cu-lif-35kv-zr-absorber.dat", 111, 6.00f, 33, 42.10f},
        {"mo-kalpha-4th-order.dat", 351, 28.50f, 1.717f, 67.28f},
        {"mo-nacl-30kv-al-filter.dat", 101, 2.50f, 0.2f, 24.60f},
        {"mo-nacl-30kv-cu-filter.dat", 101, 2.50f, 0.8f, 24.60f},
        {"mo-nacl-30kv-nofilter.dat", 101, 2.50f, 1.6f, 24.60f},
        {"mo-nacl-35kv-weak.dat", 231, 2.00f, 2.4f, 19.68f},
        {"mo-nacl-35kv.dat", 231, 2.00f, 3.4f, 19.68f},
    };
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(real)) {
        if (entry.path().extension() != ".dat") continue;
        const std::string file = entry.path().filename().string();
        SCOPED_TRACE(file);
        // Counted before the lookup in known, so a file without a row there counts too.
        ++seen;
        // The names are longer than the entry field: read a copy.
        fs::copy_file(entry.path(), dir / "REAL.DAT", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(read(typeName("REAL.DAT")));
        expectMessages({});
        const int n = st->attenuated.count;
        const auto& s = st->attenuated;
        // Angles rise through the scan, the wavelength with them, rates >= 0.
        for (int k = 2; k <= n; ++k) {
            // Strictly greater: two points at the same angle would fail.
            EXPECT_GT(s.angle[k], s.angle[k - 1]) << "point " << k;
            EXPECT_GT(s.lambda[k], s.lambda[k - 1]) << "point " << k;
            EXPECT_GE(s.rate[k], 0) << "point " << k;
        }
        const auto it = std::find_if(std::begin(known), std::end(known),
                                     [&](const RealCase& c) { return file == c.file; });
        // A file that is not listed has passed the general checks by now but has no values to
        // compare.
        if (it == std::end(known)) continue;
        EXPECT_EQ(n, it->count);
        EXPECT_FLOAT_EQ(s.angle[1], it->angle1);
        EXPECT_FLOAT_EQ(s.rate[1], it->rate1);
        EXPECT_FLOAT_EQ(s.lambda[1], it->lambda1);
    }
    // Ties the folder to the table: a .dat file added or removed without changing known fails
    // here.
    EXPECT_EQ(seen, static_cast<int>(std::size(known)));
}

// --- the demo folder ---------------------------------------------------------------------

TEST_F(Reader, DemoSpectraShowTheZirconiumEdge) {
    st->drive = platform::DriveC(fs::path(KV_SOURCE_DIR) / "demo");
    ASSERT_TRUE(read(typeName("MO_SIN.DAT")));
    expectMessages({});
    // A copy, since the next read goes into the same slot and overwrites these rates.
    const core::PointArray unattRate = st->attenuated.rate;
    ASSERT_TRUE(read(typeName("MO_ZR.DAT")));
    expectMessages({});
    // 271 points from 3.0 to 30.0 are steps of 0.1, as 27 / 0.1 = 270 steps and one more point.
    // The rates of the two scans are paired by index below, which needs both files to have the
    // same angles.
    ASSERT_EQ(st->attenuated.count, 271);
    const auto& s = st->attenuated;
    EXPECT_FLOAT_EQ(s.angle[1], 3.0f);
    EXPECT_FLOAT_EQ(s.lambda[1], 29.52f);
    EXPECT_FLOAT_EQ(s.angle[271], 30.0f);
    EXPECT_FLOAT_EQ(s.lambda[271], 282.0f);

    // Transmission after the default dead-time correction R F^R: high just
    // beyond the K edge (K-alpha, 71.07 pm), low just short of it (K-beta).
    const auto corrected = [](float r) { return r * std::pow(1.00068f, r); };
    const auto transmissionAt = [&](float lambda) {
        // Finds the point nearest to the wavelength asked for. The comparison is strict, so of two
        // equally near points the earlier one stays.
        int best = 1;
        for (int k = 1; k <= 271; ++k)
            if (std::fabs(s.lambda[k] - lambda) < std::fabs(s.lambda[best] - lambda)) best = k;
        // The correction grows with the rate, so it does not cancel in the ratio: 1000 becomes
        // about 1973, but 100 only about 107.
        return corrected(s.rate[best]) / corrected(unattRate[best]);
    };
    EXPECT_NEAR(transmissionAt(71.07f), 0.60f, 0.05f);
    EXPECT_LT(transmissionAt(63.1f), 0.15f);
    // The range runs from point 1 up to but not including 272, so it covers the 271 points and
    // leaves out slot 0.
    const float* top = std::max_element(&unattRate[1], &unattRate[272]);
    EXPECT_NEAR(*top, 1000.0f, 100.0f);
    // The distance from slot 0 is the point number, which then indexes lambda: the highest rate
    // has to lie at K-alpha.
    EXPECT_NEAR(s.lambda[top - &unattRate[0]], 71.07f, 1.0f);
}

TEST(DemoConfig, ReadsAsFiveFields) {
    core::ProgramState st;
    const std::string bytes = kvtest::readFile(fs::path(KV_SOURCE_DIR) / "demo" / "kelvano.cnf");
    // A return value of 0 means the text was accepted; the five values below are then those of the
    // file.
    EXPECT_EQ(core::parseConfig(st, true, bytes), 0);
    EXPECT_EQ(st.config.spectraDir, "c:");
    EXPECT_EQ(st.config.resultsDir, "c:");
    EXPECT_EQ(st.config.markerSize, 1);
    EXPECT_EQ(st.config.reportCalcErrors, 0);
    EXPECT_EQ(st.abscissaMode, core::ABSCISSA_LAMBDA);
}

}  // namespace
