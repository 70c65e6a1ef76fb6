// The Calcular commands on small hand-made spectra, called directly on a
// prepared state with keys from a script: what they store, which points they
// leave out, how often an error is shown, and the result texts. Expected
// numbers are worked out by hand in the comments.
#include "analysis/commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/region.h"
#include "core/errors.h"
#include "core/menus.h"
#include "core/state.h"
#include "graphs/graph_window.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/frames.h"
#include "tests/support/harness.h"
#include "toolkit/menu_screen.h"
#include "toolkit/text.h"
#include "toolkit/ui.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

using core::PointArray;
using kvtest::contains;

struct Direct : kvtest::Direct {
    using kvtest::Direct::Direct;

    // Runs a command; false when it asked for more keys than the script has.
    template <class Command>
    bool run(Command command) {
        try {
            outcome = command(*st, *ui);
            return true;
        } catch (const platform::ProgramEnd&) {
            return false;
        }
    }
    // What the last command left to its menu.
    std::optional<toolkit::MenuOutcome> outcome;
    // Messages shown so far (each message box rings the bell once).
    long messages() const { return ui->bells; }

    void attenuated(std::initializer_list<std::pair<float, float>> points) {
        fill(st->attenuated.lambda, st->attenuated.rate, st->attenuated.count, points);
        st->attenuated.loaded = 1;
        st->attenuated.fileName = "ATT.DAT";
    }
    void unattenuated(std::initializer_list<std::pair<float, float>> points) {
        fill(st->unattenuated.lambda, st->unattenuated.rate, st->unattenuated.count, points);
        st->unattenuated.loaded = 1;
        st->unattenuated.fileName = "UNATT.DAT";
    }
    // (x, y) of graph points, e.g. the transmission curve.
    static void fill(PointArray& x, PointArray& y, std::int16_t& n,
                     std::initializer_list<std::pair<float, float>> points) {
        n = 0;
        for (const auto& [px, py] : points) {
            ++n;
            x[n] = px;
            y[n] = py;
        }
    }
    void limits(float xMin, float xMax, float yMin, float yMax) {
        st->limits = core::WindowLimits{xMin, xMax, yMin, yMax};
    }
    std::vector<float> values(const PointArray& a, int n) const {
        return std::vector<float>(a.begin() + 1, a.begin() + 1 + n);
    }
};

// --- the menu --------------------------------------------------------------

TEST(CalcularMenu, EveryCommandItemHasOneRowAndEveryRowAnItem) {
    core::Menus menus;
    core::buildMenus(menus);
    EXPECT_EQ(kvtest::tableKeys(analysis::kCalcularCommands),
              kvtest::commandItemKeys(menus.boxes().calcular));
}

// --- transmission -----------------------------------------------------------

TEST(TransmissionCommand, IdenticalGridsWithoutCorrectionsGiveRoverR) {
    Direct d("");
    d.st->params.constantF = 1;
    d.unattenuated({{60, 100}, {61, 200}, {62, 400}, {63, 800}, {64, 1000}});
    d.attenuated({{60, 50}, {61, 20}, {62, 100}, {63, 400}, {64, 900}});
    d.st->graphState = core::GRAPH_SPECTRA;
    // Every result computed before: those worked out from the transmission
    // are computed no longer, the others stay.
    d.st->attenCoefDone = d.st->lambdaLawDone = d.st->derivativeDone = d.st->duaneHuntDone = 1;
    ASSERT_TRUE(d.run(analysis::computeTransmission));

    EXPECT_EQ(d.st->attenCoefDone, 0);
    EXPECT_EQ(d.st->lambdaLawDone, 0);
    EXPECT_EQ(d.st->derivativeDone, 1);
    EXPECT_EQ(d.st->duaneHuntDone, 1);
    EXPECT_EQ(d.st->curves.transmission.count, 5);
    EXPECT_EQ(d.values(d.st->curves.transmission.y, 5),
              (std::vector<float>{.5f, .1f, .25f, .5f, .9f}));
    EXPECT_EQ(d.values(d.st->curves.transmission.x, 5), (std::vector<float>{60, 61, 62, 63, 64}));
    EXPECT_EQ(d.st->graphState, core::GRAPH_TRANSMISSION);
    EXPECT_EQ(d.st->transmissionDone, 1);
    EXPECT_EQ(d.outcome, toolkit::MenuOutcome::Close) << "the menu closes on a drawn curve";
    EXPECT_EQ(d.messages(), 0);
}

