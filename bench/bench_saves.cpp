// Saves into a crowded folder against saves into an empty one: Grabar under
// a name that exists and under a new one, and --convert of a measurement
// file of 100 series. Each runs with 0 and with 5,000 other files beside.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/convert.h"
#include "platform/drive_c.h"
#include "platform/file_save.h"

namespace {

namespace fs = std::filesystem;

// A folder of its own, with `others` files of other names in it.
struct CrowdedFolder {
    fs::path path;
    explicit CrowdedFolder(long others, const char* what) {
        path = fs::temp_directory_path() /
               ("kv-bench-" + std::string(what) + "-" + std::to_string(::getpid()));
        fs::remove_all(path);
        fs::create_directories(path / "RES");
        for (long i = 0; i < others; ++i)
            std::ofstream(path / "RES" / ("M" + std::to_string(i) + ".DAT")) << "x\r\n";
        // On the disk before the saves are timed: their fsyncs should not
        // wait for the files just made.
        ::sync();
    }
    ~CrowdedFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

int save(const platform::DriveC& drive, const std::string& dosName, const std::string& bytes) {
    platform::DosFileSave file(drive);
    if (int rc = file.open(dosName)) return rc;
    if (int rc = file.write(bytes)) return rc;
    return file.commit();
}

const std::string kResults(40 * 30, '7');  // a results file of some 40 lines

// Grabar over a results file that is there.
void BM_GrabarExistingName(benchmark::State& bm) {
    CrowdedFolder dir(bm.range(0), "grabar");
    const platform::DriveC drive(dir.path);
    if (save(drive, "c:\\RES\\SALIDA.TXT", kResults) != 0) bm.SkipWithError("the save failed");
    for (auto _ : bm) {
        if (save(drive, "c:\\res\\salida.txt", kResults) != 0) bm.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_GrabarExistingName)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Grabar under a name that is not there yet (removed again, untimed).
void BM_GrabarNewName(benchmark::State& bm) {
    CrowdedFolder dir(bm.range(0), "grabarnew");
    const platform::DriveC drive(dir.path);
    for (auto _ : bm) {
        if (save(drive, "c:\\res\\nuevo.txt", kResults) != 0) bm.SkipWithError("the save failed");
        bm.PauseTiming();
        fs::remove(dir.path / "RES" / "nuevo.txt");
        bm.ResumeTiming();
    }
}
BENCHMARK(BM_GrabarNewName)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The host's own part: the same save under its host name, the folder
// cleared of stale temporary files at the first save only; `pause` between
// the saves, untimed.
void saveWholeFiles(benchmark::State& bm, const char* what, useconds_t pause) {
    CrowdedFolder dir(bm.range(0), what);
    platform::SweptFolders swept;
    const fs::path target = dir.path / "RES" / "SALIDA.TXT";
    for (auto _ : bm) {
        if (platform::writeWholeFile(target, kResults, platform::WholeFileWrite::Mode::Replace,
                                     platform::HostFileCalls::real(), &swept) != 0)
            bm.SkipWithError("the save failed");
        if (pause != 0) {
            bm.PauseTiming();
            ::usleep(pause);
            bm.ResumeTiming();
        }
    }
}

void BM_SaveWholeFile(benchmark::State& bm) {
    saveWholeFiles(bm, "whole", 0);
}
BENCHMARK(BM_SaveWholeFile)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same saves at the pace of a user, one every 20 ms. Back to back, as
// above, thousands of saves a second each free an inode, and on ext4
// without a journal the allocator then steps over every inode freed in the
// last minute before it takes one: the crowded folder's figure above grows
// with the run, not with the folder (the system's work, not the program's,
// which makes the same calls in both folders).
void BM_SaveWholeFilePaced(benchmark::State& bm) {
    saveWholeFiles(bm, "paced", 20000);
}
BENCHMARK(BM_SaveWholeFilePaced)
    ->Arg(0)
    ->Arg(5000)
    ->Iterations(100)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

// A measurement file of 100 series: the two series of a real scan (with
// and without a Cu foil) repeated 50 times.
std::string hundredSeries() {
    std::ifstream in(fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= bytes.size();) {
        std::size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    if (lines.size() < 20) return "";
    int series = 0, points = 0;
    std::istringstream(lines[17]) >> series >> points;
    const int times = 50;
    std::string out;
    for (int i = 0; i < 17; ++i) out += lines[i] + "\r\n";
    out += std::to_string(series * times) + " " + std::to_string(points) + "\r\n";
    for (int r = 0; r < points; ++r) {
        const std::string& row = lines[18 + r];  // every field ends in a TAB
        for (int t = 0; t < times; ++t) out += row;
        out += "\r\n";
    }
    for (int t = 0; t < times; ++t)
        for (int s = 0; s < series; ++s) out += lines[18 + points + s] + "\r\n";
    for (std::size_t i = 18 + points + series; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size()) out += "\r\n";
    }
    return out;
}

void BM_ConvertHundredSeries(benchmark::State& bm) {
    CrowdedFolder dir(bm.range(0), "convert");
    const fs::path input = dir.path / "CIEN.XRY";
    std::ofstream(input, std::ios::binary) << hundredSeries();
    const std::string out = (dir.path / "RES").string();
    for (auto _ : bm) {
        std::ostringstream said, errors;
        if (app::convertMeasurementFile(input.string(), out, said, errors) != 0)
            bm.SkipWithError(errors.str().c_str());
    }
    if (!fs::exists(dir.path / "RES" / "CIEN-100.DAT")) bm.SkipWithError("no 100th series");
}
BENCHMARK(BM_ConvertHundredSeries)->Arg(0)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
