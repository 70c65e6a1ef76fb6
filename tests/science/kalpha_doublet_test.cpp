// The K alpha doublet fit: K alpha1, K alpha2, their ratio and separation
// recovered from synthetic doublets of known truth (resolved and free, one
// peak with the tables' separation, an offset taken out), sigmas that are
// the spread the fits really have (pulls over Poisson-noisy sets), and the
// 4th-order doublet on NaCl against tools/doublet_expect.py.
#include "science/kalpha_doublet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "science/line_spectrum.h"
#include "science/reference_data.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kDeg = std::numbers::pi / 180;
constexpr double kTwoD = 564.02;

science::AnodeLines mo() {
    return science::anodeLines(42).value_or(science::AnodeLines{});
}

struct Truth {
    int order = 4;
    double lambda1 = 70.93, separation = 0.43, ratio = 0.5;
    double width = 0.05;          // degrees
    double height = 40;           // of K alpha1, 1/s
    double c0 = 2, c1 = -0.5;     // background at 30 degrees, and per degree
    double offset = 0;            // the goniometer's, degrees
    double from = 28.5, to = 32;  // the scan
    double step = 0.01;
};

double thetaOf(const Truth& t, double lambda) {
    return t.offset + std::asin(t.order * lambda / kTwoD) / kDeg;
}

struct Spectrum {
    std::vector<double> angle, rate;
};

// The doublet's rates at each step, noiseless or Poisson over dt.
Spectrum spectrum(const Truth& t, double dt = 0, std::mt19937* noise = nullptr) {
    Spectrum s;
    const double t1 = thetaOf(t, t.lambda1), t2 = thetaOf(t, t.lambda1 + t.separation);
    const int n = static_cast<int>(std::lround((t.to - t.from) / t.step));
    for (int i = 0; i <= n; ++i) {
        const double x = t.from + i * t.step;
        const auto g = [&](double c) { return std::exp(-0.5 * std::pow((x - c) / t.width, 2)); };
        double y = t.c0 + t.c1 * (x - 30) + t.height * (g(t1) + t.ratio * g(t2));
        if (noise != nullptr) y = std::poisson_distribution<int>(y * dt)(*noise) / dt;
        s.angle.push_back(x);
        s.rate.push_back(y);
    }
    return s;
}

science::DoubletFit fit(const Spectrum& s, double dt, science::LineFitMode mode,
                        science::DoubletSeparation how, science::LineAnalysis* analysis = nullptr) {
    const science::LineAnalysis a = science::analyseLines(s.angle, s.rate, dt, mo(), kTwoD, mode);
    if (analysis != nullptr) *analysis = a;
    return science::fitKAlphaDoublet(s.angle, s.rate, dt, a, mo(), how);
}