TEST(TransmissionCommand, ShiftsPointsLeftOutAndTheThreePointMinimum) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> att;
        float zeroError, shift;
        std::vector<float> T, lambda;
    };
    // Unattenuated: rate 100 at 69 pm rising by 100 per pm to 400 at 72 pm.
    const Case cases[] = {
        // 70 pm read at 69.5 (rate 150), stored at 70 - 2 - 0.5.
        {"zero error 2 and shift 0.5", {{70, 75}}, 2, 0.5f, {.5f}, {67.5f}},
        {"outside the unattenuated range",
         {{68.9f, 10}, {69, 50}, {72, 100}, {72.1f, 10}},
         0,
         0,
         {.5f, .25f},
         {69, 72}},
        // 0 is accepted, 1 and negative values are not; f2 = 0 here.
        {"acceptance 0 <= T < 1",
         {{69, 0}, {70, 200}, {71, 600}, {72, 399}},
         0,
         0,
         {0, 399.0f / 400},
         {69, 72}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d("");
        d.st->params.constantF = 1;
        d.st->params.zeroError = c.zeroError;
        d.st->params.relativeShift = c.shift;
        d.unattenuated({{69, 100}, {70, 200}, {71, 300}, {72, 400}});
        d.fill(d.st->attenuated.lambda, d.st->attenuated.rate, d.st->attenuated.count, {});
        for (const auto& [x, y] : c.att) {
            ++d.st->attenuated.count;
            d.st->attenuated.lambda[d.st->attenuated.count] = x;
            d.st->attenuated.rate[d.st->attenuated.count] = y;
        }
        d.st->attenuated.loaded = 1;
        d.st->graphState = core::GRAPH_SPECTRA;
        ASSERT_TRUE(d.run(analysis::computeTransmission));
        const int n = static_cast<int>(c.T.size());
        ASSERT_EQ(d.st->curves.transmission.count, n);
        EXPECT_EQ(d.values(d.st->curves.transmission.y, n), c.T);
        EXPECT_EQ(d.values(d.st->curves.transmission.x, n), c.lambda);
        // Fewer than three points: nothing shown, no message, menu open.
        EXPECT_EQ(d.st->graphState, core::GRAPH_SPECTRA);
        EXPECT_EQ(d.st->transmissionDone, 0);
        EXPECT_EQ(d.outcome, toolkit::MenuOutcome::KeepOpen);
        EXPECT_EQ(d.messages(), 0);
    }
}

TEST(TransmissionCommand, DescendingUnattenuatedSpectrumBracketsNothing) {
    Direct d("");
    d.unattenuated({{72, 400}, {71, 300}, {70, 200}, {69, 100}});
    d.attenuated({{69.5f, 50}, {70.5f, 60}, {71.5f, 70}});
    d.st->graphState = core::GRAPH_SPECTRA;
    ASSERT_TRUE(d.run(analysis::computeTransmission));
    EXPECT_EQ(d.st->curves.transmission.count, 0);
    EXPECT_EQ(d.st->graphState, core::GRAPH_SPECTRA);
    EXPECT_EQ(d.messages(), 0);
}

TEST(TransmissionCommand, FailingPointIsLeftOutAndItsErrorShownOnce) {
    // f1 = 100 and R = 100 at 70 and 72 pm: those denominators are zero. The
    // other points keep their own T (no value carried over from the point
    // before), and "División por cero" is shown once for the run.
    Direct d("{text msg}x");
    d.st->params.constantF = 1;
    d.st->params.backgroundUnatt = 100;
    d.unattenuated({{69, 300}, {70, 100}, {71, 500}, {72, 100}, {73, 900}});
    d.attenuated({{69, 150}, {70, 80}, {71, 300}, {72, 90}, {73, 500}});
    d.st->graphState = core::GRAPH_SPECTRA;
    d.st->errorPolicy = core::ErrorPolicy::Reporting;
    ASSERT_TRUE(d.run(analysis::computeTransmission)) << "a second message asked for a key";
    EXPECT_EQ(d.messages(), 1);
    EXPECT_TRUE(contains(d.row(0, 15), "División por cero"));
    // T = (r - 0) / (R - 100): 150/200, 300/400, 500/800.
    ASSERT_EQ(d.st->curves.transmission.count, 3);
    EXPECT_EQ(d.values(d.st->curves.transmission.y, 3), (std::vector<float>{.75f, .75f, .625f}));
    EXPECT_EQ(d.values(d.st->curves.transmission.x, 3), (std::vector<float>{69, 71, 73}));
    EXPECT_EQ(d.st->ioError, science::error::kDivisionByZero);
}

