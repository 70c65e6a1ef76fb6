// The text of a number: singleToText over values of every kind the
// results files and the axes show.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/numtext.h"

namespace {

void BM_SingleToText(benchmark::State& bm) {
    std::mt19937 rng(5);
    std::vector<float> values(4096);
    for (float& v : values) {
        do {  // any finite single
            const auto bits = static_cast<std::uint32_t>(rng());
            std::memcpy(&v, &bits, sizeof v);
        } while (!std::isfinite(v));
    }
    std::size_t i = 0;
    for (auto _ : bm) {
        benchmark::DoNotOptimize(core::singleToText(values[i++ % values.size()]));
    }
}
BENCHMARK(BM_SingleToText);

}  // namespace