TEST(KAlphaDoublet, RecoversKnownDoublets) {
    const double tables = mo().kAlpha2 - mo().kAlpha1;
    struct Case {
        const char* what;
        Truth truth;
        science::LineFitMode mode;
        science::DoubletSeparation how;
        bool resolved, free;
    };
    Truth resolved;  // 4th order, a separation and a ratio unlike the tables'
    resolved.separation = 0.45;
    resolved.ratio = 0.6;
    Truth onePeak;  // 1st order: 0.044 degrees apart under a width of 0.06
    onePeak.order = 1;
    onePeak.from = 6.2;
    onePeak.to = 8.2;
    onePeak.width = 0.06;
    onePeak.separation = tables;
    onePeak.ratio = 0.45;
    onePeak.height = 400;
    Truth shifted = resolved;  // the offset the tabulated lines give
    shifted.offset = 0.12;
    shifted.lambda1 = mo().kAlpha1;
    shifted.separation = tables;
    const std::vector<Case> cases{
        {"resolved, free", resolved, science::LineFitMode::Wavelengths,
         science::DoubletSeparation::Auto, true, true},
        {"one peak, the tables' separation", onePeak, science::LineFitMode::Wavelengths,
         science::DoubletSeparation::Auto, false, false},
        {"resolved, held at the tables", shifted, science::LineFitMode::Offset,
         science::DoubletSeparation::Tabulated, true, false},
        {"resolved with an offset, free", shifted, science::LineFitMode::Offset,
         science::DoubletSeparation::Free, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        science::LineAnalysis a;
        const science::DoubletFit d = fit(spectrum(c.truth), 100, c.mode, c.how, &a);
        ASSERT_TRUE(d.ok) << d.problem;
        EXPECT_EQ(d.order, c.truth.order);
        EXPECT_EQ(d.resolved, c.resolved);
        EXPECT_EQ(d.separationFree, c.free);
        EXPECT_TRUE(d.timed);
        // The wavelengths are given with the analysis's offset, which the
        // single peaks' fits set a little off the truth: K alpha1 is where
        // the true angle less that offset puts it.
        const double t1 = thetaOf(c.truth, c.truth.lambda1);
        const double expected1 = kTwoD * std::sin((t1 - a.offset) * kDeg) / c.truth.order;
        EXPECT_NEAR(d.lambda1, expected1, 1e-6);
        // An offset off the truth changes the angles between the lines a
        // little (their cosines): a few 1e-6 pm.
        EXPECT_NEAR(d.separation, c.truth.separation, 1e-5);
        EXPECT_NEAR(d.lambda2, d.lambda1 + d.separation, 1e-12);
        EXPECT_NEAR(d.ratio, c.truth.ratio, 1e-6);
        EXPECT_NEAR(d.width, c.truth.width, 1e-7);
        EXPECT_NEAR(d.angle1, t1, 1e-6);
        EXPECT_LT(d.chi2, 1e-4);  // noiseless (about 100 for noise)
        EXPECT_EQ(std::isfinite(d.sigmaSeparation), c.free);
        EXPECT_GT(d.sigma1, 0);
        EXPECT_GT(d.sigmaRatio, 0);
        EXPECT_LE(d.from, d.angle1);
        EXPECT_GE(d.to, d.angle2);
    }
    // Nothing to fit: an analysis without lines.
    const science::DoubletFit none =
        science::fitKAlphaDoublet({}, {}, kNaN, science::LineAnalysis{}, mo());
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.problem, "no K alpha line");
}

// The lines of a truth as an analysis places them (the peaks where the
// truth puts them), so that the doublet fit alone meets the noise.
science::LineAnalysis placed(const Truth& t) {
    science::LineAnalysis a;
    a.ok = true;
    a.twoD = kTwoD;
    int top = 0;
    for (science::LineName l : {science::LineName::KAlpha1, science::LineName::KAlpha2}) {
        science::AssignedLine line;
        line.order = t.order;
        line.line = l;
        const bool first = l == science::LineName::KAlpha1;
        line.peak.centre = thetaOf(t, t.lambda1 + (first ? 0 : t.separation));
        line.peak.width = t.width;
        line.peak.height = t.height * (first ? 1 : t.ratio);
        line.peak.continuum = t.c0;
        line.peak.top = ++top;
        a.lines.push_back(line);
        a.peaks.push_back(line.peak);
    }
    return a;
}

// Over many Poisson-noisy doublets the sigmas are the spread of the
// estimates: the pulls have an rms near 1 (0.8..1.2 for 150 sets), and the
// estimates centre on the truth.
TEST(KAlphaDoublet, SigmasAreTheSpread) {
    Truth t;
    t.height = 20;
    const double dt = 60;
    const science::LineAnalysis a = placed(t);
    std::mt19937 noise(20250102);
    double p1 = 0, ps = 0, pr = 0, mean = 0;
    int n = 0;
    for (int k = 0; k < 150; ++k) {
        const Spectrum s = spectrum(t, dt, &noise);
        const science::DoubletFit d = science::fitKAlphaDoublet(s.angle, s.rate, dt, a, mo());
        ASSERT_TRUE(d.ok) << k << ": " << d.problem;
        ASSERT_TRUE(d.separationFree);
        // Held at 0, the offset leaves lambda1 as the true one.
        p1 += std::pow((d.lambda1 - t.lambda1) / d.sigma1, 2);
        ps += std::pow((d.separation - t.separation) / d.sigmaSeparation, 2);
        pr += std::pow((d.ratio - t.ratio) / d.sigmaRatio, 2);
        mean += d.separation - t.separation;
        ++n;
    }
    for (double p : {p1, ps, pr}) {
        EXPECT_GT(std::sqrt(p / n), 0.8);
        EXPECT_LT(std::sqrt(p / n), 1.2);
    }
    EXPECT_LT(std::fabs(mean / n), 0.002);  // pm
}