// --- attenuation coefficient and ln-ln values ---------------------------------

TEST(AttenuationCommand, FailingPointsHaveNoValueAndOneMessageEach) {
    struct Case {
        const char* name;
        float thickness;
        std::vector<float> T;
        std::vector<float> mu;  // NaN: no value
        const char* message;
        long bells;  // the message's, and the empty graph's when no point has a value
    };
    const float none = core::noValue;
    const Case cases[] = {
        // -ln(0.5) / 0.005 = 138.629..., -ln(0.25) / 0.005 = 277.258...
        {"T = 0 has no logarithm",
         0.005f,
         {.5f, 0, .25f, 0},
         {138.62944f, none, 277.25887f, none},
         "Llamada a una función con un parámetro erróneo",
         1},
        {"a thickness of 0 divides every point by zero",
         0,
         {.5f, .4f, .25f, .2f},
         {none, none, none, none},
         "División por cero",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d("{text msg}x");
        d.st->params.absorberThickness = c.thickness;
        d.st->curves.transmission.count = 4;
        for (int i = 1; i <= 4; ++i) {
            d.st->curves.transmission.x[i] = static_cast<float>(59 + i);
            d.st->curves.transmission.y[i] = c.T[static_cast<std::size_t>(i - 1)];
        }
        d.st->transmissionDone = d.st->lambdaLawDone = d.st->derivativeDone = 1;
        d.st->duaneHuntDone = 1;
        d.st->graphState = core::GRAPH_TRANSMISSION;
        d.st->errorPolicy = core::ErrorPolicy::Reporting;
        ASSERT_TRUE(d.run(analysis::computeAttenuationCoefficient));
        // The lambda-cube law is worked out from it: computed no longer.
        EXPECT_EQ(d.st->lambdaLawDone, 0);
        EXPECT_EQ(d.st->transmissionDone, 1);
        EXPECT_EQ(d.st->derivativeDone, 1);
        EXPECT_EQ(d.st->duaneHuntDone, 1);
        EXPECT_EQ(d.messages(), c.bells);
        EXPECT_TRUE(contains(d.row(0, 15), c.message)) << d.row(0, 15);
        for (int i = 1; i <= 4; ++i) {
            const float mu = d.st->curves.attenCoef.y[i];
            const float expected = c.mu[static_cast<std::size_t>(i - 1)];
            if (std::isnan(expected))
                EXPECT_FALSE(core::hasValue(mu)) << i;
            else
                EXPECT_NEAR(mu, expected, 1e-3) << i;
        }
        EXPECT_EQ(d.st->graphState, core::GRAPH_ATTEN_COEF);
        EXPECT_EQ(d.st->attenCoefDone, 1);
    }
}

TEST(LambdaLawCommand, LogarithmsSkipPointsWithoutValueAndEscLeavesThePlot) {
    // Keys: one to end the start wait, Esc in the selection.
    Direct d("x{esc}");
    d.fill(d.st->curves.attenCoef.x, d.st->curves.attenCoef.y, d.st->curves.attenCoef.count,
           {{50, 100}, {60, core::noValue}, {70, 1}, {80, 0.5f}});
    d.st->attenCoefDone = d.st->transmissionDone = d.st->derivativeDone = 1;
    d.st->duaneHuntDone = 1;
    d.st->graphState = core::GRAPH_ATTEN_COEF;
    d.limits(3.9f, 4.4f, -1, 5);
    ASSERT_TRUE(d.run(analysis::checkLambdaLaw));
    // Nothing is worked out from it: the other results stay.
    EXPECT_EQ(d.st->attenCoefDone, 1);
    EXPECT_EQ(d.st->transmissionDone, 1);
    EXPECT_EQ(d.st->derivativeDone, 1);
    EXPECT_EQ(d.st->duaneHuntDone, 1);
    EXPECT_EQ(d.messages(), 0) << "a missing value is not a second error";
    const PointArray& lnMu = d.st->curves.lambdaLaw.y;
    const PointArray& lnLambda = d.st->curves.lambdaLaw.x;
    EXPECT_NEAR(lnMu[1], 4.6051702, 1e-6);  // ln 100
    EXPECT_FALSE(core::hasValue(lnMu[2]));
    EXPECT_EQ(lnMu[3], 0);
    EXPECT_NEAR(lnMu[4], -0.6931472, 1e-6);
    EXPECT_NEAR(lnLambda[2], 4.0943446, 1e-6);  // ln 60 has a value
    EXPECT_EQ(d.st->graphState, core::GRAPH_LAMBDA_LAW);
    EXPECT_EQ(d.st->lambdaLawDone, 1) << "set once the plot is drawn, fit or no fit";
    EXPECT_EQ(d.st->workCount, 3) << "the point without a value is not in the work list";
    EXPECT_EQ(d.st->errorPolicy, core::ErrorPolicy::Reporting);
    EXPECT_EQ(d.outcome, toolkit::MenuOutcome::Close);
    EXPECT_TRUE(d.platform->finished());
}

TEST(LambdaLawCommand, FitOnPowerLawPointsShowsSAndCk) {
    // mu = 0.002 * lambda^2.7 at 40, 45, ..., 60 pm; the whole list chosen.
    // S = 2.7 is shown as 2.7, or as 2.69 when the fit lands a hair below
    // it (rounded down). Ck = 0.002 likewise: .002 exactly, else in the
    // exponent form of its number text, 2E-3 or 1.99E-3.
    Direct d("x{enter}{text box}y");
    std::int16_t n = 0;
    for (float lambda = 40; lambda <= 60; lambda += 5) {
        ++n;
        d.st->curves.attenCoef.x[n] = lambda;
        d.st->curves.attenCoef.y[n] =
            static_cast<float>(0.002 * std::pow(static_cast<double>(lambda), 2.7));
    }
    d.st->curves.attenCoef.count = n;
    d.st->attenCoefDone = 1;
    d.limits(3.6f, 4.2f, 3, 6);
    ASSERT_TRUE(d.run(analysis::checkLambdaLaw));
    ASSERT_EQ(d.snapshots.size(), 1u);
    const std::string s = d.row(0, 7), ck = d.row(0, 8);
    EXPECT_TRUE(contains(s, " S : 2.7 ") || contains(s, " S : 2.69 ")) << s;
    EXPECT_TRUE(contains(ck, " Ck: .002 ") || contains(ck, " Ck: 2E-3 ") ||
                contains(ck, " Ck: 1.99E-3 "))
        << ck;
    EXPECT_EQ(d.messages(), 0);
}

// The lambda-cube law asks with the absorption edge's Spanish texts, as they
// stand; in English it asks for the stretch to fit, and the edge still for
// its region.
TEST(LambdaLawCommand, EnglishAsksForTheStretchToFit) {
    toolkit::Texts english;
    ASSERT_TRUE(english.loadMo(kvtest::readFile(std::filesystem::path(KV_BINARY_DIR) /
                                                "locale/en/LC_MESSAGES/kelvano.mo")));
    struct Case {
        bool inEnglish, lambdaLaw;
        const char *prompt, *workingLine;
    };
    const Case cases[] = {
        {false, true, " Seleccionar la región del borde de absorción con (Ctrl) + flechas. ",
         "Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar Return"},
        {true, true, " Select the stretch to fit the lambda-cube law with (Ctrl) + arrows. ",
         "Mark the stretch to fit with (Ctrl) + arrows and press Return"},
        {true, false, " Select the region of the absorption edge with (Ctrl) + arrows. ",
         "Mark the region of the absorption edge with (Ctrl) + arrows and press Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        Direct d("{text prompt}x{text working}{esc}");
        if (c.inEnglish) d.ui->texts = &english;
        auto& curve = c.lambdaLaw ? d.st->curves.attenCoef : d.st->curves.transmission;
        d.fill(curve.x, curve.y, curve.count, {{50, .2f}, {60, .4f}, {70, .6f}});
        (c.lambdaLaw ? d.st->attenCoefDone : d.st->transmissionDone) = 1;
        d.st->graphState = c.lambdaLaw ? core::GRAPH_ATTEN_COEF : core::GRAPH_TRANSMISSION;
        d.limits(c.lambdaLaw ? 3.8f : 40, c.lambdaLaw ? 4.4f : 80, -3, 1);
        ASSERT_TRUE(
            d.run(c.lambdaLaw ? analysis::checkLambdaLaw : analysis::evaluateAbsorptionEdge));
        ASSERT_EQ(d.snapshots.size(), 2u);
        EXPECT_TRUE(contains(d.row(0, 14), c.prompt)) << d.row(0, 14);
        EXPECT_TRUE(contains(d.row(1, 30), c.workingLine)) << d.row(1, 30);
    }
}

// --- lines -------------------------------------------------------------------

// Líneas' question and what its keys do fit the screen in either language.
TEST(LinesCommand, TheQuestionAndItsHelpLineFitTheScreen) {
    toolkit::Texts english;
    ASSERT_TRUE(english.loadMo(kvtest::readFile(std::filesystem::path(KV_BINARY_DIR) /
                                                "locale/en/LC_MESSAGES/kelvano.mo")));
    struct Case {
        bool inEnglish;
        const char *question, *help;
    };
    const Case cases[] = {
        {false, "¿Ajustar 2d de un cristal desconocido? (S/N)",
         "S: 2d con las líneas de tablas; otra tecla: lambdas y desplazamiento angular."},
        {true, "Fit the 2d of an unknown crystal? (Y/N)",
         "Y: 2d from the tabulated lines; another key: the lambdas and the angle offset."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.help);
        Direct d("{text question}n");  // no spectrum: its message asks for a key past the script
        if (c.inEnglish) d.ui->texts = &english;
        d.run(analysis::analyseLineSpectrum);
        ASSERT_GE(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 15), c.question)) << d.row(0, 15);
        EXPECT_EQ(toolkit::rtrim(d.row(0, 30)), c.help);
    }
}

