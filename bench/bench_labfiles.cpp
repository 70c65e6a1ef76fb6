// Reading a measurement file of 609 points, and writing one screenshot.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/startup.h"
#include "core/image.h"
#include "core/menus.h"
#include "core/state.h"
#include "files/spectrum_dialog.h"
#include "files/xry_reader.h"
#include "graphs/graph_window.h"
#include "platform/drive_c.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/png_writer.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own for the files of one benchmark.
struct Folder {
    // The process id in the name keeps simultaneous runs apart. Within one process the name stays
    // the same, so two Folders must not be alive together: the first destroyed would delete the
    // other's files.
    fs::path path = fs::temp_directory_path() / ("kv-bench-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        // With an error code a failure is not thrown; an exception leaving a destructor would end
        // the program.
        fs::remove_all(path, ec);
    }
};

// A measurement file as the spectrometer writes it: one series of 609
// rates from 2.0 degrees in steps of 0.05, 16-number axis lines.
std::string measurementFile() {
    std::string s = "XR01\r\n";
    // Each entry holds two text lines and the first four numbers of its axis; the common tail adds
    // twelve, which makes 16. The angle limits agree with the points: 2 + 608 * 0.05 = 32.4.
    for (const char* axis : {"&b\r\n\xb0\r\n2 32.4 5 0.05", "n&l\r\npm\r\n0 282 50 0",
                             "E\r\nkeV\r\n5 40 10 0", "R\r\n1/s\r\n-0.0001 2000 500 0"})
        s += std::string("\r\n") + axis + " 1 0 0 1 0 0 0 0 0 0 0 1\r\n";
    // This count has to agree with the loop below and with the 609 in both reading benchmarks.
    s += "1 609\r\n";
    for (int i = 0; i < 609; ++i) {
        // The peak lies at i = 300, or 2 + 300 * 0.05 = 17 degrees, with a rate of 40 + 1500 + 6 *
        // 0.2 = 1541.2.
        const double rate = 40 + 1500 * std::exp(-std::pow((i - 300) / 8.0, 2)) + i % 7 * 0.2;
        s += std::to_string(rate) + "\t\r\n";
    }
    s += "35 35 1 5 0.05\r\n564 0 0\r\n2 0\r\n2 0\r\n0 1 0 1\r\n0 1 0 1\r\n0 1 0 1\r\n"
         "0 1 0 1\r\n0\r\n91200 \r\n0\r\n";
    return s;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // Binary mode keeps the CR LF pairs as written, and the temporary stream closes at the end of
    // the statement, so the file is complete before anything reads it.
    std::ofstream(p, std::ios::binary) << bytes;
}

// The parser and the points, from the file on disk.
void BM_ParseXry609(benchmark::State& bm) {
    Folder dir;
    writeFile(dir.path / "R.XRY", measurementFile());
    const platform::DriveC drive(dir.path);
    for (auto _ : bm) {
        platform::DosFile f;
        if (f.openRead(drive, "R.XRY") != 0) bm.SkipWithError("cannot open R.XRY");
        // The reader fetches its bytes through a reference to f, so f must outlive it.
        files::ByteReader in([&f] { return f.get(); });
        files::XryFile x;
        files::XryProblem p;
        files::XryPoints pts;
        int code = 0;
        // The points are worked out only if the parse has succeeded and filled x.
        if (!files::parseXry(in, x, p) || !files::seriesPoints(x, 0, 609, pts, code))
            bm.SkipWithError("the file did not parse");
        benchmark::DoNotOptimize(pts.lambda.data());
    }
}
BENCHMARK(BM_ParseXry609)->Unit(benchmark::kMicrosecond);

