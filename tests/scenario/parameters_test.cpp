// The Parámetros menu: the range of every numeric parameter (both ends
// accepted), the refusal and second question, what a changed value makes
// invalid, the text a value is offered as, and the abscissa choice.
#include "app/parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"
#include "vga/screen.h"

namespace {

using kvtest::contains;
using kvtest::fileRow;
using kvtest::typed;

// Each case drives the whole program through a key script in its own directory and reads the
// parameter from the state it ends in, so menu, entry, range check and storing are tested
// together.
TEST(Parameters, RangesAcceptBothEndsAndRefuseBeyond) {
    struct Case {
        char key;
        // A pointer to member, so that one loop can read the same parameter both from the state
        // after the run and from a freshly built set of start values.
        float core::AnalysisParams::*field;
        const char* typed;
        bool accepted;
        float expected;  // when accepted
    };
    using P = core::AnalysisParams;
    const Case cases[] = {
        {'A', &P::backgroundAtt, "1000", true, 1000.0f},
        {'A', &P::backgroundAtt, "1000.5", false, 0},
        {'A', &P::backgroundAtt, "-1", false, 0},
        {'N', &P::backgroundUnatt, "1000", true, 1000.0f},
        {'N', &P::backgroundUnatt, "1001", false, 0},
        {'E', &P::zeroError, "-10", true, -10.0f},
        {'E', &P::zeroError, "10", true, 10.0f},
        {'E', &P::zeroError, "-10.5", false, 0},
        // A text read only in part is refused, never stored as its start.
        {'E', &P::zeroError, "1,5", false, 0},
        {'E', &P::zeroError, "2e", false, 0},
        {'E', &P::zeroError, "abc", false, 0},
        {'E', &P::zeroError, "-", false, 0},
        {'E', &P::zeroError, " 2.5E0 ", true, 2.5f},
        {'D', &P::relativeShift, "-2", true, -2.0f},
        {'D', &P::relativeShift, "2.5", false, 0},
        {'C', &P::constantF, "1.001", true, 1.001f},
        {'C', &P::constantF, "1.002", false, 0},
        {'C', &P::constantF, "0", true, 0.0f},
        {'C', &P::constantF, "", true, 0.0f},  // no number: 0
        {'G', &P::absorberThickness, "0", true, 0.0f},
        {'G', &P::absorberThickness, "10", true, 10.0f},
        {'G', &P::absorberThickness, "1e39", false, 0},
    };
    // Frame rows of the entry fields: A 7, N 9, E 11, D 13, C 15, G 17.
    const std::string keys = "ANEDCG";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.key) + " " + c.typed);
        const std::filesystem::path dir = kvtest::tempDir("params");
        // These two are pieces of script, not results: each records the screen at the point where
        // it stands among the keys.
        const std::string msg = kvtest::textShot(dir / "msg");
        const std::string again = kvtest::textShot(dir / "again");
        // Accepted: the menu stays open and Esc leaves it. Refused: the
        // message, then the entry again with the old value, left with Esc.
        std::string script = std::string("P") + c.key + typed(c.typed);
        // The blank between the two shots dismisses the message. Without it the second shot would
        // still show the message and not the entry offered again.
        if (!c.accepted) script += msg + " " + again + "{esc}";
        script += "{esc}";
        auto run = kvtest::runScript(dir, script);

        // A default-built set holds the start values, which a refused entry must leave as they
        // were.
        const core::AnalysisParams start;
        const float now = run->st->params.*(c.field);
        if (c.accepted) {
            // Compared without tolerance: the typed "1.001" has to be stored as the very float
            // that the literal 1.001f gives.
            EXPECT_EQ(now, c.expected);
        } else {
            EXPECT_EQ(now, start.*(c.field));
            EXPECT_TRUE(contains(fileRow(dir / "msg", 15), "  Entrada no válida. "));
            // The entry's row follows from the key's place in `keys`: E is at index 2, so 7 + 2 *
            // 2 = 11, as listed above.
            const int frameRow = 7 + 2 * static_cast<int>(keys.find(c.key));
            // The blanks on both sides make the match cover the whole value: " 0 " is not found in
            // a field that still holds "1000.5".
            EXPECT_TRUE(contains(fileRow(dir / "again", frameRow),
                                 " " + app::shownAs(start.*(c.field)) + " "));
        }
        // Both save buffers empty means no box is left open, also after the longer way out of a
        // refused entry.
        EXPECT_TRUE(run->st->saveBuffer2.empty());
        EXPECT_TRUE(run->st->saveBuffer1.empty());
    }
}

// A fraction loses its leading zero, but zero itself keeps its digit. The refused cases above look
// for the value on the screen in this form.
TEST(Parameters, ValuesAreOfferedWithoutTheBlankOfThePositiveSign) {
    EXPECT_EQ(app::shownAs(0.0f), "0");
    EXPECT_EQ(app::shownAs(0.005f), ".005");
    EXPECT_EQ(app::shownAs(1.00068f), "1.00068");
    EXPECT_EQ(app::shownAs(-1.5f), "-1.5");
    EXPECT_EQ(app::shownAs(1000.0f), "1000");
}