// --- absorption edge ------------------------------------------------------------

TEST(EdgeCommand, MidpointOfTheChosenEndsRoundedDown) {
    struct Case {
        float last;
        const char* shown;
    };
    // Ends at 69.5 and 70.3 pm: 69.9; at 69.5 and 70.35: 69.925 shown 69.92.
    const Case cases[] = {{70.3f, " lambda(K): 69.9 (pm)"}, {70.35f, " lambda(K): 69.92 (pm)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // Start wait, then the first end one point right (69 -> 69.5) and the
        // last one point left (71 -> c.last), Return, the box, a key.
        Direct d("x{right}{ctrl-left}{enter}{text box}y");
        d.fill(d.st->curves.transmission.x, d.st->curves.transmission.y,
               d.st->curves.transmission.count,
               {{69, .1f}, {69.5f, .15f}, {c.last, .6f}, {71, .7f}});
        d.st->transmissionDone = 1;
        d.st->graphState = core::GRAPH_TRANSMISSION;
        d.limits(68, 72, 0, 1);
        ASSERT_TRUE(d.run(analysis::evaluateAbsorptionEdge));
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 7), c.shown)) << d.row(0, 7);
        EXPECT_TRUE(
            contains(d.row(0, 30), " Pulsar cualquier tecla para volver al menú principal."));
        EXPECT_EQ(d.st->graphState, core::GRAPH_TRANSMISSION);
        EXPECT_EQ(d.st->errorPolicy, core::ErrorPolicy::Reporting);
    }
}

