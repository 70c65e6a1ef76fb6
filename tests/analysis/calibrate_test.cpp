// Calibrar's counting time: a spectrum whose file gives none (a text file)
// takes Parámetros' Tiempo de medida, as every other sigma of the program
// does, and is weighted by it like a measurement file's own.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "analysis/commands.h"
#include "core/state.h"
#include "science/reference_data.h"

namespace {

// Mo K alpha and K beta in orders 1 to 3 on NaCl, offset 0.3 degrees, on a
// straight continuum, every other point 3 % high: a scatter the counting
// sigmas of 5 s do not give.
void lineSpectrum(core::Spectrum& s) {
    const science::AnodeLines mo = science::anodeLines(42).value_or(science::AnodeLines{});
    constexpr double kDeg = std::numbers::pi / 180, twoD = 564.02;
    for (int i = 1; i <= 201; ++i) {
        const double a = 4 + 0.1 * (i - 1);
        double r = 400 - 18 * (a - 4);
        for (int n = 1; n <= 3; ++n) {
            for (const double lambda : {mo.kAlpha, mo.kBeta1}) {
                const double z = (a - 0.3 - std::asin(n * lambda / twoD) / kDeg) / 0.1;
                r += (lambda == mo.kAlpha ? 2500 : 500) / (n * n) * std::exp(-z * z / 2);
            }
        }
        const auto k = static_cast<std::size_t>(i);
        s.angle[k] = static_cast<float>(a);
        s.rate[k] = static_cast<float>(r * (i % 2 ? 1.03 : 1));
        s.lambda[k] = static_cast<float>(twoD * std::sin(a * kDeg));
    }
    s.count = 201;
    s.loaded = 1;
}

TEST(Calibrar, ATextFileTakesTheCountingTimeOfTheParameters) {
    core::ProgramState file, text, unknown;
    for (core::ProgramState* st : {&file, &text, &unknown}) lineSpectrum(st->unattenuated);
    file.unattenuated.countingTime = 5;
    text.params.countingTime = 5;
    const analysis::CalibrationResult a = analysis::calibrate(file), b = analysis::calibrate(text),
                                      c = analysis::calibrate(unknown);
    ASSERT_EQ(a.lines.lines.size(), 6u);
    ASSERT_EQ(b.lines.lines.size(), a.lines.lines.size());
    EXPECT_NEAR(a.offset.delta, 0.3, 0.01);
    EXPECT_EQ(b.offset.delta, a.offset.delta);
    EXPECT_EQ(b.offset.sigma, a.offset.sigma);
    EXPECT_EQ(b.zeroError.sigma, a.zeroError.sigma);
    // Without any counting time the sigmas come from the scatter instead.
    ASSERT_TRUE(std::isfinite(c.offset.sigma));
    EXPECT_NE(c.offset.sigma, a.offset.sigma);
}

}  // namespace
