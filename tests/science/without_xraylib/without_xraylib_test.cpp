// The reference data when xraylib cannot be loaded: this program is built
// with a library name that is nowhere. Every tabulated quantity has no
// value, the two crystals kept by their own values stay on offer, and the
// reason is said once on stderr.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "science/reference_data.h"
#include "science/xray_source.h"

namespace {

TEST(WithoutXraylib, TheTablesHoldNothingAndTheReasonIsSaidOnce) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(science::elementNumber("Zr"), 0);
    EXPECT_EQ(science::elementSymbol(40), "");
    const science::AbsorberParse zr = science::parseAbsorber("Zr");
    EXPECT_FALSE(zr.absorber.has_value());
    EXPECT_EQ(zr.error, "No hay ningún elemento \"Zr\".");  // as if the table lacked it
    science::Absorber cu;
    cu.formula = "Cu";
    cu.elements = {29};
    cu.massFractions = {1};
    EXPECT_TRUE(std::isnan(science::massAttenuation(cu, 20)));
    EXPECT_TRUE(science::absorptionEdges(40).empty());
    EXPECT_TRUE(science::nearestKEdges(68.9, 3).empty());
    EXPECT_FALSE(science::anodeLines(42).has_value());
    const science::XraySource& x = science::xraylibSource();
    EXPECT_TRUE(std::isnan(x.atomicWeight(29)));
    EXPECT_TRUE(std::isnan(x.density(29)));
    EXPECT_FALSE(x.composition("H2O").has_value());
    const std::string said = testing::internal::GetCapturedStderr();

    ASSERT_EQ(science::crystals().size(), 2u);
    EXPECT_EQ(science::crystals()[0].label(), "NaCl(200)");
    EXPECT_EQ(science::crystals()[0].twoD, 564.02);
    EXPECT_EQ(science::crystals()[1].label(), "KBr(200)");
    EXPECT_FALSE(science::findCrystal("LiF").has_value());

    EXPECT_EQ(said.rfind("kelvano: cannot load xraylib (" KV_XRAYLIB_LIBRARY "): ", 0), 0u) << said;
    EXPECT_NE(said.find("the reference data have no values\n"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

}  // namespace
