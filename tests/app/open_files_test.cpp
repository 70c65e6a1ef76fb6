// The spectra named on the command line: what each kind of name is told.
#include "app/open_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Three points of a spectrum: angle, rate, wavelength.
const std::string kSpectrum = "10 100 50\r\n11 110 55\r\n12 120 60\r\n";

// A measurement file of two series.
std::string twoSeries() {
    return kvtest::readFile(fs::path(KV_SOURCE_DIR) /
                            "tests/fuzz/corpus/xry/real-mo-nacl-30kv-cu-filter-2series.xry");
}

TEST(OpenFiles, EachNameIsToldWhatItNames) {
    const fs::path dir = kvtest::tempDir("open-files");
    kvtest::writeFile(dir / "A.DAT", kSpectrum);
    kvtest::writeFile(dir / "EMPTY.DAT", "");
    kvtest::writeFile(dir / "TWO.XRY", twoSeries());
    fs::create_directory(dir / "DATOS");
    const std::string d = dir.string() + "/";
    struct Case {
        std::string arg;
        const char* message;  // on row 15; "" for none
        int loaded;
    };
    const Case cases[] = {
        {d + "A.DAT", "", 1},
        {d + "TWO.XRY:2", "", 1},
        {d + "NONE.DAT", "Fichero no encontrado.", 0},
        {d + "NONE.XRY:0", "Fichero no encontrado.", 0},
        {d + "DATOS", "Es una carpeta, no un fichero.", 0},
        {d + "EMPTY.DAT", "El fichero está vacío.", 0},
        {d + "TWO.XRY:0", "El fichero no tiene esa serie.", 0},
        {d + "TWO.XRY:x", "El fichero no tiene esa serie.", 0},
        {d + "TWO.XRY:", "El fichero no tiene esa serie.", 0},
        {d + "TWO.XRY:3", "El fichero no tiene esa serie.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // A message waits for a key: the screen is taken then, and a blank answers.
        kvtest::Direct run(*c.message ? "{text m} " : "");
        app::openNamedSpectra(*run.st, *run.ui, {c.arg});
        EXPECT_EQ(run.st->attenuated.loaded, c.loaded);
        if (*c.message) {
            ASSERT_EQ(run.snapshots.size(), 1u);
            EXPECT_TRUE(kvtest::contains(run.row(0, 15), c.message)) << run.row(0, 15);
        } else {
            EXPECT_TRUE(run.snapshots.empty());
        }
    }
}

// A file of the whole name wins over a series; a series after a name that
// is no file is left for the reader to find missing.
TEST(OpenFiles, NoSuchSeriesOnlyAfterAFile) {
    const fs::path dir = kvtest::tempDir("open-series");
    kvtest::writeFile(dir / "T.XRY", twoSeries());
    kvtest::writeFile(dir / "T.XRY:0", kSpectrum);
    const std::string t = (dir / "T.XRY").string();
    struct Case {
        std::string arg, path;
        int series;
        bool noSuchSeries;
    };
    const Case cases[] = {
        {t + ":0", t + ":0", -1, false},
        {t + ":00", t, -1, true},
        {t + ":2x", t, -1, true},
        {t + ":2", t, 1, false},
        {"none.xry:x", "none.xry:x", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const app::NamedFile f = app::splitSeries(c.arg);
        EXPECT_EQ(f.path, c.path);
        EXPECT_EQ(f.series, c.series);
        EXPECT_EQ(f.noSuchSeries, c.noSuchSeries);
    }
}

}  // namespace
