// The start-up sequence and the title screen it leaves, checked pixel by
// pixel from the layout rules, and where start-up takes its inputs from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tests/support/harness.h"
#include "toolkit/menu.h"
#include "toolkit/text.h"
#include "vga/cp437.h"
#include "vga/screen.h"

namespace {

// A memory-image file (FDh, segment, offset, length) around `data`.
std::string imageFile(const std::vector<std::uint8_t>& data) {
    // The header is seven bytes: the marker, then three 16-bit words. A reader has to skip those
    // seven bytes to reach the data, as the copy out of the real font file does below.
    std::string f;
    f += static_cast<char>(0xFD);
    // Words go low byte first and lose anything above 16 bits: a length of 16384 (4000h) is
    // written as 00h 40h. Data of 65536 bytes or more would therefore get a wrong length.
    auto word = [&f](unsigned v) {
        f += static_cast<char>(v & 0xFF);
        f += static_cast<char>((v >> 8) & 0xFF);
    };
    word(0xA000);
    word(0);
    word(static_cast<unsigned>(data.size()));
    f.append(data.begin(), data.end());
    return f;
}

// Start-up alone (no main loop), with its inputs chosen by the test.
struct Started {
    // The initialiser of ui dereferences screen and platform, so both must be declared before it.
    // Members are built in declaration order and destroyed in reverse, so ui also goes first.
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    // An empty script and a callback that does nothing: no key ever comes from here, because
    // start-up is run without the loop that would wait for one.
    std::unique_ptr<platform::HeadlessPlatform> platform =
        std::make_unique<platform::HeadlessPlatform>(
            std::vector<platform::ScriptEvent>{},
            [](platform::ScriptEvent::Kind, const std::string&) {});
    std::unique_ptr<toolkit::Ui> ui =
        std::make_unique<toolkit::Ui>(toolkit::Ui{*screen, *platform});

