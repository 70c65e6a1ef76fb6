// The command-line Duane-Hunt and line tables, file reading included: the
// 9-series measurement file, and a spectrum text file of 609 points with
// the Mo lines in four orders.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/experiments.h"

namespace {

namespace fs = std::filesystem;

void BM_DuaneHuntNineSeries(benchmark::State& state) {
    const fs::path file =
        fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry";
    if (!fs::exists(file)) {
        state.SkipWithError("no 9-series file");
        return;
    }
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(app::printDuaneHunt({file.string()}, {}, out, err));
    }
}
BENCHMARK(BM_DuaneHuntNineSeries)->Unit(benchmark::kMillisecond);

// 2.0 to 32.4 degrees in 0.05 steps on NaCl, 35 kV: a falling continuum,
// K alpha and K beta in orders 1 to 4, a little deterministic scatter.
std::string lineSpectrumText() {
    std::string s = "angle rate lambda\r\n";
    constexpr double kDeg = 3.14159265358979 / 180;
    for (int i = 0; i < 609; ++i) {
        const double a = 2 + 0.05 * i;
        double r = 20 + 900 * std::exp(-(a - 4) * (a - 4) / 8) + (i % 5) * 0.7;
        for (int n = 1; n <= 4; ++n) {
            for (auto [l, h] : {std::pair{71.08, 3000.0}, std::pair{63.23, 800.0}}) {
                const double c = std::asin(n * l / 564.02) / kDeg - 0.1;
                r += h / (n * n) * std::exp(-(a - c) * (a - c) / (2 * 0.1 * 0.1));
            }
        }
        char line[96];
        std::snprintf(line, sizeof line, "%.2f %.1f %.2f\r\n", a, r, 564.02 * std::sin(a * kDeg));
        s += line;
    }
    return s;
}

void BM_Lines609Points(benchmark::State& state) {
    const fs::path file =
        fs::temp_directory_path() / ("kv-bench-lines-" + std::to_string(::getpid()) + ".dat");
    std::ofstream(file, std::ios::binary) << lineSpectrumText();
    for (auto _ : state) {
        std::ostringstream out, err;
        benchmark::DoNotOptimize(app::printLines(file.string(), 0, false, {}, out, err));
    }
    std::ostringstream out, err;
    if (app::printLines(file.string(), 0, false, {}, out, err) != 0)
        state.SkipWithError("no lines");
    const std::string table = out.str();
    state.counters["rows"] = static_cast<double>(std::count(table.begin(), table.end(), '\n'));
    fs::remove(file);
}
BENCHMARK(BM_Lines609Points)->Unit(benchmark::kMillisecond);

}  // namespace
