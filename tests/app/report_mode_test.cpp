// kelvano --report: the 9-series Duane-Hunt file and the Dortmund absorber
// scans give their sections with the pipelines' numbers, a filtered pair
// and a lone absorber scan theirs with the automatic analyses' numbers, the
// table of the sections, and the failures and usage of a table mode.
#include "app/report_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "analysis/automatic.h"
#include "analysis/duane_hunt_pipeline.h"
#include "app/command_line.h"
#include "core/journal.h"
#include "files/xry_reader.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

std::string rowValue(const std::string& html, const std::string& quantity) {
    const std::string key = "data-quantity=\"" + quantity + "\" data-value=\"";
    const std::size_t at = html.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return html.substr(from, html.find('"', from) - from);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ReportMode : public kvtest::TempDirTest {
  protected:
    ReportMode() : kvtest::TempDirTest("report-mode") {}
};

TEST_F(ReportMode, DuaneHuntFileGivesItsSectionWithThePipelinesH) {
    const fs::path xry =
        fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-22to35kv-9series-duanehunt.xry";
    std::ostringstream out, err;
    core::ReferenceParams reference;
    ASSERT_EQ(
        app::writeReport((dir / "dh.html").string(), {xry.string()}, reference, nullptr, out, err),
        0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "section\ttitle\tfiles\tresults");
    EXPECT_NE(out.str().find("\tDuane-Hunt\tmo-nacl-22to35kv-9series-duanehunt.xry:"),
              std::string::npos)
        << out.str();
    const std::string html = kvtest::readFile(dir / "dh.html");
    // h as kelvano --duane-hunt works it out over the same file.
    const std::string bytes = kvtest::readFile(xry);
    files::ByteReader in{std::string_view(bytes)};
    files::XryFile x;
    files::XryProblem problem;
    ASSERT_TRUE(files::parseXry(in, x, problem, static_cast<std::size_t>(-1)));
    const analysis::DuaneHuntFile f{&x, "dh"};
    const analysis::DuaneHuntResult dh = analysis::duaneHunt(std::span(&f, 1), reference);
    EXPECT_EQ(rowValue(html, "h"), core::roundTripText(dh.fit.h));
    EXPECT_EQ(rowValue(html, "h_onset"), core::roundTripText(dh.onsetFit.h));
    // λmin against 1/U and an onset figure for each series with a limit.
    std::size_t figures = 0;
    for (auto at = html.find("<svg"); at != std::string::npos; at = html.find("<svg", at + 1))
        ++figures;
    EXPECT_EQ(figures, 1 + dh.kV.size());
}

TEST_F(ReportMode, DortmundAbsorbersGiveMoseley) {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(fs::path(KV_REAL_DATA_DIR) / "labs")) {
        const std::string n = e.path().filename().string();
        if (n.rfind("cu-lif-35kv-", 0) == 0 && n.find("absorber") != std::string::npos)
            files.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 5u);
    std::ostringstream out, err;
    ASSERT_EQ(app::writeReport((dir / "m.html").string(), files, {}, nullptr, out, err), 0)
        << err.str();
    const std::string html = kvtest::readFile(dir / "m.html");
    EXPECT_NE(out.str().find("\tMoseley\t"), std::string::npos) << out.str();
    // Each scan's edge with its step fit is in the Moseley section, not in
    // sections of their own.
    EXPECT_EQ(out.str().find("\tBorde de absorción\t"), std::string::npos) << out.str();
    EXPECT_GE(count(html, "Escalón del borde"), files.size() - 1);
    const double R = std::strtod(rowValue(html, "R_inf").c_str(), nullptr);
    EXPECT_NEAR(R, 13.6, 1.5);  // the Rydberg energy, eV
}

std::string sectionText(const std::string& html, const std::string& title) {
    const std::size_t at = html.find(". " + title + "</h2>");
    if (at == std::string::npos) return "";
    return html.substr(at, html.find("</section>", at) - at);
}

analysis::AutoSetResult automatic(const std::vector<fs::path>& paths) {
    std::vector<analysis::AutoFile> files;
    for (const fs::path& p : paths)
        files.push_back({p.filename().string(), kvtest::readFile(p), ""});
    return analysis::analyseAutomatically(files, {});
}

