// The computations of the Calcular menu on two spectra of 609 points each
// (the most a spectrum file gives), without drawing; and a whole headless
// session from start-up to a saved derivative.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves.h"
#include "analysis/run_errors.h"
#include "app/app.h"
#include "core/menus.h"
#include "core/state.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "science/numerics.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace {

constexpr int kPoints = core::maxSpectrumPoints;  // 609

// A spectrum of 609 points from 30 pm in 1 pm steps: a continuum, a K-alpha
// and a K-beta line; through the absorber each rate is multiplied by the
// transmission of a foil with a K edge at 69 pm.
struct Spectra {
    std::vector<float> angle, lambda, unatt, att;
    Spectra() {
        for (int i = 0; i < kPoints; ++i) {
            const double l = 30 + i;
            const double R = 20 + 100 * std::exp(-std::pow((l - 120) / 60, 2)) +
                             900 * std::exp(-std::pow((l - 71) / 2, 2)) +
                             240 * std::exp(-std::pow((l - 63) / 2, 2));
            const double mu = (l < 69 ? 600 : 100) * std::pow(l / 71, 2.7);
            lambda.push_back(static_cast<float>(l));
            angle.push_back(static_cast<float>(std::asin(l / 1000) * 180 / M_PI));
            unatt.push_back(static_cast<float>(std::round(R * 10) / 10));
            att.push_back(static_cast<float>(std::round(R * std::exp(-mu * 0.005) * 10) / 10));
        }
    }
    std::string file(const std::vector<float>& rate) const {
        std::string f = "bench spectrum\r\nangle rate lambda\r\n";
        for (int i = 0; i < kPoints; ++i) {
            f += std::to_string(angle[i]) + " " + std::to_string(rate[i]) + " " +
                 std::to_string(lambda[i]) + "\r\n";
        }
        return f;
    }
};

// The state after reading both spectra, with a screen and a platform that
// are never asked for anything (no error is raised on these data).
struct Prepared {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    platform::HeadlessPlatform platform{{}, nullptr};
    toolkit::Ui ui{*screen, platform};
    Prepared() {
        const Spectra s;
        core::Spectrum &u = st->unattenuated, &a = st->attenuated;
        for (int i = 1; i <= kPoints; ++i) {
            u.lambda[i] = a.lambda[i] = s.lambda[i - 1];
            u.angle[i] = a.angle[i] = s.angle[i - 1];
            u.rate[i] = s.unatt[i - 1];
            a.rate[i] = s.att[i - 1];
        }
        st->unattenuated.count = st->attenuated.count = kPoints;
        st->unattenuated.loaded = st->attenuated.loaded = 1;
        analysis::RunErrors errors(*st, ui);
        analysis::transmissionCurve(*st, errors);
        analysis::attenuationCoefficients(*st, errors);
        analysis::lnLnValues(*st, errors);
    }
};

void BM_TransmissionCurve(benchmark::State& bm) {
    Prepared p;
    for (auto _ : bm) {
        analysis::RunErrors errors(*p.st, p.ui);
        benchmark::DoNotOptimize(analysis::transmissionCurve(*p.st, errors));
    }
    bm.counters["points"] = p.st->curves.transmission.count;
}
BENCHMARK(BM_TransmissionCurve)->Unit(benchmark::kMicrosecond);

// The same with a counting time: every point's sigma as well.
void BM_TransmissionCurveWithSigmas(benchmark::State& bm) {
    Prepared p;
    p.st->params.countingTime = 10;
    for (auto _ : bm) {
        analysis::RunErrors errors(*p.st, p.ui);
        benchmark::DoNotOptimize(analysis::transmissionCurve(*p.st, errors));
    }
    bm.counters["points"] = p.st->curves.transmission.count;
}
BENCHMARK(BM_TransmissionCurveWithSigmas)->Unit(benchmark::kMicrosecond);

void BM_AttenuationCoefficient(benchmark::State& bm) {
    Prepared p;
    for (auto _ : bm) {
        analysis::RunErrors errors(*p.st, p.ui);
        analysis::attenuationCoefficients(*p.st, errors);
        analysis::lnLnValues(*p.st, errors);
        benchmark::DoNotOptimize(p.st->curves.lambdaLaw.y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AttenuationCoefficient)->Unit(benchmark::kMicrosecond);

void BM_LambdaLawFit(benchmark::State& bm) {
    Prepared p;
    const core::Curve& law = p.st->curves.lambdaLaw;
    for (auto _ : bm) {
        benchmark::DoNotOptimize(science::leastSquaresLine(law.x, law.y, 1, law.count));
    }
}
BENCHMARK(BM_LambdaLawFit)->Unit(benchmark::kMicrosecond);

void BM_Derivative(benchmark::State& bm) {
    Prepared p;
    for (auto _ : bm) {
        analysis::RunErrors errors(*p.st, p.ui);
        analysis::derivativeOf(*p.st, 1, errors);
        benchmark::DoNotOptimize(p.st->curves.derivative.y.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Derivative)->Unit(benchmark::kMicrosecond);

void BM_PeakIntegral(benchmark::State& bm) {
    Prepared p;
    const core::Spectrum& u = p.st->unattenuated;
    for (auto _ : bm) {
        benchmark::DoNotOptimize(science::peakIntegral(u.lambda, u.rate, 1, kPoints, 1.00068f));
    }
}
BENCHMARK(BM_PeakIntegral)->Unit(benchmark::kMicrosecond);

// Start-up, reading both spectra through the Leer dialog, the derivative of
// the unattenuated one and Grabar, headless, in a folder of its own.
void BM_SessionToSavedDerivative(benchmark::State& bm) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kelvano-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const Spectra s;
    std::ofstream(dir / "SIN.DAT", std::ios::binary) << s.file(s.unatt);
    std::ofstream(dir / "CON.DAT", std::ios::binary) << s.file(s.att);
    std::vector<platform::ScriptEvent> events;
    platform::ScriptError err;
    if (!platform::parseKeyScript("FLaCON.DAT{enter}nSIN.DAT{enter}CD1FGDERIV.DAT{enter}", events,
                                  err)) {
        bm.SkipWithError("bad script");
        return;
    }
    app::StartupOptions options;
    options.dataDir = app::programDataDir();
    options.icaPath = dir / "ica.bin";
    for (auto _ : bm) {
        auto st = std::make_unique<core::ProgramState>();
        auto screen = std::make_unique<vga::Screen>();
        platform::HeadlessPlatform platform(events, nullptr);
        toolkit::Ui ui{*screen, platform};
        st->drive = platform::DriveC(dir);
        try {
            app::runProgram(*st, ui, options);
        } catch (const platform::ProgramEnd&) {
        }
        if (st->derivativeDone != 1) bm.SkipWithError("no derivative");
    }
    if (std::filesystem::file_size(dir / "DERIV.DAT") == 0) bm.SkipWithError("nothing saved");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_SessionToSavedDerivative)->Unit(benchmark::kMillisecond);

}  // namespace
