// The page's x-ray tables give xraylib's numbers: what the tables store
// exactly, cross sections to the interpolation's accuracy.
#include "science/xray_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "science/xray_source.h"

namespace {

using science::KLine;
using science::XraySource;
using science::XrayTables;

// Builds the tables once, on the first call, by writing xraylib's data out and reading the text
// back, so each test that calls this checks the writer and the reader together. The static object
// is shared and const, so the order of the tests does not matter.
const XrayTables& tables() {
    static const XrayTables t = [] {
        std::string error;
        std::optional<XrayTables> r =
            XrayTables::read(science::writeXrayTables(science::xraylibSource()), error);
        EXPECT_TRUE(r) << error;
        // After a failed read, already reported above, the header line alone stands in, so that
        // there is an object to return and the calling test goes on to its own checks.
        return r ? *r : *XrayTables::read("kelvano-xray-tables 1\n", error);
    }();
    return t;
}

// Equal, or both NaN.
void same(double a, double b, const std::string& what) {
    // NaN compares unequal to itself, so a plain EXPECT_EQ would fail where both sources rightly
    // lack the value.
    if (std::isnan(a) || std::isnan(b)) {
        EXPECT_TRUE(std::isnan(a) && std::isnan(b)) << what << ": " << a << " / " << b;
    } else {
        EXPECT_EQ(a, b) << what;
    }
}

// Stored values are compared with no tolerance, so the text form has to carry each double with
// enough digits to come back unchanged; rounding in the writer would fail here.
TEST(XrayTables, ElementsEdgesLinesAndCrystalsAreXraylibs) {
    const XraySource& x = science::xraylibSource();
    const XrayTables& t = tables();
    for (int Z = 1; Z <= 118; ++Z) {
        const std::string z = "Z " + std::to_string(Z);
        EXPECT_EQ(t.symbol(Z), x.symbol(Z)) << z;
        // The comparison above has already shown that both lack this symbol, and the checks below
        // need one to look up.
        if (x.symbol(Z).empty()) continue;
        EXPECT_EQ(t.atomicNumber(x.symbol(Z)), Z) << z;
        same(t.atomicWeight(Z), x.atomicWeight(Z), z + " weight");
        same(t.density(Z), x.density(Z), z + " density");
        for (int shell = 0; shell < science::kShellCount; ++shell)
            same(t.edgeEnergy(Z, shell), x.edgeEnergy(Z, shell),
                 z + " edge " + std::to_string(shell));
        for (KLine l : {KLine::KA1, KLine::KA2, KLine::KB1}) {
            same(t.lineEnergy(Z, l), x.lineEnergy(Z, l), z + " line");
            same(t.radRate(Z, l), x.radRate(Z, l), z + " rate");
        }
    }
    EXPECT_EQ(t.atomicNumber("Xx"), 0);
    const auto a = t.crystalList(), b = x.crystalList();
    // Stops the test on a mismatch, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].label(), b[i].label());
        EXPECT_EQ(a[i].twoD, b[i].twoD) << a[i].label();
    }
}

// Every element with cross sections, over the energies of the spectra (a
// fine grid that falls between the samples), away from the edges where the
// cross section jumps.
TEST(XrayTables, CrossSectionsAgreeWithXraylib) {
    const XraySource& x = science::xraylibSource();
    const XrayTables& t = tables();
    double worst = 0;
    std::string where;
    for (int Z = 1; Z <= 98; ++Z) {
        // The grid is geometric, about 405 energies for each element, so its relative spacing is
        // the same at both ends.
        for (double E = 1.05; E < 149; E *= 1.0123) {
            bool nearEdge = false;
            for (int shell = 0; shell < science::kShellCount; ++shell) {
                const double e = x.edgeEnergy(Z, shell);
                // The test e > 0 drops shells without an edge, NaN included, before the division.
                // An edge at 20 keV rules out energies between 19.98 and 20.02, where a tiny shift
                // could put the two sources on opposite sides of the jump.
                if (e > 0 && std::fabs(E / e - 1) < 1e-3) nearEdge = true;
            }
            if (nearEdge) continue;
            const double want = x.crossSection(Z, E), got = t.crossSection(Z, E);
            // The next line divides by this value, so zero or NaN must end the test here.
            ASSERT_GT(want, 0) << Z << " " << E;
            const double rel = std::fabs(got / want - 1);
            if (rel > worst) {
                worst = rel;
                where = "Z " + std::to_string(Z) + " at " + std::to_string(E) + " keV";
            }
        }
    }
    EXPECT_LT(worst, 1e-3) << where;
    EXPECT_TRUE(std::isnan(t.crossSection(26, 0.5)));  // below the tables
    EXPECT_TRUE(std::isnan(t.crossSection(26, 200)));  // above them
}

TEST(XrayTables, FormulasReadAsXraylibReadsThem) {
    const XraySource& x = science::xraylibSource();
    const XrayTables& t = tables();
    // The list mixes ordinary formulas with fractional, zero, empty and unbalanced ones. The test
    // does not say which are valid, only that both readers must decide alike.
    for (const char* f : {"Zr",      "Cu",         "NaCl",        "H2O",  "Ca(OH)2",    "Al2(SO4)3",
                          "C6H12O6", "Fe0.5Ni0.5", "K4(Fe(CN)6)", "SiO2", "Mg(OH)2H2O", "H2O0",
                          "Na(Cl)",  "Na()",       "Na2.",        "Cl.5", "((H))2",     "Na)",
                          "(Na",     "",           "na",          "Xx"}) {
        const std::optional<science::Composition> a = t.composition(f), b = x.composition(f);
        ASSERT_EQ(a.has_value(), b.has_value()) << f;
        if (!a) continue;
        // Order counts as well as content, since the mass fractions are matched by index below.
        ASSERT_EQ(a->elements, b->elements) << f;
        for (std::size_t i = 0; i < a->elements.size(); ++i)
            EXPECT_NEAR(a->massFractions[i], b->massFractions[i], 1e-12) << f;
        for (double E : {8.0, 17.48, 40.0}) {
            const double want = x.compoundCrossSection(f, E);
            EXPECT_NEAR(t.compoundCrossSection(f, E) / want, 1, 1e-3) << f << " at " << E;
        }
    }
}

TEST(XrayTables, DamagedTablesAreRefused) {
    std::string error;
    EXPECT_FALSE(XrayTables::read("", error));
    EXPECT_FALSE(XrayTables::read("something else\n", error));
    EXPECT_FALSE(XrayTables::read("kelvano-xray-tables 1\nedge 5 0 1.0\n", error));  // no element 5
    EXPECT_FALSE(
        XrayTables::read("kelvano-xray-tables 1\nelement 26 Fe 55.8 7.9\nmu 26 2 1 5\n", error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_TRUE(XrayTables::read("kelvano-xray-tables 1\nelement 26 Fe 55.8 7.9\n", error));
}

}  // namespace