// The whole Leer read as the user starts it: name dialog, name typed,
// progress box, points stored.
void BM_LeerXry609(benchmark::State& bm) {
    Folder dir;
    writeFile(dir.path / "R.XRY", measurementFile());
    auto st = std::make_unique<core::ProgramState>();
    auto screen = std::make_unique<vga::Screen>();
    screen->enterGraphicsMode();
    core::buildMenus(st->menus);
    st->drive = platform::DriveC(dir.path);
    std::vector<platform::ScriptEvent> keys;
    platform::ScriptError err;
    platform::parseKeyScript("R.XRY{enter}", keys, err);
    for (auto _ : bm) {
        // A new platform from the same events gives each pass the typed name and Enter again.
        platform::HeadlessPlatform headless(keys, nullptr);
        toolkit::Ui ui{*screen, headless};
        // The state outlives the pass, so the name is emptied to give every read the same start.
        st->attenuated.fileName.clear();
        if (!files::readSpectrum(*st, ui, st->attenuated) || st->attenuated.count != 609)
            bm.SkipWithError("the read failed");
    }
}
BENCHMARK(BM_LeerXry609)->Unit(benchmark::kMicrosecond);

// One screenshot of the title screen, and of a graph window of two spectra.
void screenshot(benchmark::State& bm, const vga::Screen& screen) {
    Folder dir;
    const std::string path = (dir.path / "shot.png").string();
    std::string error;
    for (auto _ : bm) {
        if (!platform::writeScreenshot(screen, path, error)) bm.SkipWithError(error.c_str());
    }
    // The size is taken while dir is alive, since its destructor deletes the picture.
    bm.counters["bytes"] = static_cast<double>(fs::file_size(path));
}

void BM_ScreenshotTitle(benchmark::State& bm) {
    auto st = std::make_unique<core::ProgramState>();
    core::buildMenus(st->menus);
    if (core::loadImageFile(app::programDataDir() / "f1s16x32.bin", st->imageMemory) != 0)
        bm.SkipWithError("title font f1s16x32.bin not found");
    auto screen = std::make_unique<vga::Screen>();
    app::drawTitleScreen(*st, *screen);
    screenshot(bm, *screen);
}
BENCHMARK(BM_ScreenshotTitle)->Unit(benchmark::kMillisecond);

void BM_ScreenshotGraph(benchmark::State& bm) {
    auto st = std::make_unique<core::ProgramState>();
    core::buildMenus(st->menus);
    auto screen = std::make_unique<vga::Screen>();
    app::drawTitleScreen(*st, *screen);
    for (int i = 1; i <= 300; ++i) {
        const float a = 2.0f + 0.05f * static_cast<float>(i);
        st->attenuated.angle[i] = st->unattenuated.angle[i] = a;
        // First-order Bragg law, with 564.02 pm as twice the plane spacing: the last point, at 17
        // degrees, gets about 164.9 pm.
        st->attenuated.lambda[i] = st->unattenuated.lambda[i] =
            static_cast<float>(564.02 * std::sin(a * 3.14159265358979 / 180));
        // The cast comes before the division, which would otherwise drop the fraction. At i = 150
        // (9.5 degrees) the rates become 60 + 1500 + 0 = 1560 and 0.3 * 1560 = 468.
        const float peak = 1500.0f * std::exp(-std::pow((static_cast<float>(i) - 150) / 6, 2.0f));
        st->unattenuated.rate[i] = 60 + peak + static_cast<float>(i % 5);
        st->attenuated.rate[i] = 0.3f * st->unattenuated.rate[i];
    }
    st->attenuated.count = st->unattenuated.count = 300;
    st->attenuated.loaded = st->unattenuated.loaded = 1;
    st->attenuated.fileName = "CU.XRY:2";
    st->unattenuated.fileName = "CU.XRY:1";
    st->graphState = core::GRAPH_SPECTRA;
    std::vector<platform::ScriptEvent> none;
    platform::HeadlessPlatform headless(none, nullptr);
    toolkit::Ui ui{*screen, headless};
    // The limits come from the state alone, so points, counts, loaded flags and graphState are set
    // before this call.
    graphs::initLimits(*st);
    // Blanks the title screen's inner area, which would otherwise show around the graph.
    screen->fillRect(1, 51, 638, 463, 0);
    graphs::drawGraphWindow(*st, ui);
    screenshot(bm, *screen);
}
BENCHMARK(BM_ScreenshotGraph)->Unit(benchmark::kMillisecond);

}  // namespace
