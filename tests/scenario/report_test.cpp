// The lab report made in the window: the Cu-filter measurement file read,
// the transmission, the attenuation coefficient, the lambda-cube law,
// Calibrar and Espesor computed, Fichero Informe written under the name it
// offers. Its results are the journal's, number for number, and its figure
// of the law has a mark per point and a bar per sigma of the curve.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

namespace fs = std::filesystem;
using kvtest::repeat;

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// quantity, value, sigma of each journal line (these fields hold no comma).
struct Numbers {
    std::string quantity, value, sigma;
    bool operator==(const Numbers&) const = default;
};

std::vector<Numbers> journalNumbers(const std::string& csv) {
    std::vector<Numbers> out;
    std::size_t at = csv.find("\r\n");  // after the header
    while (at != std::string::npos && at + 2 < csv.size()) {
        const std::size_t start = at + 2;
        std::vector<std::string> f;
        std::size_t p = start;
        for (int k = 0; k < 4; ++k) {
            const std::size_t comma = csv.find(',', p);
            f.push_back(csv.substr(p, comma - p));
            p = comma + 1;
        }
        out.push_back({f[1], f[2], f[3]});
        // The next line end outside quotes.
        bool quoted = false;
        std::size_t q = p;
        for (; q + 1 < csv.size(); ++q) {
            if (csv[q] == '"') quoted = !quoted;
            if (!quoted && csv[q] == '\r' && csv[q + 1] == '\n') break;
        }
        at = q + 1 < csv.size() ? q : std::string::npos;
    }
    return out;
}

std::string attribute(const std::string& html, std::size_t at, const std::string& name) {
    const std::string key = name + "=\"";
    const std::size_t from = html.find(key, at) + key.size();
    return html.substr(from, html.find('"', from) - from);
}

std::vector<Numbers> reportNumbers(const std::string& html) {
    std::vector<Numbers> out;
    const std::string row = "<tr class=\"entry\"";
    for (auto at = html.find(row); at != std::string::npos; at = html.find(row, at + 1))
        out.push_back({attribute(html, at, "data-quantity"), attribute(html, at, "data-value"),
                       attribute(html, at, "data-sigma")});
    return out;
}

class WindowReport : public kvtest::TempDirTest {
  protected:
    WindowReport() : kvtest::TempDirTest("report") {}
};

TEST_F(WindowReport, TransmissionLawCalibrarAndEspesorWithTheJournalsNumbers) {
    const fs::path xry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(xry)) GTEST_SKIP() << "no file " << xry;
    fs::copy_file(xry, dir / "CU.XRY");
    // The absorber Cu (its density from the tables), the pair, transmission
    // and coefficient.
    const std::string start =
        "PrCu{enter}S"
        "F{enter}{enter}CU.XRY{enter}2nCU.XRY{enter}1"
        "CCCa";
    const auto first = kvtest::runScript(dir, start);
    const core::Curve& law = first->st->curves.attenCoef;
    // The stretch 45 to 80 pm of the law, and of the transmission.
    auto stretch = [](const core::Curve& c, double low, double high) {
        int n = 0, a = 0, b = 0;
        for (int i = 1; i <= c.count; ++i) {
            if (!core::hasValue(c.x[i]) || !core::hasValue(c.y[i])) continue;
            ++n;
            if (c.x[i] >= low && c.x[i] <= high) {
                if (a == 0) a = n;
                b = n;
            }
        }
        return repeat("{right}", a - 1) + repeat("{ctrl-left}", n - b) + "{enter}";
    };
    const std::string keys = start + "CLx" + stretch(law, 45, 80) + "y" + "CrxN" + "CE{enter}" +
                             stretch(first->st->curves.transmission, 45, 80) + "N" + "FI{enter}";
    const auto run = kvtest::runScript(dir, keys);
    ASSERT_TRUE(fs::exists(dir / "INFORME.HTM"));
    const std::string html = kvtest::readFile(dir / "INFORME.HTM");
    const auto& report = run->st->report;
    ASSERT_EQ(report.size(), 5u);
    EXPECT_EQ(occurrences(html, "<section"), 5u);
    for (const char* title :
         {"Espectros y transmisión", "Coeficiente de atenuación", "Ley lambda cubo",
          "Calibrar: error de cero", "Espesor del absorbente"})
        EXPECT_NE(html.find(std::string(">") + title), std::string::npos) << title;

    // Every journal line of the run is a row of the report, in order.
    const std::vector<Numbers> journal = journalNumbers(kvtest::readFile(dir / "KELVANO.CSV"));
    ASSERT_GE(journal.size(), 8u);
    EXPECT_EQ(reportNumbers(html), journal);

    // The law's figure: a mark for each point of ln mu with a value, a bar
    // for each with a sigma.
    const core::Curve& ln = run->st->curves.lambdaLaw;
    std::size_t points = 0, sigmas = 0;
    for (int i = 1; i <= ln.count; ++i) {
        if (!core::hasValue(ln.x[i]) || !core::hasValue(ln.y[i])) continue;
        ++points;
        const float s = ln.dy[static_cast<std::size_t>(i)];
        if (core::hasValue(s) && s > 0) ++sigmas;
    }
    const std::size_t from = html.find(">3. Ley lambda cubo");
    ASSERT_NE(from, std::string::npos);
    const std::string svg = html.substr(from, html.find("</svg>", from) - from);
    EXPECT_EQ(occurrences(svg, "class=\"pt\""), points);
    EXPECT_EQ(occurrences(svg, "class=\"eb\""), sigmas);
    EXPECT_GT(occurrences(svg, "class=\"rpt\""), 30u);  // the 36 points of the stretch
}

// Exportar: a name ending in .SVG gets the graph shown as the report draws
// it, a mark per point and a bar per sigma; any other name the CSV.
TEST_F(WindowReport, ExportarWritesSvgForASvgName) {
    const fs::path xry = fs::path(KV_REAL_DATA_DIR) / "xry" / "mo-nacl-30kv-cu-filter-2series.xry";
    if (!fs::exists(xry)) GTEST_SKIP() << "no file " << xry;
    fs::copy_file(xry, dir / "CU.XRY");
    const std::string start = "PrCu{enter}SF{enter}{enter}CU.XRY{enter}2nCU.XRY{enter}1CCCa";
    const auto run = kvtest::runScript(dir, start + "FE" + kvtest::typed("MU.SVG"));
    kvtest::runScript(dir, start + "FE" + kvtest::typed("MU.CSV"));
    ASSERT_TRUE(fs::exists(dir / "MU.SVG"));
    const std::string svg = kvtest::readFile(dir / "MU.SVG");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    const core::Curve& mu = run->st->curves.attenCoef;
    std::size_t points = 0, sigmas = 0;
    for (int i = 1; i <= mu.count; ++i) {
        if (!core::hasValue(mu.x[i]) || !core::hasValue(mu.y[i])) continue;
        ++points;
        const float s = mu.dy[static_cast<std::size_t>(i)];
        if (core::hasValue(s) && s > 0) ++sigmas;
    }
    EXPECT_EQ(occurrences(svg, "class=\"pt\""), points);
    EXPECT_EQ(occurrences(svg, "class=\"eb\""), sigmas);
    EXPECT_EQ(occurrences(svg, "class=\"tab\""), 1u);  // the tabulated mu of Cu
    ASSERT_TRUE(fs::exists(dir / "MU.CSV"));
    EXPECT_EQ(kvtest::readFile(dir / "MU.CSV").rfind("lambda (pm),mu (1/cm)", 0), 0u);
}

}  // namespace
