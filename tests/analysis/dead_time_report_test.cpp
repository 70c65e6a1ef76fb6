// Tiempo muerto's section of the report on the 30 kV Cu-filter measurement
// file: the rates through the foil against those it would pass without dead
// time, with the fitted curve and the line m = n, and the fit. Expected:
// tools/dead_time_expect.py CU30.XRY:2 CU30.XRY:1 Cu 10 8.34 gives tau =
// 121.1494 us on 17 points with chi2/ndf 4.1950 (sigma scaled by its root).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

class DeadTimeReport : public kvtest::TempDirTest {
  protected:
    DeadTimeReport() : kvtest::TempDirTest("deadtime-report") {}
};

TEST_F(DeadTimeReport, SectionHasTheRatesTheCurveAndTheFit) {
    const fs::path xry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(xry)) GTEST_SKIP() << "no " << xry;
    for (const auto& e : fs::directory_iterator(kvtest::demoDir()))
        fs::copy_file(e.path(), dir / e.path().filename());
    fs::copy_file(xry, dir / "CU30.XRY");
    const auto run = kvtest::runScript(dir, "PrCu{enter}E" + kvtest::typed("8.34") +
                                                "SF{enter}aCU30.XRY{enter}2nCU30.XRY{enter}{enter}"
                                                "CCCTN");
    const auto& report = run->st->report;
    ASSERT_FALSE(report.empty());
    const core::ReportSection& s = report.back();
    EXPECT_EQ(s.title, "Tiempo muerto");
    const core::ReportFigure* f = nullptr;
    for (const core::ReportFigure& g : s.figures)
        if (g.title == "Tiempo muerto") f = &g;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->series.size(), 3u);
    EXPECT_EQ(f->series[0].points.size(), 17u);
    EXPECT_EQ(f->residuals.size(), 17u);
    // The curve is m = n / (1 + tau n), below the line m = n.
    const double tau = 121.1494e-6;
    for (const core::ReportPoint& p : f->series[1].points)
        EXPECT_NEAR(p.y, p.x / (1 + tau * p.x), 1e-4 * p.x);
    const core::ReportPoint& top = f->series[2].points.back();
    EXPECT_DOUBLE_EQ(top.y, top.x);
    ASSERT_FALSE(s.fits.empty());
    const core::ReportFit& fit = s.fits.back();
    ASSERT_GE(fit.parameters.size(), 2u);
    EXPECT_NEAR(fit.parameters[0].value, 121.1494, 0.01);
    EXPECT_EQ(fit.points, 17);
    EXPECT_NEAR(fit.chi2 / fit.ndf, 4.1950, 1e-3);
    EXPECT_NEAR(fit.scale, std::sqrt(4.1950), 1e-3);
}

}  // namespace
