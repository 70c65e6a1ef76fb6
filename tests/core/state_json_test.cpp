/*
 * Checks the JSON text that core::stateJson writes for a program state, both by parsing it back
 * and by looking at the raw characters. One test takes a fresh state and fixes the set of keys,
 * the layout and the number format; the other changes some fields first and follows them into the
 * values. The bell count reaches the text through the function's second argument, not through the
 * state.
 */
#include "core/state_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/state.h"

namespace {

TEST(StateJson, AllKeysOfAFreshState) {
    auto st = std::make_unique<core::ProgramState>();
    std::string text = core::stateJson(*st, 0);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Parsing accepts any indent and turns the numbers into doubles, so what concerns layout and
    // digits is looked for in the text itself further down.
    auto j = nlohmann::json::parse(text);
    ASSERT_TRUE(j.is_object());
    const std::set<std::string> keys = {"attLoaded",
                                        "unattLoaded",
                                        "graphState",
                                        "transmissionDone",
                                        "attenCoefDone",
                                        "lambdaLawDone",
                                        "derivativeDone",
                                        "derivativeSource",
                                        "abscissaMode",
                                        "attCount",
                                        "unattCount",
                                        "curveCount",
                                        "derivCount",
                                        "workCount",
                                        "backgroundUnatt",
                                        "backgroundAtt",
                                        "zeroError",
                                        "constantF",
                                        "relativeShift",
                                        "absorberThickness",
                                        "thicknessEntered",
                                        "xMin",
                                        "xMax",
                                        "yMin",
                                        "yMax",
                                        "spectraDir",
                                        "resultsDir",
                                        "markerSize",
                                        "reportCalcErrors",
                                        "attFileName",
                                        "unattFileName",
                                        "lastOutputName",
                                        "notice",
                                        "lastError",
                                        "ioError",
                                        "bells"};
    // The sets are compared whole: a key added to the JSON fails here as surely as one dropped, so
    // the list above has to change with it. The order of the keys is not checked.
    std::set<std::string> got;
    for (auto it = j.begin(); it != j.end(); ++it) got.insert(it.key());
    EXPECT_EQ(got, keys);
    // Singles as their shortest decimal.
    EXPECT_NE(text.find("\"constantF\": 1.00068,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"absorberThickness\": 0.005,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"thicknessEntered\": false,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"xMin\": 1e+38,"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"attLoaded\": 0,"), std::string::npos) << "indent 2";
}

TEST(StateJson, ValuesOfAModifiedState) {
    auto st = std::make_unique<core::ProgramState>();
    st->attenuated.loaded = 1;
    st->graphState = core::GRAPH_TRANSMISSION;
    st->attenuated.count = 609;
    st->params.zeroError = -2.5f;
    st->limits.yMax = 0.1f;
    // The escape ends before the o, which is no hex digit. Byte A4 has to come out as the two
    // UTF-8 bytes C3 B1, since JSON text is UTF-8 and a lone A4 would not parse.
    st->config.spectraDir = "c:\\a\xA4o";  // CP437 n with tilde
    st->config.markerSize = 3;
    st->attenuated.fileName = "AT.DAT";
    st->ioError = 53;
    auto j = nlohmann::json::parse(core::stateJson(*st, 4));
    EXPECT_EQ(j["attLoaded"], 1);
    EXPECT_EQ(j["graphState"], 2);
    EXPECT_EQ(j["attCount"], 609);
    EXPECT_EQ(j["zeroError"], -2.5);
    // 0.1f widened to a double is not equal to 0.1, so this depends on the shortest decimal being
    // written; -2.5 above is exact in binary and would pass either way.
    EXPECT_EQ(j["yMax"], 0.1);  // not 0.10000000149...
    EXPECT_EQ(j["spectraDir"], "c:\\a\xC3\xB1o");
    EXPECT_EQ(j["markerSize"], 3);
    EXPECT_EQ(j["attFileName"], "AT.DAT");
    EXPECT_EQ(j["ioError"], 53);
    EXPECT_EQ(j["bells"], 4);
}

}  // namespace
