// One line analysis for Calibrar, Líneas and kelvano --lines: on every real
// spectrum file, each series read as Leer reads it, the three find the same
// lines with the same centre and sigma.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/commands.h"
#include "app/experiments.h"
#include "files/spectrum_dialog.h"
#include "files/xry_reader.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;

// A line by its order and name.
using LineKey = std::pair<int, std::string>;
struct Centre {
    double angle, sigma;
};

std::string fixed4(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    return buf;
}

// The spectrum files of the real data and of the fuzz corpus (its real
// measurement files), with the series that Leer reads (0-based; -1 for a
// text file's one).
std::vector<std::pair<fs::path, int>> realSpectra() {
    std::vector<fs::path> files;
    for (const fs::path& dir :
         {fs::path(KV_REAL_DATA_DIR), fs::path(KV_REAL_DATA_DIR) / "xry",
          fs::path(KV_REAL_DATA_DIR) / "labs", fs::path(KV_SOURCE_DIR) / "tests/fuzz/corpus/xry"}) {
        if (!fs::is_directory(dir)) continue;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".xry" || ext == ".dat")) files.push_back(e.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<std::pair<fs::path, int>> spectra;
    for (const fs::path& f : files) {
        if (f.extension() == ".dat") {
            spectra.push_back({f, -1});
            continue;
        }
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        files::ByteReader reader{std::string_view(bytes)};
        files::XryFile x;
        files::XryProblem problem;
        if (!files::parseXry(reader, x, problem)) continue;
        for (std::size_t k = 0; k < x.series.size(); ++k)
            if (x.series[k].valueCount >= 2)  // Leer refuses fewer
                spectra.push_back({f, static_cast<int>(k)});
    }
    return spectra;
}

// The apparatus a file was measured with, as its name says.
core::ReferenceParams apparatusOf(const fs::path& file) {
    core::ReferenceParams r;
    const std::string name = file.filename().string();
    const auto crystal = [&r](const char* label) {
        const std::optional<science::Crystal> c = science::findCrystal(label);
        ASSERT_TRUE(c.has_value()) << label;
        r.crystal = science::crystalShownAs(*c);
        r.crystalTwoD = c->twoD;
    };
    if (name.find("lif") != std::string::npos) crystal("LiF(200)");
    if (name.find("si111") != std::string::npos) crystal("Si(111)");
    if (name.rfind("cu-", 0) == 0) r.anode = "Cu";
    return r;
}

std::map<LineKey, Centre> byLine(const std::vector<science::AssignedLine>& lines) {
    std::map<LineKey, Centre> m;
    for (const science::AssignedLine& l : lines)
        m[{l.order, science::lineNameText(l.line)}] = {l.peak.centre, l.peak.sigmaCentre};
    return m;
}

TEST(OneLineAnalysis, CalibrarLineasAndTheCommandLineFindTheSameLines) {
    const auto spectra = realSpectra();
    if (spectra.empty()) GTEST_SKIP() << "no real spectra in " << KV_REAL_DATA_DIR;
    if (!fs::is_directory(KV_REAL_DATA_DIR))
        std::printf("no folder %s: only the committed measurement files\n", KV_REAL_DATA_DIR);
    int withLines = 0, total = 0;
    for (const auto& [file, series] : spectra) {
        SCOPED_TRACE(file.string() + " series " + std::to_string(series + 1));
        kvtest::Direct d("    ");  // keys for a message, should one come
        d.st->reference = apparatusOf(file);
        ASSERT_TRUE(files::readHostFile(*d.st, *d.ui, d.st->unattenuated, file, series));

        const analysis::CalibrationResult c = analysis::calibrate(*d.st);
        const science::LineAnalysis lineas =
            analysis::linesOf(*d.st, science::LineFitMode::Wavelengths);
        std::ostringstream out, err;
        const int status =
            app::printLines(file.string(), series + 1, false, d.st->reference, out, err);
        ++total;
        ASSERT_EQ(c.lines.ok, lineas.ok) << c.lines.problem << " / " << lineas.problem;
        ASSERT_EQ(status, lineas.ok ? 0 : 1) << err.str();
        if (!lineas.ok) continue;
        ++withLines;

        // The menu's two: the same numbers.
        const std::map<LineKey, Centre> calibrar = byLine(c.lines.lines),
                                        menu = byLine(lineas.lines);
        ASSERT_EQ(calibrar.size(), menu.size());
        for (const auto& [key, centre] : menu) {
            ASSERT_TRUE(calibrar.count(key)) << key.first << key.second;
            EXPECT_EQ(calibrar.at(key).angle, centre.angle) << key.first << key.second;
            EXPECT_EQ(calibrar.at(key).sigma, centre.sigma) << key.first << key.second;
        }
        // The command line's table: the same to its four decimals.
        std::map<LineKey, std::pair<std::string, std::string>> printed;
        std::istringstream rows(out.str());
        std::string row;
        std::getline(rows, row);  // the header
        while (std::getline(rows, row)) {
            std::istringstream fields(row);
            std::string n, line, angle, sigma;
            std::getline(fields, n, '\t');
            std::getline(fields, line, '\t');
            std::getline(fields, angle, '\t');
            std::getline(fields, sigma, '\t');
            if (n.empty() || !std::isdigit(static_cast<unsigned char>(n[0]))) continue;
            printed[{std::stoi(n), line}] = {angle, sigma};
        }
        ASSERT_EQ(printed.size(), menu.size()) << out.str();
        for (const auto& [key, centre] : menu) {
            ASSERT_TRUE(printed.count(key)) << key.first << key.second;
            EXPECT_EQ(printed.at(key).first, fixed4(centre.angle)) << key.first << key.second;
            EXPECT_EQ(printed.at(key).second, fixed4(centre.sigma)) << key.first << key.second;
        }
    }
    // The committed files alone hold the lines of several scans.
    EXPECT_GE(withLines, 10) << "of " << total;
}

}  // namespace
