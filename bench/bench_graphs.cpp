// The graph window with two spectra of 609 points each, one step of the
// read-out cross (erase, draw, read-out), one move of an edge of the zoom
// rectangle and one move of an end of the stretch a Calcular command
// selects. The interactive loops are fed a long run of keys that move back
// and forth; the time per key is reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/region.h"
#include "core/state.h"
#include "graphs/cursor.h"
#include "graphs/graph_window.h"
#include "platform/platform.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace {

// Keys from a fixed list, again and again; "" after the last one.
class KeyFeed : public platform::Platform {
  public:
    std::string keys[2];
    long remaining = 0;
    std::string last;
    std::string pollKey() override {
        if (remaining <= 0) return last;
        return keys[--remaining % 2];
    }
    void bell() override {}
    double clockSeconds() override { return 0; }
    void present(const vga::Screen&) override {}
    void idle() override {}
};

// The keys of a list, one after another, `remaining` of them; then `last`.
class KeyList : public platform::Platform {
  public:
    std::vector<std::string> keys;
    long remaining = 0, next = 0;
    std::string last;
    std::string pollKey() override {
        if (remaining <= 0) return last;
        --remaining;
        return keys[static_cast<std::size_t>(next++ % static_cast<long>(keys.size()))];
    }
    void bell() override {}
    double clockSeconds() override { return 0; }
    void present(const vga::Screen&) override {}
    void idle() override {}
};

// Both spectra of 609 points: a background and two lines over 30..330 pm.
struct Prepared {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    KeyFeed keys;
    toolkit::Ui ui{*screen, keys};
    Prepared() {
        screen->enterGraphicsMode();
        core::ProgramState& s = *st;
        s.config.markerSize = 1;
        s.attenuated.loaded = s.unattenuated.loaded = 1;
        s.attenuated.fileName = "MO_ZR.DAT";
        s.unattenuated.fileName = "MO_SIN.DAT";
        s.attenuated.count = s.unattenuated.count = core::maxSpectrumPoints;
        for (int i = 1; i <= core::maxSpectrumPoints; ++i) {
            const double l = 30 + 0.5 * (i - 1);
            const double lines = 900 * std::exp(-std::pow((l - 71) / 1.5, 2)) +
                                 250 * std::exp(-std::pow((l - 63) / 1.5, 2));
            const double r = 80 * std::exp(-(l - 60) * (l - 60) / 2000) + lines;
            s.unattenuated.lambda[i] = s.attenuated.lambda[i] = static_cast<float>(l);
            s.unattenuated.angle[i] = s.attenuated.angle[i] = static_cast<float>(3 + 0.1 * i);
            s.unattenuated.rate[i] = static_cast<float>(r);
            s.attenuated.rate[i] = static_cast<float>(r * (l < 68.9 ? 0.5 : 0.2));
        }
        s.graphState = core::GRAPH_SPECTRA;
        graphs::initLimits(s);
        graphs::drawGraphWindow(s, ui);
    }
};

void BM_GraphWindowTwoSpectra(benchmark::State& bm) {
    Prepared p;
    for (auto _ : bm) {
        graphs::drawGraphWindow(*p.st, p.ui);
        benchmark::DoNotOptimize(p.screen->packed());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphWindowTwoSpectra)->Unit(benchmark::kMillisecond);

// Both spectra of 609 points with counting noise, as measured: the shape of
// a real spectrum (the 35 kV Mo/NaCl scan, 231 points over 2..25 degrees)
// interpolated onto 609 angles, counted for 5 s a point with Poisson noise
// of a fixed seed; the attenuated one through a foil with an edge at 68.9 pm.
bool noisySpectra(core::ProgramState& s) {
    std::ifstream in(std::string(KV_REAL_DATA_DIR) + "/mo-nacl-35kv.dat");
    std::vector<double> angle, rate;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        double a = 0, r = 0;
        if (fields >> a >> r) angle.push_back(a), rate.push_back(r);
    }
    if (angle.size() < 2) return false;
    std::mt19937 rng(609);
    auto counted = [&rng](double mean) {
        return static_cast<float>(std::poisson_distribution<int>(std::max(mean, 0.0))(rng) / 5.0);
    };
    const int n = core::maxSpectrumPoints;
    for (int i = 1; i <= n; ++i) {
        const double a = angle.front() + (angle.back() - angle.front()) * (i - 1) / (n - 1);
        std::size_t k = 1;
        while (k + 1 < angle.size() && angle[k] < a) ++k;
        const double t = (a - angle[k - 1]) / (angle[k] - angle[k - 1]);
        const double r = rate[k - 1] + t * (rate[k] - rate[k - 1]);
        const double l = 564.0 * std::sin(a * std::numbers::pi / 180);
        const double foil = std::exp(-(l < 68.9 ? 7.0 : 1.5) * std::pow(l / 70, 3));
        s.unattenuated.angle[i] = s.attenuated.angle[i] = static_cast<float>(a);
        s.unattenuated.lambda[i] = s.attenuated.lambda[i] = static_cast<float>(l);
        s.unattenuated.rate[i] = counted(5 * r);
        s.attenuated.rate[i] = counted(5 * r * foil);
    }
    return true;
}

