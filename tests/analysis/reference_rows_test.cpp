// The rows that set a measured edge beside the tables: the K edge of each
// element of the absorber always, its L edges only inside the curve's
// range, and without an absorber the nearest K edges. Edge energies from
// the X-ray data booklet (Pb: K 88.005, L1 15.861, L2 15.200, L3 13.035
// keV; Zr K 17.998 keV), turned into wavelengths with hc = 1239.842 keV pm.
#include "analysis/reference_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/harness.h"
#include "vga/cp437.h"

namespace {

using kvtest::contains;

std::vector<std::string> shells(const analysis::Results& r) {
    std::vector<std::string> out;
    for (const core::JournalEntry& e : r.entries)
        out.push_back(e.note.substr(0, e.note.find(" edge")));
    return out;
}

TEST(ReferenceRows, TheLEdgesOnlyInsideTheCurvesRange) {
    core::ProgramState st;
    st.reference.absorber = "Pb";
    struct Case {
        double low, high;
        std::vector<std::string> edges;
    };
    // K 14.09 pm; L1 78.17, L2 81.57, L3 95.12 pm.
    const Case cases[] = {
        {40, 120, {"Pb K", "Pb L1", "Pb L2", "Pb L3"}},
        {40, 80, {"Pb K", "Pb L1"}},
        {100, 120, {"Pb K"}},
    };
    for (const Case& c : cases) {
        analysis::Results r;
        analysis::addTabulatedEdges(st, r, 80, c.low, c.high);
        EXPECT_EQ(shells(r), c.edges) << c.low << ".." << c.high;
        ASSERT_EQ(r.rows.size(), c.edges.size());
        EXPECT_NEAR(r.entries[0].value, 1239.842 / 88.005, 0.02);
        EXPECT_EQ(r.entries[0].quantity, "lambda_K_table");
    }
    // The difference from the measured edge: 80 - 78.17.
    analysis::Results r;
    analysis::addTabulatedEdges(st, r, 80, 40, 80);
    EXPECT_TRUE(contains(r.rows[1], vga::cp(" L1 Pb tablas: 78.17 pm, medido - tablas: +1.8")))
        << r.rows[1];
}

TEST(ReferenceRows, WithoutAnAbsorberTheNearestKEdgesAndNoJournalLine) {
    core::ProgramState st;
    analysis::Results r;
    analysis::addTabulatedEdges(st, r, 68.5, 40, 120);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_TRUE(contains(r.rows[1], "Zr (68.89 pm)")) << r.rows[1];  // 1239.842 / 17.998
    EXPECT_TRUE(r.entries.empty());
    // Nor a tabulated exponent.
    analysis::Results n;
    const std::vector<double> lambdas{50, 60};
    analysis::addTabulatedExponent(st, n, lambdas);
    EXPECT_TRUE(n.rows.empty());
}

}  // namespace
