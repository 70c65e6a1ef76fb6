// The report's figures and its page: value(sigma) with the digits the sigma
// allows, ticks at round values, one mark per point and one error bar per
// sigma, a residual panel under a fit, the key in the series' order, the
// labels of lines clear of each other, and a page that needs nothing
// outside itself, in either language.
#include "files/report_html.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "files/svg_figure.h"
#include "tests/support/harness.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(ReportNumbers, ValueWithSigmaShowsTheDigitsTheSigmaAllows) {
    const double none = std::nan("");
    struct Case {
        double value, sigma;
        const char* text;
    };
    // Worked by hand: the sigma to two significant digits, the value to the
    // same decimal place.
    const Case cases[] = {
        {1.23456, 0.0067, "1.2346(67)"},
        {-0.23456, 0.0123, "-0.235(12)"},
        {68.2, 1.5, "68.2(15)"},
        {0.5, 0.0996, "0.50(10)"},  // 0.0996 rounds to 0.10
        {6977.6, 123.4, "6980(120)"},
        {6.62607e-34, 0.0123e-34, "6.626(12)×10⁻³⁴"},
        {3.2e-5, 0.41e-5, "3.20(41)×10⁻⁵"},
        {12.345, none, "12.345"},
        {none, 1.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(files::valueParen(c.value, c.sigma), c.text) << c.value << " " << c.sigma;
}

TEST(ReportNumbers, TicksSitAtRoundValues) {
    struct Case {
        double lo, hi;
        int wanted;
        std::vector<double> ticks;
        int decimals;
    };
    const Case cases[] = {
        {0, 10, 5, {0, 2, 4, 6, 8, 10}, 0},
        {0.0213, 0.0571, 6, {0.03, 0.04, 0.05}, 2},
        {-1.3, 1.3, 3, {-1, 0, 1}, 0},
        {31.7, 78.2, 6, {40, 50, 60, 70}, 0},
    };
    for (const Case& c : cases) {
        int decimals = -1;
        const std::vector<double> t = files::roundTicks(c.lo, c.hi, c.wanted, decimals);
        ASSERT_EQ(t.size(), c.ticks.size()) << c.lo << ".." << c.hi;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.ticks[i], 1e-12);
        EXPECT_EQ(decimals, c.decimals);
    }
}

core::ReportFigure fittedFigure() {
    const double none = std::nan("");
    core::ReportFigure f;
    f.title = "Ley lambda cubo";
    f.xLabel = "ln(λ/pm)";
    f.yLabel = "ln(µ·cm)";
    f.series.push_back({"datos",
                        core::SeriesStyle::Data,
                        {{1, 2, 0.1}, {2, 4.1, none}, {3, 6.2, 0.2}, {4, 7.9, 0}, {5, 10, 0.3}}});
    f.series.push_back({"", core::SeriesStyle::Fit, {{1, 2}, {5, 10}}});
    f.series.push_back({"", core::SeriesStyle::Tabulated, {{1, 2.2}, {3, 6.1}, {5, 9.7}}});
    f.stretchFrom = 1;
    f.stretchTo = 4;
    f.residuals = core::residualsAgainst(f.series[0].points, f.series[1].points, 1, 4);
    return f;
}

TEST(ReportFigure, OneMarkPerPointAndOneErrorBarPerSigma) {
    const core::ReportFigure f = fittedFigure();
    const std::string svg = files::svgFigure(f, nullptr, true);
    EXPECT_EQ(occurrences(svg, "class=\"pt\""), 5u);
    EXPECT_EQ(occurrences(svg, "class=\"eb\""), 3u);  // no bar for NaN and 0
    // The residuals of the points of the stretch 1..4 against the line 2x.
    ASSERT_EQ(f.residuals.size(), 4u);
    const double expected[] = {0, 0.1, 0.2, -0.1};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(f.residuals[i].y, expected[i], 1e-12);
    EXPECT_EQ(occurrences(svg, "class=\"rpt\""), 4u);
    EXPECT_EQ(occurrences(svg, "class=\"reb\""), 2u);
    EXPECT_EQ(occurrences(svg, "class=\"fit\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"tab\""), 1u);
    EXPECT_EQ(occurrences(svg, "class=\"stretch\""), 1u);
    // The residual panel (-0.44 to 0.44: residuals up to 0.2 with a sigma
    // of 0.2) is labelled at three values or more, not at 0 alone.
    const std::string panel = svg.substr(svg.rfind("class=\"frame\""));
    EXPECT_GE(occurrences(panel, "text-anchor=\"end\">"), 3u);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    // No residual panel without residuals.
    core::ReportFigure plain = f;
    plain.residuals.clear();
    EXPECT_EQ(occurrences(files::svgFigure(plain, nullptr, false), "class=\"rpt\""), 0u);
}