TEST(EdgeCommand, ResultBoxGoesAwayByItselfAfter120Seconds) {
    // No key after Return: 119.5 s keep the box, 120 s end the command.
    Direct d("x{enter}{wait 119.5}{text still}{wait 0.5}");
    d.fill(d.st->curves.transmission.x, d.st->curves.transmission.y,
           d.st->curves.transmission.count, {{69, .1f}, {70, .5f}, {71, .7f}});
    d.st->transmissionDone = 1;
    d.st->graphState = core::GRAPH_TRANSMISSION;
    d.limits(68, 72, 0, 1);
    ASSERT_TRUE(d.run(analysis::evaluateAbsorptionEdge));
    ASSERT_EQ(d.snapshots.size(), 1u);
    EXPECT_TRUE(contains(d.row(0, 7), " lambda(K): 70 (pm)")) << d.row(0, 7);
    EXPECT_FALSE(contains(vga::rowText(*d.screen, 7), "lambda(K)")) << "redrawn without the box";
    EXPECT_TRUE(d.platform->finished());
}

TEST(EdgeCommand, TooFewPointsInTheWindowShowOneMessage) {
    Direct d("x{text msg}y");
    d.fill(d.st->curves.transmission.x, d.st->curves.transmission.y,
           d.st->curves.transmission.count, {{60, .1f}, {70, .5f}, {80, .9f}});
    d.st->transmissionDone = 1;
    d.st->graphState = core::GRAPH_TRANSMISSION;
    d.limits(65, 75, 0, 1);  // one point inside
    ASSERT_TRUE(d.run(analysis::evaluateAbsorptionEdge));
    EXPECT_EQ(d.messages(), 1);
    EXPECT_TRUE(contains(d.row(0, 15), "  Menos de dos puntos en la ventana del dibujo."));
    EXPECT_TRUE(d.platform->finished());
}

