// The fits with uncertainties on 609 points (the most a spectrum gives): the
// weighted lambda-cube fit, the edge fit and the Gaussian peak fit, on
// synthetic data with noise from a fixed seed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/state.h"
#include "science/fits.h"

namespace {

constexpr int kPoints = core::maxSpectrumPoints;  // 609

struct Data {
    std::vector<float> x, y;
    std::vector<double> sigma;
};

// ln mu = 2.8 ln lambda - 4.5 over 40 to 100 pm, sigma of ln mu 0.02.
Data lambdaLaw() {
    Data d;
    std::mt19937 gen(1);
    std::normal_distribution<double> noise;
    for (int i = 0; i < kPoints; ++i) {
        const double l = 40 + 0.1 * i;
        d.x.push_back(static_cast<float>(std::log(l)));
        d.y.push_back(static_cast<float>(2.8 * std::log(l) - 4.5 + 0.02 * noise(gen)));
        d.sigma.push_back(0.02);
    }
    return d;
}

// A blurred edge at 68.9 pm over 40 to 100 pm, sigma T 0.005.
Data edge() {
    Data d;
    std::mt19937 gen(2);
    std::normal_distribution<double> noise;
    for (int i = 0; i < kPoints; ++i) {
        const double l = 40 + 0.1 * i;
        const double t = science::edgeModel(l, 68.9, 1.1, 0.12, -0.004, 0.58, -0.008);
        d.x.push_back(static_cast<float>(l));
        d.y.push_back(static_cast<float>(t + 0.005 * noise(gen)));
        d.sigma.push_back(0.005);
    }
    return d;
}

// A Gaussian of height 1500 at 71.1 pm on a sloping background, counting
// sigma of 10 s per point.
Data peak() {
    Data d;
    std::mt19937 gen(3);
    std::normal_distribution<double> noise;
    for (int i = 0; i < kPoints; ++i) {
        const double l = 40 + 0.1 * i;
        const double r = 1500 * std::exp(-0.5 * std::pow((l - 71.1) / 0.9, 2)) + 120 - (l - 71);
        const double s = std::sqrt(r / 10);
        d.x.push_back(static_cast<float>(l));
        d.y.push_back(static_cast<float>(r + s * noise(gen)));
        d.sigma.push_back(s);
    }
    return d;
}

void BM_WeightedLambdaLawFit(benchmark::State& bm) {
    const Data d = lambdaLaw();
    for (auto _ : bm) benchmark::DoNotOptimize(science::fitLambdaLaw(d.x, d.y, d.sigma));
}
BENCHMARK(BM_WeightedLambdaLawFit)->Unit(benchmark::kMicrosecond);

void BM_EdgeFit(benchmark::State& bm) {
    const Data d = edge();
    science::EdgeFitResult f;
    for (auto _ : bm) {
        f = science::fitEdge(d.x, d.y, d.sigma);
        benchmark::DoNotOptimize(f);
    }
    bm.counters["iterations"] = f.iterations;
    bm.counters["converged"] = f.status == science::FitStatus::Ok;
}
BENCHMARK(BM_EdgeFit)->Unit(benchmark::kMicrosecond);

void BM_GaussianPeakFit(benchmark::State& bm) {
    const Data d = peak();
    science::PeakFitResult f;
    for (auto _ : bm) {
        f = science::fitGaussianPeak(d.x, d.y, d.sigma);
        benchmark::DoNotOptimize(f);
    }
    bm.counters["iterations"] = f.iterations;
    bm.counters["converged"] = f.status == science::FitStatus::Ok;
}
BENCHMARK(BM_GaussianPeakFit)->Unit(benchmark::kMicrosecond);

}  // namespace
