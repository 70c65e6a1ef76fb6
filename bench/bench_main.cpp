// The benchmark program's entry point; each bench_*.cpp registers its own
// benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