// --- peak intensity ---------------------------------------------------------------

// Baseline 10 and a triangle of height 50 from x = 10 to 30 (apex 60 at
// x = 20), points at x = 0..40: whole integers, so every sum is exact.
void triangle(Direct& d) {
    core::Spectrum& s = d.st->attenuated;
    d.st->attenuated.count = 41;
    for (int i = 1; i <= 41; ++i) {
        const int x = i - 1;
        s.lambda[i] = static_cast<float>(x);
        s.angle[i] = static_cast<float>(x) / 10;
        s.rate[i] = static_cast<float>(10 + std::max(0, 50 - 5 * std::abs(x - 20)));
    }
    d.st->attenuated.loaded = 1;
    d.st->attenuated.fileName = "PICO.DAT";
    d.st->params.constantF = 1;
    d.st->graphState = core::GRAPH_SPECTRA;  // the limits below stay in force
}

TEST(PeakCommand, IntensityAboveTheBaselineOfTheChosenStretch) {
    std::string narrow = "x";
    for (int i = 0; i < 15; ++i) narrow += "{right}{ctrl-left}";
    struct Case {
        const char* name;
        std::string keys;
        std::int16_t abscissa;
        const char* shown;
    };
    const Case cases[] = {
        // Whole list: h w / 2 = 50 * 20 / 2 = 500.
        {"whole peak", "x{enter}", core::ABSCISSA_LAMBDA, " Intensidad: 500 (1/s*pm)"},
        // Points 16..26 (x 15..25, both at 35): above 35 the triangle of
        // height 25 and width 10 gives 125.
        {"top of the peak", narrow + "{enter}", core::ABSCISSA_LAMBDA, " Intensidad: 125 (1/s*pm)"},
        // Against the angle (x / 10) the same area is 50, in 1/s.
        {"angle abscissa", "x{enter}", core::ABSCISSA_ANGLE, " Intensidad: 50 (1/s)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(c.keys + "{text box}y");
        triangle(d);
        d.st->abscissaMode = c.abscissa;
        const float xMax = c.abscissa == core::ABSCISSA_ANGLE ? 4.5f : 45;
        d.limits(-1, xMax, 0, 70);
        ASSERT_TRUE(d.run(analysis::integratePeak));
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 7), c.shown)) << d.row(0, 7);
        EXPECT_EQ(d.st->attenuated.loaded, 1);
        EXPECT_EQ(d.st->graphState, core::GRAPH_SPECTRA);
        EXPECT_EQ(d.st->errorPolicy, core::ErrorPolicy::Reporting);
        EXPECT_EQ(d.outcome, toolkit::MenuOutcome::Close);
    }
}

// The screen without its help line (row 30), which the commands write to.
std::vector<std::uint8_t> aboveHelpLine(const std::vector<std::uint8_t>& frame) {
    return {frame.begin(), frame.begin() + vga::kWidth * (vga::kHeight - 16)};
}