// The filtered pairs give a section each with the transmission, the
// lambda-cube law over the stretch the automatic analyses chose and, with
// the foil's element known, its K edge: the automatic analyses' numbers,
// the law's S near 3 for Mo/NaCl and the Zr edge near the tables' 68.89 pm (17.998
// keV); a Zr scan alone gives its edge section, a Moseley set none.
TEST_F(ReportMode, FilteredPairsAndALoneAbsorberScanGiveTheAutomaticResults) {
    const fs::path real(KV_REAL_DATA_DIR);
    struct Case {
        std::vector<fs::path> files;
        bool edge;  // the foil's K edge on the transmission
        bool cube;  // S near 3 (the Cu/LiF scans' stretch runs close to lambda_min)
    };
    const Case cases[] = {
        {{real / "mo-nacl-30kv-cu-filter.dat", real / "mo-nacl-30kv-nofilter.dat"}, false, true},
        {{real / "xry" / "mo-nacl-30kv-cu-filter-2series.xry"}, false, true},
        {{real / "cu-lif-35kv-zr-absorber.dat", real / "cu-lif-35kv-nofilter.dat"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files.front().filename().string());
        std::vector<std::string> named;
        for (const fs::path& p : c.files) named.push_back(p.string());
        std::ostringstream out, err;
        ASSERT_EQ(app::writeReport((dir / "p.html").string(), named, {}, nullptr, out, err), 0)
            << err.str();
        const analysis::AutoSetResult set = automatic(c.files);
        ASSERT_EQ(set.pairs.size(), 1u);
        const analysis::AutoPair& pair = set.pairs.front();
        const std::string html = kvtest::readFile(dir / "p.html");
        const std::string section = sectionText(html, "Transmisión de un par con filtro");
        ASSERT_NE(section, "") << out.str();
        // Spectra, transmission, the law, and the edge: a figure each.
        EXPECT_EQ(count(section, "<svg"), c.edge ? 4u : 3u);
        // A mark per point of the transmission, with an error bar per sigma.
        std::size_t marks = 0, sigmas = 0;
        for (std::size_t k = 0; k < pair.T.size(); ++k) {
            if (!std::isfinite(pair.T[k])) continue;
            ++marks;
            sigmas += std::isfinite(pair.sigmaT[k]) && pair.sigmaT[k] > 0 ? 1 : 0;
        }
        ASSERT_GT(marks, 20u);
        const std::size_t t0 = section.find("<svg", section.find("<svg") + 1);
        const std::string transmission = section.substr(t0, section.find("</svg>", t0) - t0);
        EXPECT_EQ(count(transmission, "<circle class=\"pt\""), marks);
        EXPECT_EQ(count(transmission, "class=\"eb\""), sigmas);

        ASSERT_EQ(pair.law.line.status, science::FitStatus::Ok);
        EXPECT_EQ(rowValue(section, "S"), core::roundTripText(pair.law.S));
        if (c.cube) {
            EXPECT_NEAR(pair.law.S, 3, 0.5);  // the lambda-cube law
        }
        EXPECT_NE(section.find("ln(µ·cm) = S ln(λ/pm) + ln(Ck·cm)"), std::string::npos);
        if (c.edge) {
            ASSERT_TRUE(pair.edge && pair.edge->step.ok);
            EXPECT_EQ(rowValue(section, "lambda_K"),
                      core::roundTripText(pair.edge->measured.lambda));
            EXPECT_NEAR(pair.edge->measured.lambda, 1239.84198 / 17.998, 0.02 * 68.89);
            // The lone scan's edge: the automatic row's.
            const std::string alone = sectionText(html, "Borde de absorción");
            ASSERT_NE(alone, "") << out.str();
            const analysis::AutoEdge& edge = *set.files.front().edge;
            ASSERT_TRUE(edge.row.ok());
            EXPECT_EQ(rowValue(alone, "edge_angle"),
                      core::roundTripText(edge.row.edges.front().step.angle));
            EXPECT_EQ(count(alone, "<svg"), 1u);
            EXPECT_EQ(count(alone, "class=\"fit\""), 2u);  // the step's curve and its table
        }
    }
}

TEST_F(ReportMode, FailuresAndUsage) {
    std::ostringstream out, err;
    EXPECT_EQ(app::writeReport((dir / "x.html").string(), {(dir / "none.dat").string()}, {},
                               nullptr, out, err),
              1);
    const std::string message = err.str();
    EXPECT_EQ(message.rfind("kelvano: ", 0), 0u);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1);
    EXPECT_FALSE(fs::exists(dir / "x.html"));
    EXPECT_TRUE(
        std::holds_alternative<app::UsageError>(app::parseCommandLine({"--report", "a.html"})));
    const app::CommandLine ok = app::parseCommandLine({"--report", "r.html", "a.xry", "b.xry"});
    ASSERT_TRUE(std::holds_alternative<app::ReportOptions>(ok));
    EXPECT_EQ(std::get<app::ReportOptions>(ok).files.size(), 2u);
}

}  // namespace