// The key lists the named series in their order, whatever their styles;
// the labels of lines close together go on rows of their own, and one at
// the right edge ends at its line.
TEST(ReportFigure, KeyInSeriesOrderAndMarkLabelsClearOfEachOther) {
    core::ReportFigure f;
    f.series = {{"fit first", core::SeriesStyle::Fit, {{0, 0}, {100, 1}}},
                {"scan:1", core::SeriesStyle::Other, {{0, 1}, {100, 2}}},
                {"", core::SeriesStyle::Data, {{50, 1}}},
                {"own scale", core::SeriesStyle::Reference, {{0, 3}, {100, 4}}}};
    // Lines 1 apart in a plot of 640 px over some 100: labels of 6 characters
    // overlap unless moved; the last one sits at the right edge.
    f.marks = {{40, "Ka n=1"}, {41, "Kb n=1"}, {42, "Ka n=2"}, {80, "L"}, {100, "Kb n=3"}};
    const std::string svg = files::svgFigure(f, nullptr, false);
    const std::size_t a = svg.find(">fit first<"), b = svg.find(">scan:1<"),
                      c = svg.find(">own scale<");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // The rows of the labels: y of each, in the order of the marks.
    std::vector<std::string> rows, anchors;
    for (auto at = svg.find("class=\"ml\""); at != std::string::npos;
         at = svg.find("class=\"ml\"", at + 1)) {
        const std::size_t y = svg.find(" y=\"", at) + 4;
        rows.push_back(svg.substr(y, svg.find('"', y) - y));
        const std::size_t end = svg.find('>', at);
        anchors.push_back(svg.substr(at, end - at).find("text-anchor=\"end\"") != std::string::npos
                              ? "end"
                              : "start");
    }
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_NE(rows[1], rows[2]);
    EXPECT_NE(rows[0], rows[2]);
    EXPECT_EQ(rows[3], rows[0]);  // far from the others: the first row
    EXPECT_EQ(anchors, (std::vector<std::string>{"start", "start", "start", "start", "end"}));
}

TEST(ReportPage, SelfContainedWithAPageBreakPerSectionInTheRunsLanguage) {
    core::ReportSection s;
    s.title = "Ley lambda cubo";
    s.figures.push_back(fittedFigure());
    core::ReportFit fit;
    fit.title = "Recta ln µ = S ln λ + ln Ck";
    fit.parameters = {{"S", "", -2.71, 0.05}, {"ln Ck", "", 14.2, 0.3}};
    fit.correlation = {1, -0.99, -0.99, 1};
    fit.chi2 = 3.1;
    fit.ndf = 4;
    fit.pValue = 0.54;
    fit.points = 6;
    fit.weighted = true;
    s.fits.push_back(fit);
    s.entries.push_back({"S", -2.71, 0.05, "", "weighted"});
    s.files.push_back({"CU30KV.XRY", "2", 0x1234abcdu, true});
    const std::vector<core::ReportSection> sections{s, s};
    const std::string html =
        files::reportHtml(sections, {"2026-01-02T10:00:00+01:00", "kelvano 0.1.0"}, nullptr);
    EXPECT_EQ(occurrences(html, "<section"), 2u);
    EXPECT_NE(html.find("break-before:page"), std::string::npos);
    EXPECT_NE(html.find("size:A4"), std::string::npos);
    EXPECT_NE(html.find("-2.710(50)"), std::string::npos);
    EXPECT_NE(html.find("-0.990"), std::string::npos);
    EXPECT_NE(html.find("1234abcd"), std::string::npos);
    EXPECT_NE(html.find("kelvano 0.1.0"), std::string::npos);
    // Nothing to fetch: no scripts, no links, no sources.
    for (const char* outside : {"<script", "<link", "src=", "href=", "url(", "@import"})
        EXPECT_EQ(html.find(outside), std::string::npos) << outside;
    EXPECT_NE(html.find("Informe de laboratorio"), std::string::npos);

    toolkit::Texts english;
    ASSERT_TRUE(english.loadMo(kvtest::readFile(std::filesystem::path(KV_BINARY_DIR) /
                                                "locale/en/LC_MESSAGES/kelvano.mo")));
    const std::string en = files::reportHtml(sections, {"", ""}, &english);
    EXPECT_NE(en.find("<html lang=\"en\">"), std::string::npos);
    for (const char* spanish : {"Informe de laboratorio", "Ajuste", "Parámetro", "Correlación",
                                "Ponderación", "Ficheros leídos", "residuo", "Ley lambda cubo"})
        EXPECT_EQ(en.find(spanish), std::string::npos) << spanish;
}

}  // namespace
