// kelvano --report: the 9-series Duane-Hunt file and the Dortmund absorber
// scans give their sections with the pipelines' numbers, the table of the
// sections, and the failures and usage of a table mode.
#include "app/report_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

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
    const double R = std::strtod(rowValue(html, "R_inf").c_str(), nullptr);
    EXPECT_NEAR(R, 13.6, 1.5);  // the Rydberg energy, eV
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
