// The program's graph kinds: which results a command leaves computed when it
// computes its own again, and which parameters make a kind invalid.
#include "core/graph_kinds.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "core/state.h"

namespace {

using core::ProgramState;

// The done flags in the order transmission, attenuation coefficient,
// lambda-cube law, derivative, Duane-Hunt.
using Flags = std::array<int, 5>;

Flags flags(const ProgramState& st) {
    return {st.transmissionDone, st.attenCoefDone, st.lambdaLawDone, st.derivativeDone,
            st.duaneHuntDone};
}

void setAll(ProgramState& st, std::int16_t v) {
    st.transmissionDone = st.attenCoefDone = st.lambdaLawDone = st.derivativeDone = v;
    st.duaneHuntDone = v;
}

// What each Calcular command did by hand before the kinds gave their
// dependents: the transmission cleared the coefficient and the lambda-cube
// law, the coefficient cleared the law, the others cleared nothing.
TEST(GraphKinds, ComputingAKindAgainClearsWhatIsWorkedOutFromIt) {
    struct Case {
        std::int16_t kind;
        Flags afterAllSet, afterNoneSet;
    };
    const Case cases[] = {
        {core::GRAPH_TRANSMISSION, {1, 0, 0, 1, 1}, {1, 0, 0, 0, 0}},
        {core::GRAPH_ATTEN_COEF, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 0}},
        {core::GRAPH_LAMBDA_LAW, {1, 1, 1, 1, 1}, {0, 0, 1, 0, 0}},
        {core::GRAPH_DERIVATIVE, {1, 1, 1, 1, 1}, {0, 0, 0, 1, 0}},
        {core::GRAPH_DUANE_HUNT, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 1}},
        // The spectra have no flag and nothing worked out from them.
        {core::GRAPH_SPECTRA, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto st = std::make_unique<ProgramState>();
        setAll(*st, 1);
        core::markComputed(*st, c.kind);
        EXPECT_EQ(flags(*st), c.afterAllSet);
        setAll(*st, 0);
        core::markComputed(*st, c.kind);
        EXPECT_EQ(flags(*st), c.afterNoneSet);
    }
    // Duane-Hunt with no limit found: its flag alone is cleared.
    auto st = std::make_unique<ProgramState>();
    setAll(*st, 1);
    core::markNotComputed(*st, core::GRAPH_DUANE_HUNT);
    EXPECT_EQ(flags(*st), (Flags{1, 1, 1, 1, 0}));
}

// The numbers as they always did; no reference parameter makes a kind of
// the program invalid (the coefficient's tabulated curve is drawn again
// instead).
TEST(GraphKinds, WhichParametersMakeWhichKindsInvalid) {
    using P = core::AnalysisParams;
    using R = core::Reference;
    struct Case {
        core::Parameter changed;
        std::int16_t shown, shownAfter;
        Flags after;  // from all set
    };
    const Case cases[] = {
        {&P::backgroundAtt, core::GRAPH_LAMBDA_LAW, core::GRAPH_SPECTRA, {0, 0, 0, 1, 1}},
        {&P::constantF, core::GRAPH_DERIVATIVE, core::GRAPH_DERIVATIVE, {0, 0, 0, 1, 1}},
        {&P::absorberThickness, core::GRAPH_LAMBDA_LAW, core::GRAPH_TRANSMISSION, {1, 0, 0, 1, 1}},
        {&P::countingTime, core::GRAPH_ATTEN_COEF, core::GRAPH_ATTEN_COEF, {1, 1, 1, 1, 1}},
        {R::Absorber, core::GRAPH_ATTEN_COEF, core::GRAPH_ATTEN_COEF, {1, 1, 1, 1, 1}},
        {R::Density, core::GRAPH_ATTEN_COEF, core::GRAPH_ATTEN_COEF, {1, 1, 1, 1, 1}},
        {R::Crystal, core::GRAPH_TRANSMISSION, core::GRAPH_TRANSMISSION, {1, 1, 1, 1, 1}},
        {R::Anode, core::GRAPH_DUANE_HUNT, core::GRAPH_DUANE_HUNT, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        auto st = std::make_unique<ProgramState>();
        setAll(*st, 1);
        st->graphState = c.shown;
        core::invalidateGraphs(*st, c.changed);
        EXPECT_EQ(st->graphState, c.shownAfter);
        EXPECT_EQ(flags(*st), c.after);
    }
}

// A change is told by value: a density and none differ, two with none do
// not; the attenuation graph is drawn again after the absorber or the
// density changed, no other graph, and not after other parameters.
TEST(GraphKinds, ChangedParametersAndTheGraphDrawnAgain) {
    auto st = std::make_unique<ProgramState>();
    st->graphState = core::GRAPH_ATTEN_COEF;
    const core::ParameterValues before = core::parameterValues(*st);
    EXPECT_FALSE(core::changed(before, *st, core::Reference::Density));
    EXPECT_FALSE(core::redrawDue(*st, before));
    st->reference.anode = "Cu";
    st->reference.crystalTwoD = 402.7;
    st->params.countingTime = 10;
    EXPECT_TRUE(core::changed(before, *st, core::Reference::Crystal));
    EXPECT_FALSE(core::redrawDue(*st, before));
    st->reference.density = 6.5f;
    EXPECT_TRUE(core::changed(before, *st, core::Reference::Density));
    EXPECT_TRUE(core::redrawDue(*st, before));
    st->graphState = core::GRAPH_TRANSMISSION;
    EXPECT_FALSE(core::redrawDue(*st, before));
    st->graphState = core::GRAPH_ATTEN_COEF;
    st->reference.density = core::noValue;
    st->reference.absorber = "Zr";
    EXPECT_FALSE(core::changed(before, *st, core::Reference::Density));
    EXPECT_TRUE(core::redrawDue(*st, before));
}

}  // namespace