Spectrum readDat(const std::filesystem::path& file) {
    Spectrum s;
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    for (double a, r, l; in >> a >> r >> l;) {
        s.angle.push_back(a);
        s.rate.push_back(r);
    }
    return s;
}

// The 4th-order doublet on NaCl (2d 564 pm from its wavelength column, the
// offset held at 0 with one order). From tools/doublet_expect.py
// tests/data/real/mo-kalpha-4th-order.dat 564.0 [--dt 120]; the file's
// heading gives 120 s per step, a text file's reader does not know it.
TEST(KAlphaDoublet, FourthOrderOnNaClAsTheScriptFits) {
    const Spectrum s = readDat(std::filesystem::path(KV_REAL_DATA_DIR) / "mo-kalpha-4th-order.dat");
    ASSERT_EQ(s.angle.size(), 351u);
    struct Case {
        double dt;
        int points;
        double from, to, width, sWidth, l1, s1, l2, s2, ratio, sRatio, sep, sSep, chi2;
    };
    const Case cases[] = {
        // unweighted: the sigmas from the residuals' scatter
        {kNaN, 115, 29.71, 30.85, 0.05780, 0.00071, 70.87930, 0.00182, 71.31377, 0.00352, 0.53107,
         0.01202, 0.43447, 0.00361, kNaN},
        // weighted, chi2/ndf 1.420: the sigmas scaled by its root
        {120, 122, 29.67, 30.88, 0.05895, 0.00085, 70.87594, 0.00243, 71.31349, 0.00402, 0.53120,
         0.01571, 0.43754, 0.00415, 1.420},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const science::LineAnalysis a = science::analyseLines(s.angle, s.rate, c.dt, mo(), 564.0,
                                                              science::LineFitMode::Wavelengths);
        ASSERT_TRUE(a.ok);
        const science::DoubletFit d = science::fitKAlphaDoublet(s.angle, s.rate, c.dt, a, mo());
        ASSERT_TRUE(d.ok) << d.problem;
        EXPECT_EQ(d.order, 4);
        EXPECT_TRUE(d.resolved && d.separationFree);
        EXPECT_EQ(d.points, c.points);
        EXPECT_NEAR(d.from, c.from, 1e-6);
        EXPECT_NEAR(d.to, c.to, 1e-6);
        EXPECT_NEAR(d.width, c.width, 2e-5);
        EXPECT_NEAR(d.sigmaWidth, c.sWidth, 2e-5);
        EXPECT_NEAR(d.lambda1, c.l1, 2e-5);
        EXPECT_NEAR(d.sigma1, c.s1, 2e-5);
        EXPECT_NEAR(d.lambda2, c.l2, 2e-5);
        EXPECT_NEAR(d.sigma2, c.s2, 2e-5);
        EXPECT_NEAR(d.ratio, c.ratio, 2e-5);
        EXPECT_NEAR(d.sigmaRatio, c.sRatio, 2e-5);
        EXPECT_NEAR(d.separation, c.sep, 2e-5);
        EXPECT_NEAR(d.sigmaSeparation, c.sSep, 2e-5);
        if (std::isfinite(c.chi2)) {
            EXPECT_NEAR(d.chi2 / d.ndf, c.chi2, 1e-3);
            EXPECT_NEAR(d.errorScale, std::sqrt(c.chi2), 1e-3);
        } else {
            EXPECT_EQ(d.errorScale, 1);
        }
        // What a careful analysis of this file gives: 0.440 +- 0.01 pm
        // apart (the tables: 0.429), K alpha2 / K alpha1 = 0.54 +- 0.05.
        EXPECT_NEAR(d.separation, 0.440, 0.01);
        EXPECT_NEAR(d.ratio, 0.54, 0.05);
    }
}

}  // namespace