// enterParameter / chooseAbscissa on a state set by the test; the whole
// screen text is recorded at each {text}.
struct Direct : kvtest::Direct {
    using kvtest::Direct::Direct;
    // Marks calculations as done without any data behind them, so a test can start from any
    // combination of graph and results.
    void setFlags(std::int16_t graph, std::int16_t t, std::int16_t a, std::int16_t l,
                  std::int16_t d) {
        st->graphState = graph;
        st->transmissionDone = t;
        st->attenCoefDone = a;
        st->lambdaLawDone = l;
        st->derivativeDone = d;
    }
};

// Calls the entry directly, without the menu around it, and compares the graph and the result
// flags with what should survive the change.
TEST(Parameters, ChangedValueInvalidatesWhatDependsOnIt) {
    struct Case {
        const char* name;
        char key;
        const char* value;
        std::int16_t graphBefore;
        std::int16_t graphAfter, transmission, coefficient, lambdaLaw;
    };
    // The thickness leaves the transmission valid and clears the coefficient and the lambda law,
    // so graphs 3 and 4 fall back to 2. The other parameters clear the transmission as well, so
    // graphs 2, 3 and 4 fall back to 1. Graphs 0, 1 and 5 stay in all cases.
    const Case cases[] = {
        {"thickness with the coefficient shown", 'G', "0.01", 3, 2, 1, 0, 0},
        {"thickness with the ln-ln plot shown", 'G', "0.01", 4, 2, 1, 0, 0},
        {"thickness with the transmission shown", 'G', "0.01", 2, 2, 1, 0, 0},
        {"F with the coefficient shown", 'C', "1", 3, 1, 0, 0, 0},
        {"background with the transmission shown", 'A', "5", 2, 1, 0, 0, 0},
        {"background with the ln-ln plot shown", 'N', "5", 4, 1, 0, 0, 0},
        {"shift with the derivative shown", 'D', "0.5", 5, 5, 0, 0, 0},
        {"zero error with no graph", 'E', "1", 0, 0, 0, 0, 0},
        {"zero error with the raw spectra shown", 'E', "-1", 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(typed(c.value));
        // All four flags start at 1, so a 0 afterwards can only come from the entry, and a 1 shows
        // that it left the flag alone.
        d.setFlags(c.graphBefore, 1, 1, 1, 1);
        app::enterParameter(*d.st, *d.ui, c.key);
        EXPECT_EQ(d.st->graphState, c.graphAfter);
        EXPECT_EQ(d.st->transmissionDone, c.transmission);
        EXPECT_EQ(d.st->attenCoefDone, c.coefficient);
        EXPECT_EQ(d.st->lambdaLawDone, c.lambdaLaw);
        EXPECT_EQ(d.st->derivativeDone, 1) << "a derivative is never invalidated";
        EXPECT_TRUE(d.platform->finished());
    }
}

TEST(Parameters, TheStoredValueOrEscChangesNothing) {
    struct Case {
        char key;
        // Held as a string because typed() returns a temporary; a plain pointer into it would
        // dangle once the table is built.
        std::string keys;
    };
    // A value typed again counts as unchanged only if its text reads back to the stored float. In
    // the last case 2 is above F's upper limit, so the blank dismisses the message and Esc leaves
    // the entry that follows.
    const Case cases[] = {
        {'C', typed("1.00068")},       // F's start value typed again
        {'G', typed(".005")},          // the thickness's
        {'A', typed("0")},             // a background's
        {'E', "5{esc}"},               // Esc after typing
        {'C', typed("2") + " {esc}"},  // refused, then Esc
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Direct d(c.keys);
        d.setFlags(core::GRAPH_ATTEN_COEF, 1, 1, 1, 0);
        const core::AnalysisParams before = d.st->params;
        app::enterParameter(*d.st, *d.ui, c.key);
        EXPECT_EQ(d.st->graphState, core::GRAPH_ATTEN_COEF);
        // One check for three flags that started at 1: with flags of 0 or 1, the sum is 3 only
        // while none has been cleared.
        EXPECT_EQ(d.st->transmissionDone + d.st->attenCoefDone + d.st->lambdaLawDone, 3);
        EXPECT_EQ(d.st->params.constantF, before.constantF);
        EXPECT_EQ(d.st->params.absorberThickness, before.absorberThickness);
        EXPECT_EQ(d.st->params.zeroError, before.zeroError);
        EXPECT_TRUE(d.platform->finished());
    }
}

TEST(Parameters, EntryBoxShowsTitlePromptAndValueAndRestoresTheScreen) {
    Direct d("{text open}{esc}");
    // Stripes on every fifth pixel row, in 16 colours by turns, give the box a patterned
    // background: a part not put back, or put back a few rows off, differs from the copy taken
    // next.
    for (int y = 0; y < 480; y += 5) d.screen->fillRect(0, y, 639, y + 1, (y / 5) % 16);
    const std::vector<std::uint8_t> before = d.frame();
    d.st->params.zeroError = -1.5f;
    app::enterParameter(*d.st, *d.ui, 'E');
    ASSERT_EQ(d.snapshots.size(), 1u);
    std::istringstream in(d.snapshots[0]);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // The rows are indexed below up to 29, so a short snapshot has to stop the test here. Screen
    // rows count from 1, the vector from 0: row 9 is rows[8].
    ASSERT_EQ(rows.size(), 30u);
    // Title on row 9, the value in the field on row 11.
    EXPECT_TRUE(contains(rows[8], " Error de cero")) << rows[8];
    EXPECT_TRUE(contains(rows[10], "-1.5 ")) << rows[10];
    // rfind from position 0 asks whether the row begins with the prompt, not merely whether it
    // contains it.
    EXPECT_EQ(rows[29].rfind("Comparar la posición del pico K alfa", 0), 0u);
    EXPECT_EQ(d.st->menus.boxes().paramEntry.header.row, 9);
    // Everything put back except the help line, which keeps the prompt.
    std::size_t changed = 0;
    const std::vector<std::uint8_t> after = d.frame();
    // The 480 pixel rows hold 30 text rows of 16, so the first 464 are text rows 1 to 29 and the
    // help line on row 30 is left out. Differences are counted to give one failure instead of one
    // for each pixel.
    for (std::size_t i = 0; i < static_cast<std::size_t>(vga::kWidth) * 464; ++i) {
        if (after[i] != before[i]) ++changed;
    }
    EXPECT_EQ(changed, 0u);
    EXPECT_TRUE(d.st->saveBuffer2.empty());
}

TEST(Parameters, AbscissaChoiceClosesParametrosOnlyWhenMade) {
    struct Case {
        const char* name;
        std::int16_t modeBefore;
        const char* keys;
        bool chosen;
        std::int16_t modeAfter;
        const char* helpAtOpening;
    };
    const char* angle = "Dibuja los espectros en función del ángulo.";
    const char* lambda = "Dibuja los espectros en función de lambda.";
    // Enter takes the item the box opened on, which is the current mode. Choosing the mode already
    // set still counts as a choice; only Esc does not.
    const Case cases[] = {
        {"angle chosen", core::ABSCISSA_LAMBDA, "{text o}A", true, core::ABSCISSA_ANGLE, lambda},
        {"lambda again", core::ABSCISSA_LAMBDA, "{text o}{enter}", true, core::ABSCISSA_LAMBDA,
         lambda},
        {"lambda chosen", core::ABSCISSA_ANGLE, "{text o}l", true, core::ABSCISSA_LAMBDA, angle},
        {"esc", core::ABSCISSA_ANGLE, "{text o}{esc}", false, core::ABSCISSA_ANGLE, angle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(c.keys);
        d.st->abscissaMode = c.modeBefore;
        // Any value other than -1 serves here: a choice must reset it to -1, while Esc must leave
        // it as it is.
        d.st->menus.parametrosMem.current = 13;
        EXPECT_EQ(app::chooseAbscissa(*d.st, *d.ui), c.chosen);
        EXPECT_EQ(d.st->abscissaMode, c.modeAfter);
        EXPECT_EQ(d.st->menus.parametrosMem.current, c.chosen ? -1 : 13);
        ASSERT_EQ(d.snapshots.size(), 1u);
        // The help line shows the item the box opened on.
        EXPECT_TRUE(contains(d.snapshots[0], c.helpAtOpening));
        EXPECT_TRUE(d.st->saveBuffer2.empty());
    }
}

TEST(Parameters, MenuClosesAfterTheAbscissaAndReopensWhereItWas) {
    const std::filesystem::path dir = kvtest::tempDir("abscisa");
    auto shot = [&dir](const char* name) { return kvtest::textShot(dir / name); };
    // PbA opens the menu, goes to the abscissa and takes the angle, which also closes the menu. In
    // the last part, E opens the zero error's entry, the first Esc leaves the entry and the second
    // the menu. The menu then reopens on that item, so Esc keeps the place that Salir resets.
    auto run = kvtest::runScript(dir, std::string("PbA") + shot("bar") +
                                          // Reopens on the abscissa item; after Salir on the first.
                                          "P" + shot("reopen") + "S" + "P" + shot("first") +
                                          "E{esc}{esc}P" + shot("zero"));
    EXPECT_EQ(run->st->abscissaMode, core::ABSCISSA_ANGLE);
    // The help line tells where the program is: this text belongs to the bar, so the menu has
    // closed by itself after the choice.
    EXPECT_TRUE(contains(fileRow(dir / "bar", 30), "Entrada de los parámetros del cálculo."));
    EXPECT_TRUE(contains(fileRow(dir / "reopen", 30), "Elegir lambda o ángulo como abscisa"));
    EXPECT_TRUE(
        contains(fileRow(dir / "first", 30), "Lectura del fondo (1/s) del espectro atenuado."));
    EXPECT_TRUE(contains(fileRow(dir / "zero", 30), "Error de cero espectro no atenuado"));
    // The script reads no spectrum, so changing the abscissa must not bring up a graph.
    EXPECT_EQ(run->st->graphState, core::GRAPH_NONE);
}

}  // namespace
