// Beer-Lambert's section of the report: ln(N/I) against the thickness with
// a mark and a bar for each rate, the fitted line, its residuals and the
// fit with mu's sigma. The absorber wheel's file as in the window (Al 0 to
// 3 mm, 0.05 mm per degree): mu 15.7631 +- 0.3810 /cm, chi2/ndf 13.391
// (tools/tables_expect.py, beer-lambert-xry), so the slope's sigma in the
// fit is scaled by sqrt(13.391).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "core/state.h"
#include "files/report_html.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class BeerLambertReport : public kvtest::TempDirTest {
  protected:
    BeerLambertReport() : kvtest::TempDirTest("beerlambert-report") {}
};

TEST_F(BeerLambertReport, SectionHasTheLineOverTheRatesAndTheFit) {
    const fs::path wheel =
        fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-al-thickness-21kv-zr-filter-7pt.xry";
    if (!fs::exists(wheel)) GTEST_SKIP() << "no " << wheel;
    fs::copy_file(wheel, dir / "WHEEL.XRY");
    const auto run = kvtest::runScript(dir, "C-WHEEL.XRY{enter}{enter} FI{enter}");
    const auto& report = run->st->report;
    ASSERT_EQ(report.size(), 1u);
    const core::ReportSection& s = report.front();
    EXPECT_EQ(s.title, "Beer-Lambert");
    ASSERT_EQ(s.figures.size(), 1u);
    const core::ReportFigure& f = s.figures.front();
    ASSERT_EQ(f.series.size(), 2u);
    const core::ReportSeries& points = f.series[0];
    // Seven positions, 0 to 60 degrees: 0 to 3 mm; ln of the first rate
    // with the sigma of its counts (20 s per point).
    ASSERT_EQ(points.points.size(), 7u);
    EXPECT_DOUBLE_EQ(points.points.back().x, 3.0);
    EXPECT_NEAR(points.points.front().y, std::log(741.25), 1e-9);
    EXPECT_NEAR(points.points.front().sigma, 1 / std::sqrt(741.25 * 20), 1e-9);
    EXPECT_EQ(f.residuals.size(), 7u);
    // The line: slope -mu per mm over 3 mm.
    const core::ReportSeries& line = f.series[1];
    ASSERT_EQ(line.points.size(), 2u);
    EXPECT_NEAR((line.points[0].y - line.points[1].y) / 3.0, 1.57631, 1e-5);
    ASSERT_EQ(s.fits.size(), 1u);
    ASSERT_EQ(s.fits[0].parameters.size(), 2u);
    EXPECT_NEAR(-s.fits[0].parameters[1].value, 15.7631, 1e-4);
    EXPECT_NEAR(s.fits[0].parameters[1].sigma, 0.3810, 1e-4);
    EXPECT_NEAR(s.fits[0].chi2 / s.fits[0].ndf, 13.391, 1e-3);
    const std::string html = kvtest::readFile(dir / files::kReportName);
    EXPECT_EQ(occurrences(html, "class=\"pt\""), 7u);
    EXPECT_EQ(occurrences(html, "class=\"eb\""), 7u);
    EXPECT_EQ(occurrences(html, "class=\"rpt\""), 7u);
}

}  // namespace