void BM_GraphWindowNoisySpectra(benchmark::State& bm) {
    Prepared p;
    if (!noisySpectra(*p.st)) {
        bm.SkipWithError("no real spectrum mo-nacl-35kv.dat in " KV_REAL_DATA_DIR);
        return;
    }
    graphs::initLimits(*p.st);
    for (auto _ : bm) {
        graphs::drawGraphWindow(*p.st, p.ui);
        benchmark::DoNotOptimize(p.screen->packed());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GraphWindowNoisySpectra)->Unit(benchmark::kMillisecond);

// Runs an interactive loop over `steps` keys that alternate between two
// moves, then Esc; reports the time per key.
template <class Loop>
void keyLoop(benchmark::State& bm, int a, int b, Loop&& loop) {
    Prepared p;
    constexpr long kSteps = 2000;
    p.keys.keys[0] = platform::extendedKey(a);
    p.keys.keys[1] = platform::extendedKey(b);
    p.keys.last = platform::ordinaryKey(platform::key::kEsc);
    for (auto _ : bm) {
        p.keys.remaining = kSteps;
        core::WindowLimits limits = p.st->limits;
        std::int16_t error = 0;
        loop(p.ui, limits, p.st->plotFrame, 8, error);
        benchmark::DoNotOptimize(p.screen->packed());
        benchmark::ClobberMemory();
    }
    bm.counters["per_key"] = benchmark::Counter(
        static_cast<double>(kSteps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CursorStep(benchmark::State& bm) {
    keyLoop(bm, platform::key::kRight, platform::key::kLeft, graphs::graphCursor);
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMillisecond);

void BM_RectangleEdgeMove(benchmark::State& bm) {
    keyLoop(bm, platform::key::kRight, platform::key::kLeft, graphs::adjustLimits);
}
BENCHMARK(BM_RectangleEdgeMove)->Unit(benchmark::kMillisecond);

// The stretch of Intens. picos on the unattenuated spectrum alone (609
// points, drawn in colour 0): the first end walks 300 points right and back,
// the last end 300 points left and back, a point a key; then Esc. The time
// per key is about that of a key in the middle of a long selection.
void BM_RegionEndMove(benchmark::State& bm) {
    Prepared p;
    p.st->attenuated.loaded = 0;
    graphs::initLimits(*p.st);
    graphs::drawGraphWindow(*p.st, p.ui);
    analysis::PointList work;
    const core::Spectrum& u = p.st->unattenuated;
    analysis::buildWorkList(*p.st, u.lambda, u.rate, u.count, work);
    KeyList feed;
    for (auto [code, times] :
         {std::pair{platform::key::kRight, 300}, std::pair{platform::key::kCtrlLeft, 300},
          std::pair{platform::key::kLeft, 300}, std::pair{platform::key::kCtrlRight, 300}})
        feed.keys.insert(feed.keys.end(), times, platform::extendedKey(code));
    feed.last = platform::ordinaryKey(platform::key::kEsc);
    toolkit::Ui ui{*p.screen, feed};
    const long steps = static_cast<long>(feed.keys.size());
    const vga::SavedRect window = p.screen->saveRect(0, 0, vga::kWidth - 1, vga::kHeight - 1);
    for (auto _ : bm) {
        p.screen->putRect(window);
        feed.remaining = steps;
        feed.next = 0;
        std::string key;
        int a = 0, b = 0;
        analysis::selectRegion(ui, *p.st, work, 0, key, a, b);
        benchmark::DoNotOptimize(p.screen->packed());
        benchmark::ClobberMemory();
    }
    bm.counters["per_key"] = benchmark::Counter(
        static_cast<double>(steps),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RegionEndMove)->Unit(benchmark::kMillisecond);

}  // namespace
