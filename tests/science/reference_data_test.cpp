// The tabulated data against published tables, not against the library
// that supplies them:
//   edges:  J. A. Bearden and A. F. Burr, Rev. Mod. Phys. 39 (1967) 125,
//           Zr K 17.9976 keV, Cu K 8.9789 keV, Nb K 18.9856 keV, Y K 17.0384
//           keV, Pb K 88.0045 keV, L1 15.8608, L2 15.2000, L3 13.0352 keV;
//   lines:  J. A. Bearden, Rev. Mod. Phys. 39 (1967) 78, Mo K alpha1
//           70.9300 pm, K alpha2 71.3590 pm, K beta1 63.2288 pm, Cu K alpha1
//           154.0562 pm, K beta1 139.2218 pm; K alpha1 : K alpha2 about 2 : 1,
//           which puts the Mo K alpha doublet at 71.07 pm;
//   mu/rho: J. H. Hubbell and S. M. Seltzer, NISTIR 5632 (1995): Cu 10 keV
//           215.9, 15 keV 74.05, 20 keV 33.79 cm^2/g; Al 20 keV 3.441; water
//           20 keV 0.8096; Zr at Mo K alpha 15.5 to 16.5 cm^2/g;
//   density: CRC Handbook, Zr 6.52, Cu 8.96, Al 2.70 g/cm^3;
//   crystals: lattice constants a(LiF) 402.6 pm, a(Si) 543.1 pm, a(Ge)
//           565.8 pm, a(KCl) 629.3 pm, graphite c 670.8 pm; the analyser
//           2d of LiF(200) 402.7 pm, Si(111) 627.1 pm, Ge(111) 653.3 pm,
//           KCl(200) 629.3 pm, graphite(002) 670.8 pm, PET(002) 874.2 pm.
// Wavelengths of edges are hc/E with hc = 1239.84198 keV pm.
#include "science/reference_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using science::Absorber;

Absorber absorber(const char* text) {
    const science::AbsorberParse p = science::parseAbsorber(text);
    EXPECT_TRUE(p.absorber.has_value()) << text << ": " << p.error;
    return p.absorber.value_or(Absorber{});
}

TEST(ReferenceUnits, WavelengthEnergyAndTheShortWavelengthLimit) {
    EXPECT_NEAR(science::energyForWavelength(71.07), 17.4454, 1e-4);
    EXPECT_NEAR(science::wavelengthForEnergy(17.9976), 68.8893, 1e-4);
    EXPECT_NEAR(science::lambdaMinForVoltage(30), 41.328, 1e-3);  // 1239.84 / 30
    EXPECT_NEAR(science::lambdaMinForVoltage(35), 35.424, 1e-3);
    EXPECT_TRUE(std::isnan(science::lambdaMinForVoltage(0)));
    EXPECT_TRUE(std::isnan(science::energyForWavelength(-1)));
}

TEST(Absorber, ElementsAndFormulas) {
    const Absorber zr = absorber("Zr");
    ASSERT_EQ(zr.elements, std::vector<int>{40});
    EXPECT_NEAR(zr.density, 6.52, 0.03);
    EXPECT_NEAR(absorber(" Cu ").density, 8.96, 0.01);  // blanks around it are dropped
    EXPECT_NEAR(absorber("Al").density, 2.70, 0.01);

    // A compound has no density of its own.
    const Absorber nacl = absorber("NaCl");
    EXPECT_EQ(nacl.formula, "NaCl");
    ASSERT_EQ(nacl.elements, (std::vector<int>{11, 17}));
    EXPECT_NEAR(nacl.massFractions[0], 22.990 / 58.443, 1e-3);
    EXPECT_TRUE(std::isnan(nacl.density));

    const Absorber lime = absorber("Ca(OH)2");  // 40.078 + 2 * 15.999 + 2 * 1.008 = 74.092
    ASSERT_EQ(lime.elements, (std::vector<int>{1, 8, 20}));
    EXPECT_NEAR(lime.massFractions[2], 40.078 / 74.092, 1e-3);
}