TEST(PeakCommand, EscPathsComputeNothingAndRestoreTheLoadedFlags) {
    struct Case {
        const char* name;
        std::string keys;
        bool both;
    };
    const Case cases[] = {
        {"Esc at the start wait", "{esc}", false},
        {"Esc in the selection", "x{right}{esc}", false},
        {"Esc in the Espectro box", "{esc}", true},
        {"unattenuated chosen, Esc at the start", "1{esc}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(c.keys);
        triangle(d);
        if (c.both) d.unattenuated({{0, 5}, {20, 50}, {40, 5}});
        d.limits(-1, 45, 0, 70);
        graphs::drawGraphWindow(*d.st, *d.ui);  // the graph as the user sees it
        const std::vector<std::uint8_t> before = d.frame();
        ASSERT_TRUE(d.run(analysis::integratePeak));
        EXPECT_TRUE(d.platform->finished()) << "no result box waited for a key";
        EXPECT_TRUE(aboveHelpLine(d.frame()) == aboveHelpLine(before))
            << "the graph is drawn as it was";
        EXPECT_EQ(d.st->attenuated.loaded, 1);
        EXPECT_EQ(d.st->unattenuated.loaded, c.both ? 1 : 0);
        EXPECT_EQ(d.outcome, toolkit::MenuOutcome::Close);
        EXPECT_EQ(d.messages(), 0);
    }
}

// --- derivative ---------------------------------------------------------------

TEST(DerivativeCommand, DerivativeOfTheCorrectedRatesOfTheChosenSpectrum) {
    // Both loaded, "2" chooses the attenuated spectrum: R = 3x + 1 at
    // uneven wavelengths, angles x / 10.
    Direct d("2");
    d.unattenuated({{1, 1}, {2, 2}, {3, 3}});
    core::Spectrum& s = d.st->attenuated;
    const float xs[] = {10, 10.5f, 11.5f, 12, 14};
    d.st->attenuated.count = 5;
    for (int i = 1; i <= 5; ++i) {
        s.lambda[i] = xs[i - 1];
        s.angle[i] = xs[i - 1] / 10;
        s.rate[i] = 3 * xs[i - 1] + 1;
    }
    d.st->attenuated.loaded = 1;
    d.st->attenuated.fileName = "ATT.DAT";
    d.st->graphState = core::GRAPH_SPECTRA;

    // F = 1: dR/dx = 3 at every point, ends included. The other results
    // stay computed.
    d.st->params.constantF = 1;
    d.st->transmissionDone = d.st->attenCoefDone = d.st->lambdaLawDone = 1;
    d.st->duaneHuntDone = 1;
    ASSERT_TRUE(d.run(analysis::computeDerivative));
    EXPECT_EQ(
        d.st->transmissionDone + d.st->attenCoefDone + d.st->lambdaLawDone + d.st->duaneHuntDone,
        4);
    EXPECT_EQ(d.st->curves.derivative.from, 2);
    EXPECT_EQ(d.st->curves.derivative.count, 5);
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(d.st->curves.derivative.y[i], 3, 1e-4) << i;
        EXPECT_EQ(d.st->curves.derivativeOf.rate[i], s.rate[i]) << "the measured rate is kept";
        EXPECT_EQ(d.st->curves.derivativeOf.angle[i], s.angle[i]);
    }
    EXPECT_EQ(d.st->graphState, core::GRAPH_DERIVATIVE);
    EXPECT_EQ(d.st->derivativeDone, 1);
    EXPECT_EQ(d.st->errorPolicy, core::ErrorPolicy::Reporting);

    // F = 1.001 and the angle as abscissa: the derivative is that of
    // R F^R, here the three-point slope of the corrected rates at the
    // inner point 3 (angles 1.05, 1.15, 1.2).
    Direct e("2");
    e.st->attenuated = s;
    e.st->attenuated.count = 5;
    e.st->attenuated.loaded = 1;
    e.unattenuated({{1, 1}, {2, 2}, {3, 3}});
    e.st->params.constantF = 1.001f;
    e.st->abscissaMode = core::ABSCISSA_ANGLE;
    ASSERT_TRUE(e.run(analysis::computeDerivative));
    const double F = static_cast<double>(1.001f);
    auto corrected = [&](int i) {
        const double r = s.rate[i];
        return r * std::pow(F, r);
    };
    const double x0 = s.angle[2], x1 = s.angle[3], x2 = s.angle[4];
    const double slope = corrected(2) * (x1 - x2) / ((x0 - x1) * (x0 - x2)) +
                         corrected(3) * (2 * x1 - x0 - x2) / ((x1 - x0) * (x1 - x2)) +
                         corrected(4) * (x1 - x0) / ((x2 - x0) * (x2 - x1));
    EXPECT_NEAR(e.st->curves.derivative.y[3], slope, 1e-4 * std::fabs(slope));
}