    // All the work happens in the constructor, so a test can look at state and screen as soon as
    // the object exists. The font view is not owned: its bytes must live until the constructor
    // returns. Left out, it is empty and stands for a program that carries no font.
    Started(const std::filesystem::path& driveC, const std::filesystem::path& dataDir,
            const std::filesystem::path& icaPath, std::string_view builtinFont = {}) {
        // startUp gets drive C: only through the state, so it has to be set before the call; the
        // other inputs travel in the options.
        st->drive = platform::DriveC(driveC);
        app::StartupOptions options;
        options.dataDir = dataDir;
        options.builtinFont = builtinFont;
        options.icaPath = icaPath;
        app::startUp(*st, *ui, options);
    }
};

// The tests of this fixture share one finished run with no keys and only look at it. A test that
// changed the state or the screen would alter what the others see, whatever order they run in.
class TitleScreen : public ::testing::Test {
  protected:
    // release() hands the run to a plain static pointer, which TearDownTestSuite must delete;
    // nothing else frees it.
    static void SetUpTestSuite() { run_ = kvtest::runScript(kvtest::demoDir(), "").release(); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static kvtest::Run* run_;
};
kvtest::Run* TitleScreen::run_ = nullptr;

TEST_F(TitleScreen, EndsWaitingForTheFirstKey) {
    // The empty script ran out while the program was still waiting, so it has not ended by itself.
    EXPECT_FALSE(run_->exited);
    EXPECT_EQ(run_->st->graphState, core::GRAPH_NONE);
    EXPECT_EQ(run_->st->errorPolicy, core::ErrorPolicy::Startup);
    EXPECT_TRUE(run_->screen->graphicsMode());
    EXPECT_TRUE(run_->screen->refreshOn());
    EXPECT_EQ(run_->screen->borderColour(), 0);
    // The menu bar waits on its first entry, with that entry's help shown.
    EXPECT_EQ(run_->row(30).rfind("Lectura de los espectros y grabación de resultados.", 0), 0u)
        << run_->row(30);
}

TEST_F(TitleScreen, PixelsFollowTheLayout) {
    struct Probe {
        int x, y, colour;
        const char* what;
    };
    // Many probes sit on both sides of an edge, so that a shift of a single pixel is noticed: the
    // shadow is still there at (524, 300) and gone at (525, 300), and its strip starts at y = 187,
    // with 186 still work area. Colours are palette indices, not RGB values.
    const Probe probes[] = {
        {320, 450, 0, "work area"},
        {1, 51, 0, "work area, top left"},
        {638, 463, 0, "work area, bottom right"},
        {3, 3, 5, "flood fill start"},
        {1, 1, 5, "band inside the outer outline"},
        {320, 45, 5, "band below the bar"},
        {638, 49, 5, "band, bottom right"},
        {7, 20, 5, "band left of the bar"},
        {632, 20, 5, "band right of the bar"},
        {0, 0, 11, "outer outline corner"},
        {639, 0, 11, "outer outline corner"},
        {320, 50, 11, "outer outline bottom"},
        {0, 49, 11, "outer outline left"},
        {639, 49, 11, "outer outline right"},
        {0, 50, 3, "side line overdraws the outline corner"},
        {639, 50, 3, "side line overdraws the outline corner"},
        {0, 300, 3, "left side line"},
        {639, 300, 3, "right side line"},
        {0, 463, 3, "left side line end"},
        {639, 463, 3, "right side line end"},
        {8, 8, 11, "bar outline top left"},
        {631, 40, 11, "bar outline bottom right"},
        {30, 20, 3, "bar background"},
        {620, 20, 3, "bar background right of the titles"},
        {95, 175, 11, "panel border top left"},
        {536, 288, 11, "panel border bottom right"},
        {98, 176, 11, "inner outline top left"},
        {533, 286, 11, "inner outline bottom right"},
        {110, 190, 5, "panel fill"},
        {97, 200, 5, "between the two outlines, left"},
        {534, 200, 5, "between the two outlines, right"},
        {90, 195, 1, "shadow left of the panel"},
        {84, 187, 1, "shadow strip top"},
        {94, 288, 1, "shadow strip left, bottom"},
        {84, 300, 1, "shadow below, left end"},
        {524, 300, 1, "shadow below, right end"},
        {525, 300, 0, "past the shadow"},
        {300, 301, 0, "below the shadow"},
        {83, 200, 0, "left of the shadow"},
        {84, 186, 0, "above the shadow strip"},
        {537, 200, 0, "right of the panel"},
    };
    // EXPECT rather than ASSERT, so one run lists all the probes that are off, and the pattern of
    // them tells which shape moved.
    for (const Probe& p : probes) {
        EXPECT_EQ(run_->pixel(p.x, p.y), p.colour)
            << p.what << " at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(TitleScreen, Palette) {
    struct Entry {
        int index, r, g, b;
    };
    // Components have six bits, 0 to 63, as the VGA's colour registers take them. All sixteen
    // indices are listed, including those the title screen does not use.
    const Entry entries[] = {
        {0, 11, 11, 42},  {1, 0, 0, 0},     {2, 63, 63, 63},  {3, 0, 42, 42},
        {4, 42, 0, 0},    {5, 18, 36, 36},  {6, 45, 45, 45},  {7, 22, 22, 63},
        {8, 35, 35, 35},  {9, 21, 21, 63},  {10, 42, 11, 11}, {11, 21, 63, 63},
        {12, 63, 21, 21}, {13, 42, 11, 11}, {14, 63, 63, 21}, {15, 42, 11, 11},
    };
    for (const Entry& e : entries) {
        const vga::Rgb6 c = run_->screen->paletteEntry(e.index);
        EXPECT_EQ(c, (vga::Rgb6{static_cast<std::uint8_t>(e.r), static_cast<std::uint8_t>(e.g),
                                static_cast<std::uint8_t>(e.b)}))
            << "entry " << e.index;
    }
}

TEST_F(TitleScreen, BarTitlesAreSpreadEvenly) {
    // In code page 437 each character is one byte, so byte offsets equal screen columns. In UTF-8
    // the á of Parámetros takes two bytes, which would shift the titles after it and break the
    // length of 80.
    const std::string row = vga::cp(run_->row(2));
    ASSERT_EQ(row.size(), 80u);
    struct Title {
        int column;
        const char* text;
    };
    // Columns count from 1. The gaps between the titles are 5, 6, 6 and 5 columns: Fichero with
    // its blank fills 8 to 15, and the next title starts at 21.
    const Title titles[] = {
        {8, " Fichero"}, {21, " Parámetros"}, {38, " Gráficos"}, {53, " Calcular"}, {67, " Salir"}};
    for (const Title& t : titles) {
        const std::string want = vga::cp(t.text);
        EXPECT_EQ(row.substr(t.column - 1, want.size()), want) << "column " << t.column;
    }
    // The hot-key letter P of " Parámetros" (column 22) is drawn in colour
    // 14 on the bar background.
    bool sawHotKey = false;
    for (int y = 16; y < 32; ++y) {
        for (int x = 168; x < 176; ++x) {
            const int c = run_->pixel(x, y);
            EXPECT_TRUE(c == 14 || c == 3) << "(" << x << ", " << y << ") is " << c;
            sawHotKey = sawHotKey || c == 14;
        }
    }
    // A cell holding nothing but background would pass the check in the loop; this makes sure that
    // a letter was drawn.
    EXPECT_TRUE(sawHotKey);
}

TEST_F(TitleScreen, LargeTitleUsesTheFontImage) {
    const std::vector<std::uint8_t>& font = run_->st->imageMemory;
    ASSERT_TRUE(std::any_of(font.begin(), font.end(), [](std::uint8_t b) { return b != 0; }))
        << "title font not loaded";
    const std::string title = vga::cp("  Espectros de rayos X");
    ASSERT_EQ(title.size(), 22u);
    int mismatches = 0, foreground = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        // Without the cast, a character above 7Fh could become a negative index where char is
        // signed.
        const int c = static_cast<unsigned char>(title[i]);
        for (int half = 0; half < 2; ++half) {
            // A character is two glyphs side by side, each 8 pixels wide and 32 bytes long, one
            // byte per line. E is 69, so its left half is glyph 138, from byte 4416, and its right
            // half glyph 139, from byte 4448. 256 characters of 64 bytes make the 16384 of the
            // image.
            const int glyph = 2 * c + half;
            for (int r = 0; r < 32; ++r) {
                const std::uint8_t bits = font[32 * glyph + r];
                for (int b = 0; b < 8; ++b) {
                    const int x = 123 + 16 * static_cast<int>(i) + 8 * half + b;
                    // The highest bit is the leftmost pixel. Set bits show the text colour 2,
                    // clear ones the panel colour 5.
                    const int want = (bits & (0x80 >> b)) ? 2 : 5;
                    foreground += want == 2;
                    // The count goes up at every mismatch, but only the first five are reported
                    // one by one; the total is checked after the loops.
                    if (run_->pixel(x, 201 + r) != want && ++mismatches <= 5) {
                        ADD_FAILURE() << "title pixel (" << x << ", " << 201 + r << ")";
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(foreground, 0);
    // The blanks right of the title stay panel colour.
    EXPECT_EQ(run_->pixel(123 + 352, 210), 5);
}

TEST_F(TitleScreen, CreditLineSitsInsideThePanel) {
    const std::string credit = app::creditLine();
    ASSERT_FALSE(credit.empty());
    EXPECT_EQ(credit.rfind("kelvano ", 0), 0u);
    // The last pixel of the line, at 8 pixels a character. The limit of 525 leaves room for 44
    // characters: 174 + 8 * 44 - 1 = 525.
    const int right = 174 + 8 * static_cast<int>(credit.size()) - 1;
    EXPECT_LE(right, 525);
    int text = 0;
    for (int y = 245; y < 261; ++y) {
        for (int x = 174; x <= right; ++x) {
            const int c = run_->pixel(x, y);
            EXPECT_TRUE(c == 14 || c == 5) << "(" << x << ", " << y << ") is " << c;
            text += c == 14;
        }
    }
    // Panel colour alone would satisfy the loop, so some text pixels must have been seen.
    EXPECT_GT(text, 0);
}

// Where start-up finds the title font and the image word, and the
// correction of an out-of-range abscissa in the configuration.
TEST(StartUp, TitleFontComesFromDriveCFirstThenTheDataFolder) {
    // The two made-up fonts follow different rules (1, 8, 15, ... and 5, 18, 31, ...), so the
    // bytes found in memory tell which source was used.
    std::vector<std::uint8_t> pattern(16384);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<std::uint8_t>(i * 7 + 1);
    std::vector<std::uint8_t> carried(16384);
    for (std::size_t i = 0; i < carried.size(); ++i)
        carried[i] = static_cast<std::uint8_t>(i * 13 + 5);
    const std::string carriedImage = imageFile(carried);
    const std::string realFont =
        kvtest::readFile(std::filesystem::path(KV_BINARY_DIR) / "f1s16x32.bin");
    std::vector<std::uint8_t> realData(16384, 0);
    // Guards the copy below, which skips the seven header bytes and then reads 16384 more.
    ASSERT_GE(realFont.size(), 7u + 16384u);
    std::copy_n(realFont.begin() + 7, 16384, realData.begin());

    // Both drives hold a complete configuration, so that lastError tells
    // only of the font.
    const std::string config = "c:\\\r\nc:\\\r\n1\r\n0\r\n0\r\n";
    const auto empty = kvtest::tempDir("drive-empty");
    kvtest::writeFile(empty / "kelvano.cnf", config);
    const auto ownFont = kvtest::tempDir("drive-font");
    kvtest::writeFile(ownFont / "kelvano.cnf", config);
    kvtest::writeFile(ownFont / "F1S16X32.BIN", imageFile(pattern));
    // The subfolder is never created, so a search there finds nothing.
    const auto nowhere = kvtest::tempDir("no-data") / "missing";

    struct Case {
        const char* what;
        std::filesystem::path drive, dataDir;
        std::string_view builtin;  // the copy the program carries
        int lastError;
        const std::vector<std::uint8_t>* memory;  // nullptr: all zeros
    };
    // Together the rows fix the order of the search: drive C:, the carried copy, the data folder.
    // In the third row the data folder has the font too, yet the carried copy wins. Only when all
    // three fail is an error recorded, and the memory stays zero.
    const Case cases[] = {
        {"font on drive C:, any case", ownFont, KV_BINARY_DIR, {}, 0, &pattern},
        {"drive C:'s own before the carried copy", ownFont, nowhere, carriedImage, 0, &pattern},
        {"not on drive C: -> the carried copy", empty, KV_BINARY_DIR, carriedImage, 0, &carried},
        {"not on drive C: -> data folder", empty, KV_BINARY_DIR, {}, 0, &realData},
        {"nowhere: recorded silently", empty, nowhere, {}, 53, nullptr},
        {"nowhere, no data folder", empty, "", {}, 53, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started s(c.drive, c.dataDir, kvtest::tempDir("ica") / "ica.bin", c.builtin);
        EXPECT_EQ(s.st->lastError, c.lastError);
        ASSERT_EQ(s.st->imageMemory.size(), 16384u);
        if (c.memory) {
            EXPECT_TRUE(s.st->imageMemory == *c.memory);
        } else {
            EXPECT_TRUE(std::all_of(s.st->imageMemory.begin(), s.st->imageMemory.end(),
                                    [](std::uint8_t b) { return b == 0; }));
            // The title then shows the empty image: the panel colour only.
            for (int x = 123; x < 123 + 352; x += 3) EXPECT_EQ(s.screen->pixel(x, 215), 5);
        }
        // The title screen is drawn whatever happened to the font.
        EXPECT_EQ(s.screen->pixel(95, 175), 11);
        EXPECT_EQ(s.screen->pixel(320, 450), 0);
    }
}

// The band around the bar is what a fill from (3, 3), bounded by colour 11,
// makes of the bar and the outer outline: every pixel of it and no other.
TEST(StartUp, TheBandIsWhatAFillFromTheCornerGives) {
    Started s(kvtest::tempDir("band"), KV_BINARY_DIR, kvtest::tempDir("ica-band") / "ica.bin");
    // The reference is drawn on a second screen with a real flood fill and then compared with the
    // title screen pixel by pixel.
    vga::Screen fill;
    fill.enterGraphicsMode();
    const toolkit::Menu& bar = s.st->menus.mainBar;
    toolkit::drawMenuBar(fill, bar.header, bar.items, toolkit::FRAME_PLAIN);
    // The outline must be closed before the fill starts: colour 11 is what stops it, and without
    // this box it would run down over the rest of the screen.
    fill.box(0, 0, 639, 50, 11);
    fill.floodFill(3, 3, 5, 11);
    int band = 0;
    for (int y = 0; y <= 50; ++y) {
        for (int x = 0; x < 640; ++x) {
            // At these two corners the title screen has the side lines' colour 3, while the
            // reference still has the outline's 11.
            if (y == 50 && (x == 0 || x == 639)) continue;  // where the side lines start
            // ASSERT stops at the first difference; a fill gone wrong could otherwise report up to
            // 51 * 640 = 32640 pixels.
            ASSERT_EQ(s.screen->pixel(x, y), fill.pixel(x, y)) << "(" << x << ", " << y << ")";
            band += fill.pixel(x, y) == 5;
        }
    }
    EXPECT_GT(band, 0);
}

TEST(StartUp, RecordsTheImageWordOfTheInterApplicationArea) {
    const auto ica = kvtest::tempDir("ica-word") / "ica.bin";
    // The image word is bytes 2 and 3, low byte first: BCh, 9Ah reads as 9ABCh. Bytes 0 and 1 hold
    // another value, 5020h, so a read from the wrong place shows up.
    std::string bytes(16, '\0');
    bytes[0] = 0x20;
    bytes[1] = 0x50;
    bytes[2] = static_cast<char>(0xBC);
    bytes[3] = static_cast<char>(0x9A);
    kvtest::writeFile(ica, bytes);
    Started s(kvtest::tempDir("drive"), KV_BINARY_DIR, ica);
    EXPECT_EQ(s.st->imageSegment, 0x9ABC);
    EXPECT_EQ(kvtest::readFile(ica), bytes) << "start-up only reads the area";

    // A missing area reads as zero.
    Started none(kvtest::tempDir("drive"), KV_BINARY_DIR, kvtest::tempDir("ica-none") / "ica.bin");
    EXPECT_EQ(none.st->imageSegment, 0);
}

TEST(StartUp, AbscissaAboveOneFromTheConfigurationBecomesLambda) {
    struct Case {
        const char* config;
        int abscissa, markerSize;
    };
    // The third line of the configuration is the marker size, the last the abscissa. An abscissa
    // of 1 is kept, while 2 and 7 become 0; the marker size comes through unchanged in each case,
    // so the correction touches nothing but the abscissa.
    const Case cases[] = {
        {"c:\\datos\r\nc:\\res\r\n3\r\n1\r\n2\r\n", 0, 3},
        {"c:\\datos\r\nc:\\res\r\n4\r\n0\r\n7\r\n", 0, 4},
        {"c:\\datos\r\nc:\\res\r\n2\r\n0\r\n1\r\n", 1, 2},
        {"c:\\datos\r\nc:\\res\r\n5\r\n0\r\n0\r\n", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        const auto drive = kvtest::tempDir("cnf");
        kvtest::writeFile(drive / "kelvano.cnf", c.config);
        Started s(drive, KV_BINARY_DIR, kvtest::tempDir("ica") / "ica.bin");
        EXPECT_EQ(s.st->abscissaMode, c.abscissa);
        EXPECT_EQ(s.st->config.markerSize, c.markerSize);
        EXPECT_EQ(s.st->graphState, core::GRAPH_NONE);
        EXPECT_EQ(s.st->menus.mainMem.current, 1);
    }
}

}  // namespace