TEST(Absorber, WhatIsNotAFormulaGetsAMessageAndNoValue) {
    struct Case {
        const char* text;
        const char* says;  // part of the message
    } cases[] = {
        {"", "Falta el absorbente"},
        {"   ", "Falta el absorbente"},
        {"zr", "mayúscula"},
        {"Na Cl", "solo admite"},
        {"Zr€", "solo admite"},
        {"Xx", "\"Xx\""},
        {"NaCll", "\"Cll\""},
        {"NaCl(", "paréntesis"},
        {"Ca(OH))2", "paréntesis"},
        {")(", "paréntesis"},
        {"H0", "no válida"},  // zero atoms
        {"()", "no válida"},
        {"H2O1000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000",
         "no válida"},  // more atoms than a double holds
        // Counts whose mass fractions still sum to one, but whose
        // attenuation has no value.
        {"H2990000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000000000000000000000000000000000000000Zr0.0000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "000000000000000000000000827125781116223486O",
         "no válida"},
        {"Rf", "No hay tablas"},  // a symbol, but no cross sections
        {"NaEs", "No hay tablas"},
    };
    for (const Case& c : cases) {
        const science::AbsorberParse p = science::parseAbsorber(c.text);
        EXPECT_FALSE(p.absorber.has_value()) << c.text;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.text << ": " << p.error;
    }
}

TEST(Absorber, TabulatedAttenuation) {
    const Absorber zr = absorber("Zr");
    const double zrAtMo = science::massAttenuation(zr, science::energyForWavelength(71.07));
    EXPECT_GT(zrAtMo, 15.5);
    EXPECT_LT(zrAtMo, 16.5);

    struct Case {
        const char* material;
        double keV, muRho, tolerance;
    } cases[] = {
        {"Cu", 10, 215.9, 5},   {"Cu", 15, 74.05, 2},      {"Cu", 20, 33.79, 1},
        {"Al", 20, 3.441, 0.1}, {"H2O", 20, 0.8096, 0.03},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(science::massAttenuation(absorber(c.material), c.keV), c.muRho, c.tolerance)
            << c.material << " " << c.keV;

    // mu = rho * mu/rho at E = hc / lambda: Cu at 20 keV is 61.992 pm.
    EXPECT_NEAR(science::linearAttenuation(absorber("Cu"), 8.96, 61.992), 8.96 * 33.79, 9);
    // Outside the tables and without a density there is no value.
    EXPECT_TRUE(std::isnan(science::massAttenuation(zr, 0)));
    EXPECT_TRUE(std::isnan(science::massAttenuation(zr, 1e7)));
    EXPECT_TRUE(std::isnan(science::linearAttenuation(zr, std::nan(""), 71.07)));
    EXPECT_TRUE(std::isnan(science::linearAttenuation(zr, 6.5, 0)));
}

TEST(Absorber, TabulatedExponent) {
    // Cu from 62 to 124 pm, below its K edge: by the table 2.64 from 10 to
    // 15 keV and 2.73 from 15 to 20 keV.
    const Absorber cu = absorber("Cu");
    std::vector<double> lambdas;
    for (double l = 62; l <= 124; l += 2) lambdas.push_back(l);
    const double n = science::tabulatedExponent(cu, 8.96, lambdas);
    EXPECT_GT(n, 2.55);
    EXPECT_LT(n, 2.85);
    // The density only shifts ln mu.
    EXPECT_NEAR(science::tabulatedExponent(cu, 1.0, lambdas), n, 1e-9);

    const std::vector<double> one{70, 70, 70};
    EXPECT_TRUE(std::isnan(science::tabulatedExponent(cu, 8.96, one)));
    const std::vector<double> outside{70, 0};
    EXPECT_TRUE(std::isnan(science::tabulatedExponent(cu, 8.96, outside)));
}

TEST(Edges, KAndLEdges) {
    const std::vector<science::Edge> zr = science::absorptionEdges(40);
    ASSERT_FALSE(zr.empty());
    EXPECT_STREQ(zr[0].shell, "K");
    EXPECT_NEAR(zr[0].lambda, 68.889, 0.05);
    EXPECT_NEAR(science::absorptionEdges(29).at(0).lambda, 138.084, 0.1);

    const std::vector<science::Edge> pb = science::absorptionEdges(82);
    ASSERT_EQ(pb.size(), 4u);
    const struct {
        const char* shell;
        double lambda;
    } want[] = {{"K", 14.088}, {"L1", 78.170}, {"L2", 81.569}, {"L3", 95.115}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_STREQ(pb[i].shell, want[i].shell);
        EXPECT_NEAR(pb[i].lambda, want[i].lambda, 0.1) << want[i].shell;
    }
    // Hydrogen has no L shell.
    EXPECT_EQ(science::absorptionEdges(1).size(), 1u);
}

TEST(Edges, ElementsNearAMeasuredEdge) {
    // At 68.9 pm: Zr 68.89, then Nb 65.30 (3.6 away), then Y 72.77 (3.9).
    const std::vector<science::NearEdge> near = science::nearestKEdges(68.9, 3);
    ASSERT_EQ(near.size(), 3u);
    EXPECT_EQ(near[0].label(), "Zr (68.89 pm)");
    EXPECT_EQ(near[1].symbol, "Nb");
    EXPECT_NEAR(near[1].lambdaK, 65.304, 0.05);
    EXPECT_EQ(near[2].symbol, "Y");
    EXPECT_TRUE(science::nearestKEdges(std::nan(""), 3).empty());
    EXPECT_TRUE(science::nearestKEdges(68.9, 0).empty());
}

TEST(AnodeLines, MolybdenumAndCopper) {
    EXPECT_EQ(science::elementNumber("Mo"), 42);
    EXPECT_EQ(science::elementNumber("Cu"), 29);
    EXPECT_EQ(science::elementNumber("mo"), 0);
    EXPECT_EQ(science::elementNumber(""), 0);
    EXPECT_EQ(science::elementSymbol(42), "Mo");

    const std::optional<science::AnodeLines> mo = science::anodeLines(42);
    ASSERT_TRUE(mo.has_value());
    EXPECT_NEAR(mo->kAlpha1, 70.930, 0.02);
    EXPECT_NEAR(mo->kAlpha2, 71.359, 0.02);
    EXPECT_NEAR(mo->kBeta1, 63.229, 0.02);
    EXPECT_NEAR(mo->kAlpha, 71.07, 0.015);

    const std::optional<science::AnodeLines> cu = science::anodeLines(29);
    ASSERT_TRUE(cu.has_value());
    EXPECT_NEAR(cu->kAlpha1, 154.056, 0.03);
    EXPECT_NEAR(cu->kBeta1, 139.222, 0.03);

    EXPECT_FALSE(science::anodeLines(0).has_value());
    EXPECT_FALSE(science::anodeLines(2).has_value());  // helium has no K beta
}

TEST(Crystals, TheSpectrometersCrystalsComeFirst) {
    const std::vector<science::Crystal>& all = science::crystals();
    ASSERT_GE(all.size(), 10u);
    EXPECT_EQ(all[0].label(), "NaCl(200)");
    EXPECT_DOUBLE_EQ(all[0].twoD, 564.02);
    EXPECT_EQ(all[1].label(), "LiF(200)");
    EXPECT_NEAR(all[1].twoD, 402.7, 0.3);
    EXPECT_EQ(all[2].label(), "Si(111)");
    EXPECT_NEAR(all[2].twoD, 627.1, 0.3);
    EXPECT_EQ(all[3].label(), "KBr(200)");
    EXPECT_DOUBLE_EQ(all[3].twoD, 658.6);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].twoD > 0 && std::isfinite(all[i].twoD)) << all[i].name;
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(all[i].name, all[j].name);
    }
}