TEST(DerivativeCommand, SingularWindowIsReportedOnceAndEscEndsTheCommand) {
    // Equal wavelengths at points 2 and 3: the windows holding both are
    // singular; with reportCalcErrors "División por cero" is shown once.
    // The other windows give the slope 2x of the parabola R = x^2.
    Direct d("{text msg}x");
    d.attenuated({{10, 100}, {11, 121}, {11, 121}, {12, 144}, {13, 169}, {14, 196}});
    d.st->params.constantF = 1;
    d.st->config.reportCalcErrors = 1;
    ASSERT_TRUE(d.run(analysis::computeDerivative));
    EXPECT_EQ(d.messages(), 1);
    EXPECT_TRUE(contains(d.row(0, 15), "División por cero"));
    for (int i : {1, 2, 3}) EXPECT_FALSE(core::hasValue(d.st->curves.derivative.y[i])) << i;
    EXPECT_NEAR(d.st->curves.derivative.y[4], 24, 1e-3);
    EXPECT_NEAR(d.st->curves.derivative.y[5], 26, 1e-3);
    EXPECT_NEAR(d.st->curves.derivative.y[6], 28, 1e-3);
    EXPECT_EQ(d.st->lastError, science::error::kDivisionByZero);

    // Esc in the Espectro box: the earlier derivative stays as it was.
    Direct esc("{esc}");
    esc.attenuated({{10, 1}, {11, 2}, {12, 3}});
    esc.unattenuated({{10, 1}, {11, 2}, {12, 3}});
    esc.st->curves.derivative.count = 2;
    esc.st->curves.derivative.y[1] = 42;
    esc.st->curves.derivative.from = 1;
    esc.st->graphState = core::GRAPH_SPECTRA;
    graphs::initLimits(*esc.st);
    graphs::drawGraphWindow(*esc.st, *esc.ui);
    const std::vector<std::uint8_t> before = esc.frame();
    ASSERT_TRUE(esc.run(analysis::computeDerivative));
    EXPECT_TRUE(aboveHelpLine(esc.frame()) == aboveHelpLine(before))
        << "the graph is drawn as it was";
    EXPECT_EQ(esc.st->curves.derivative.count, 2);
    EXPECT_EQ(esc.st->curves.derivative.y[1], 42);
    EXPECT_EQ(esc.st->curves.derivative.from, 1);
    EXPECT_EQ(esc.st->derivativeDone, 0);
    EXPECT_EQ(esc.st->graphState, core::GRAPH_SPECTRA);
}

}  // namespace

// --- the fill of the peak area ----------------------------------------------------

// Keys from a queue; the pseudo-key "SNAP" copies the frame instead.
class FramePlatform : public kvtest::QueuePlatform {
  public:
    explicit FramePlatform(const vga::Screen& screen) : screen_(screen) {}
    std::vector<std::uint8_t> frame;

  protected:
    std::optional<std::string> beforeKey() override {
        if (!keys.empty() && keys.front() == "SNAP") {
            keys.pop_front();
            frame = kvtest::frameBytes(screen_);
        }
        return std::nullopt;
    }

  private:
    const vga::Screen& screen_;
};

TEST(PeakCommand, AreaIsFilledColumnByColumnAndRemovedAfterwards) {
    core::ProgramState st;
    vga::Screen screen;
    screen.enterGraphicsMode();
    core::buildMenus(st.menus);
    FramePlatform platform(screen);
    toolkit::Ui ui{screen, platform};
    // Limits -1..45 and 0..62 on the plot frame: x maps to pixel column
    // 130 + 10 x, y to row 395 - 5 y; the baseline y = 10 is row 345.
    // Points 3 and 4 (x 20 and 20.02) fall into one pixel column, 330.
    Direct::fill(st.attenuated.lambda, st.attenuated.rate, st.attenuated.count,
                 {{0, 10}, {10, 10}, {20, 60}, {20.02f, 30}, {30, 10}, {40, 10}});
    st.attenuated.loaded = 1;
    st.params.constantF = 1;
    st.graphState = core::GRAPH_SPECTRA;
    st.limits = core::WindowLimits{-1, 45, 0, 62};
    platform.keys = {"x", "\r", "SNAP", "y"};
    const toolkit::MenuOutcome outcome = analysis::integratePeak(st, ui);
    ASSERT_EQ(platform.frame.size(), static_cast<std::size_t>(vga::kWidth * vga::kHeight));
    auto at = [&](int x, int y) {
        return platform.frame[static_cast<std::size_t>(y * vga::kWidth + x)];
    };

    // Under the rising edge at x = 12 (column 250) the curve is at row 295.
    EXPECT_EQ(at(250, 300), 4);
    EXPECT_EQ(at(250, 340), 4);
    EXPECT_EQ(at(250, 280), 6) << "nothing above the curve";
    EXPECT_EQ(at(250, 360), 6) << "nothing below the baseline";
    // The flat stretch lies on its baseline: grey.
    EXPECT_EQ(at(175, 345), 8);
    // The one column holding two points is filled from the upper point
    // (row 95) down to the baseline, past the lower point (row 245); its
    // vertical pixel segment has no slope, and no row is taken from the
    // vertical-line sentinel (a row of 1e27 would not even convert to an
    // integer, which the sanitizer build stops on).
    EXPECT_EQ(at(330, 120), 4);
    EXPECT_EQ(at(330, 300), 4);

    // The end of the command draws the graph afresh: the fill is gone.
    EXPECT_EQ(screen.pixel(250, 320), 6);
    EXPECT_EQ(outcome, toolkit::MenuOutcome::Close);
}