TEST(Crystals, TheReflectionOfTheOtherCrystalsIsTheAnalysersOne) {
    const struct {
        const char* name;
        const char* label;
        double twoD, tolerance;
    } cases[] = {
        {"Ge", "Ge(111)", 653.3, 0.5},
        {"KCl", "KCl(200)", 629.3, 0.5},
        {"Graphite", "Graphite(002)", 670.8, 1.5},
        {"PET", "PET(002)", 874.2, 1.5},
    };
    for (const auto& c : cases) {
        const std::optional<science::Crystal> x = science::findCrystal(c.name);
        ASSERT_TRUE(x.has_value()) << c.name;
        EXPECT_EQ(x->label(), c.label);
        EXPECT_NEAR(x->twoD, c.twoD, c.tolerance) << c.name;
    }
}

TEST(Crystals, FoundByNameOrLabelInEitherCase) {
    struct Case {
        const char* text;
        const char* label;  // nullptr: none
    } cases[] = {
        {"NaCl", "NaCl(200)"},  {"lif", "LiF(200)"}, {" LiF(200) ", "LiF(200)"},
        {"si(111)", "Si(111)"}, {"SI", "Si(111)"},   {"kbr", "KBr(200)"},
        {"Si(220)", nullptr},   {"", nullptr},       {"NaCl(", nullptr},
        {"Quartz", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<science::Crystal> x = science::findCrystal(c.text);
        if (c.label == nullptr) {
            EXPECT_FALSE(x.has_value()) << c.text;
        } else {
            ASSERT_TRUE(x.has_value()) << c.text;
            EXPECT_EQ(x->label(), c.label);
        }
    }
}

}  // namespace
