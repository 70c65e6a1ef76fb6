// The arithmetic of the analysis on small hand-made data. Every expected
// number comes from the formula itself, worked out by hand or evaluated here
// from the closed form (a straight line, a parabola, a power law), never from
// the code under test.
#include "science/numerics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/state.h"
#include "science/checked.h"

namespace {

using core::PointArray;
using science::kVerticalLine;

PointArray points(std::initializer_list<float> values) {
    PointArray a{};
    int i = 1;
    for (float v : values) a[i++] = v;
    return a;
}

// --- transmission -----------------------------------------------------------

TEST(Bracket, FirstIntervalThatHoldsTheValue) {
    const PointArray x = points({10, 20, 30});
    struct Case {
        float v;
        int j;
    } cases[] = {
        {10, 2},    {15, 2},
        {20, 2},                  // a tabulated value belongs to the first interval holding it
        {25, 3},    {30, 3},      // the last value is inside
        {9.99f, 0}, {30.01f, 0},  // outside the table
    };
    for (const Case& c : cases) EXPECT_EQ(science::bracketIndex(x, 3, c.v), c.j) << c.v;

    // A table in descending order brackets nothing.
    EXPECT_EQ(science::bracketIndex(points({30, 20, 10}), 3, 20), 0);
    // One point holds no interval.
    EXPECT_EQ(science::bracketIndex(x, 1, 10), 0);
}

TEST(Bracket, BisectionFindsWhatThePointByPointSearchFinds) {
    // Ascending with repeated values, and a table that goes back and forth.
    const PointArray tables[] = {points({10, 20, 20, 20, 30, 40, 40, 50}),
                                 points({10, 30, 20, 40, 35, 50, 15, 60})};
    for (const PointArray& x : tables) {
        const science::BracketSearch search(x, 8);
        for (float v = 5; v <= 65; v += 0.5f) {
            int expected = 0;  // the definition: the first j with x(j-1) <= v <= x(j)
            for (int j = 2; j <= 8 && expected == 0; ++j)
                if (x[j - 1] <= v && v <= x[j]) expected = j;
            EXPECT_EQ(search.find(v), expected) << v;
        }
    }
}

TEST(Interpolation, StraightLineBetweenNeighboursInSinglePrecision) {
    const PointArray x = points({10, 20, 40});
    const PointArray y = points({100, 200, 100});
    float out = -1;
    EXPECT_EQ(science::interpolateAt(x, y, 2, 15, out), 0);
    EXPECT_EQ(out, 150);
    EXPECT_EQ(science::interpolateAt(x, y, 3, 30, out), 0);
    EXPECT_EQ(out, 150);
    EXPECT_EQ(science::interpolateAt(x, y, 2, 20, out), 0);  // a tabulated point: its rate
    EXPECT_EQ(out, 200);

    // The slope is rounded to single before it is used: 1/3 per pm.
    const PointArray xs = points({0, 3});
    const PointArray ys = points({0, 1});
    EXPECT_EQ(science::interpolateAt(xs, ys, 2, 2, out), 0);
    EXPECT_EQ(out, static_cast<float>(2.0 * static_cast<double>(1.0f / 3.0f)));

    // Two equal wavelengths that bracket the value divide by zero; the
    // target keeps its value.
    const PointArray same = points({10, 10});
    out = 7;
    EXPECT_EQ(science::interpolateAt(same, y, 2, 10, out), science::error::kDivisionByZero);
    EXPECT_EQ(out, 7);
}

TEST(TransmissionPoint, FormulaAndAcceptance) {
    struct Case {
        const char* name;
        float r, R, F, f1, f2;
        double T;  // by hand
        bool accepted;
    } cases[] = {
        {"F = 1, no background: r / R", 30, 120, 1, 0, 0, 0.25, true},
        {"backgrounds subtracted", 30, 120, 1, 20, 10, 0.2, true},
        {"r = 0: T = 0 is accepted", 0, 120, 1, 0, 0, 0.0, true},
        {"r = R: T = 1 is not", 50, 50, 1, 0, 0, 1.0, false},
        {"r below its background: negative", 5, 100, 1, 0, 10, -0.05, false},
        {"both below their backgrounds: positive", 5, 8, 1, 20, 10, 5.0 / 12.0, true},
        {"dead time: F = 0 makes every rate 0 but the zero rate", 0, 100, 0, -50, 0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float T = -9;
        EXPECT_EQ(science::transmissionPoint(c.r, c.R, c.F, c.f1, c.f2, T), 0);
        EXPECT_EQ(T, static_cast<float>(c.T));
        EXPECT_EQ(science::acceptedTransmission(T), c.accepted);
    }

    // The dead-time correction R * F^R on both rates: 1000 * 1.00068^1000
    // against 500 * 1.00068^500 is 2 * 1.00068^500 (= 2 * e^(500 ln 1.00068)).
    float T = 0;
    EXPECT_EQ(science::transmissionPoint(1000, 500, 1.00068f, 0, 0, T), 0);
    const double F = static_cast<double>(1.00068f);
    EXPECT_NEAR(T, 2.0 * std::exp(500.0 * std::log(F)), 1e-6 * T);

    // R * F^R equal to f1: division by zero, T unchanged.
    T = 0.5f;
    EXPECT_EQ(science::transmissionPoint(10, 40, 1, 40, 0, T), science::error::kDivisionByZero);
    EXPECT_EQ(T, 0.5f);
}

// --- attenuation coefficient and the lambda-cube law ------------------------

TEST(AttenuationCoefficient, MinusLogOverThickness) {
    float mu = -1;
    EXPECT_EQ(science::attenuationCoefficient(0.5f, 0.005f, mu), 0);
    EXPECT_NEAR(mu, 0.69314718 / 0.005, 1e-3);  // ln 2 / d
    EXPECT_EQ(science::attenuationCoefficient(std::exp(-1.0f), 1, mu), 0);
    EXPECT_NEAR(mu, 1.0, 1e-6);

    mu = 3;
    EXPECT_EQ(science::attenuationCoefficient(0, 0.005f, mu), science::error::kBadArgument);
    EXPECT_EQ(science::attenuationCoefficient(0.5f, 0, mu), science::error::kDivisionByZero);
    EXPECT_EQ(mu, 3);

    float ln = 0;
    EXPECT_EQ(science::naturalLog(100, ln), 0);
    EXPECT_NEAR(ln, 4.6051702, 1e-6);
    EXPECT_EQ(science::naturalLog(-1, ln), science::error::kBadArgument);
}

TEST(LeastSquares, PowerLawPointsGiveBackExponentAndConstant) {
    // mu = Ck * lambda^S exactly, S = 2.7, Ck = 3e-4, lambda 40..60 pm.
    const double S = 2.7, Ck = 3e-4;
    PointArray x{}, y{};
    int n = 0;
    for (double lambda = 40; lambda <= 60.001; lambda += 2.5) {
        ++n;
        x[n] = static_cast<float>(std::log(lambda));
        y[n] = static_cast<float>(std::log(Ck) + S * std::log(lambda));
    }
    const science::LineFit fit = science::leastSquaresLine(x, y, 1, n);
    EXPECT_EQ(fit.error, 0);
    EXPECT_NEAR(fit.slope, S, 1e-4);
    EXPECT_NEAR(std::exp(fit.intercept), Ck, 1e-3 * Ck);

    // A sub-stretch of the list is fitted alone.
    y[1] = 50;  // outside the stretch 2..n
    const science::LineFit part = science::leastSquaresLine(x, y, 2, n);
    EXPECT_NEAR(part.slope, S, 1e-4);
}

TEST(LeastSquares, TwoPointsAndOneAbscissa) {
    // Two points: the line passes through both.
    const PointArray x = points({1, 3});
    const PointArray y = points({2, 8});
    const science::LineFit two = science::leastSquaresLine(x, y, 1, 2);
    EXPECT_FLOAT_EQ(two.slope, 3);
    EXPECT_FLOAT_EQ(two.intercept, -1);

    // Every point on one abscissa: the denominator is zero, no value.
    const float v = std::log(66.6f);
    const science::LineFit same =
        science::leastSquaresLine(points({v, v, v}), points({1, 2, 3}), 1, 3);
    EXPECT_EQ(same.error, science::error::kDivisionByZero);
    EXPECT_FALSE(core::hasValue(same.slope));
    EXPECT_FALSE(core::hasValue(same.intercept));
}

// --- the line through two points --------------------------------------------

TEST(LineThroughPoints, FitEvaluateAndTheVerticalSentinel) {
    float x1 = 1, x2 = 3, y1 = 2, y2 = 6, m = 0, c = 0;
    EXPECT_EQ(science::lineThroughPoints(x1, x2, y1, y2, m, c, 1), 0);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(x1, 1);  // the points are not changed
    EXPECT_EQ(y2, 6);

    float a = 10, b = -4, ya = 0, yb = 0;
    EXPECT_EQ(science::lineThroughPoints(a, b, ya, yb, m, c, 0), 0);
    EXPECT_EQ(ya, 20);
    EXPECT_EQ(yb, -8);

    // Equal abscissas: both results become the sentinel 1e27.
    float v1 = 5, v2 = 5, w1 = 1, w2 = 9;
    EXPECT_EQ(science::lineThroughPoints(v1, v2, w1, w2, m, c, 1), 0);
    EXPECT_EQ(m, kVerticalLine);
    EXPECT_EQ(c, kVerticalLine);
    EXPECT_EQ(kVerticalLine, 1e27f);
    // ... and evaluating on a vertical line gives the sentinel ordinates.
    EXPECT_EQ(science::lineThroughPoints(a, b, ya, yb, m, c, 0), 0);
    EXPECT_EQ(ya, kVerticalLine);
    EXPECT_EQ(yb, kVerticalLine);

    // A steep but not vertical line evaluates normally.
    m = -1e30f;
    c = 0;
    float p = 1, q = -2;
    EXPECT_EQ(science::lineThroughPoints(p, q, ya, yb, m, c, 0), 0);
    EXPECT_EQ(ya, -1e30f);
    EXPECT_EQ(yb, 2e30f);
}

// --- derivative ---------------------------------------------------------------

// n points of y = f(x) at the abscissas given.
struct Series {
    PointArray x{}, y{};
    int n = 0;
    template <class F>
    Series(std::initializer_list<double> xs, F f) {
        for (double v : xs) {
            ++n;
            x[n] = static_cast<float>(v);
            y[n] = static_cast<float>(f(static_cast<double>(x[n])));
        }
    }
};

TEST(PolyDerivative, ExactForLinesAndParabolasAtEveryPointEndsIncluded) {
    // Uneven spacing, far from zero, as wavelengths are.
    const std::initializer_list<double> xs = {60, 60.7, 61.9, 62.5, 64, 64.3, 66, 67.1};
    const Series line(xs, [](double x) { return 3.5 * x - 100; });
    const Series parabola(xs, [](double x) { return 0.25 * (x - 63) * (x - 63) + 2 * x; });

    PointArray d{};
    int w = 3, status = -1;
    EXPECT_EQ(science::polyDerivative(line.x, line.y, d, line.n, w, 2, status), 0);
    EXPECT_EQ(status, 0);
    for (int i = 1; i <= line.n; ++i) EXPECT_NEAR(d[i], 3.5, 2e-3) << i;

    EXPECT_EQ(science::polyDerivative(parabola.x, parabola.y, d, parabola.n, w, 2, status), 0);
    for (int i = 1; i <= parabola.n; ++i)
        EXPECT_NEAR(d[i], 0.5 * (parabola.x[i] - 63) + 2, 2e-3) << i;

    // Degree 1 over a window of 5: still exact.
    int w5 = 5;
    EXPECT_EQ(science::polyDerivative(line.x, line.y, d, line.n, w5, 1, status), 0);
    EXPECT_EQ(w5, 5);
    for (int i = 1; i <= line.n; ++i) EXPECT_NEAR(d[i], 3.5, 2e-3) << i;
}

TEST(PolyDerivative, EvenGridThreePointFormulas) {
    // Spacing 0.5 on y values with no pattern.
    const double delta = 0.5;
    const float v[] = {0, 3, 7, 4, 10, 12, 11};  // y(1..6) in v[1..6]
    PointArray x{}, y{};
    const int n = 6;
    for (int i = 1; i <= n; ++i) {
        x[i] = static_cast<float>(70 + delta * i);
        y[i] = v[i];
    }
    PointArray d{};
    int w = 3, status = 0;
    EXPECT_EQ(science::polyDerivative(x, y, d, n, w, 2, status), 0);
    EXPECT_NEAR(d[1], (-3 * y[1] + 4 * y[2] - y[3]) / (2 * delta), 1e-3);
    for (int s = 2; s < n; ++s) EXPECT_NEAR(d[s], (y[s + 1] - y[s - 1]) / (2 * delta), 1e-3) << s;
    EXPECT_NEAR(d[n], (y[n - 2] - 4 * y[n - 1] + 3 * y[n]) / (2 * delta), 1e-3);

    // Exactly three points: one window serves all three.
    PointArray d3{};
    EXPECT_EQ(science::polyDerivative(x, y, d3, 3, w, 2, status), 0);
    EXPECT_NEAR(d3[1], (-3 * y[1] + 4 * y[2] - y[3]) / (2 * delta), 1e-3);
    EXPECT_NEAR(d3[2], (y[3] - y[1]) / (2 * delta), 1e-3);
    EXPECT_NEAR(d3[3], (y[1] - 4 * y[2] + 3 * y[3]) / (2 * delta), 1e-3);
}

TEST(PolyDerivative, FineGridFarFromZeroKeepsItsDigits) {
    // 0.02 pm steps near 67 pm, as a fourth-order scan has: the three-point
    // slope of a parabola through the points is still exact.
    PointArray x{}, y{};
    const int n = 40;
    for (int i = 1; i <= n; ++i) {
        x[i] = static_cast<float>(67.0 + 0.02 * i);
        const double u = static_cast<double>(x[i]) - 67.4;
        y[i] = static_cast<float>(1000 - 5000 * u * u);
    }
    PointArray d{};
    int w = 3, status = 0;
    EXPECT_EQ(science::polyDerivative(x, y, d, n, w, 2, status), 0);
    for (int i = 1; i <= n; ++i) {
        const double slope = -10000 * (static_cast<double>(x[i]) - 67.4);
        EXPECT_NEAR(d[i], slope, 0.5) << i;  // rates carry ~1e-4 of rounding
    }
}

TEST(PolyDerivative, DegreeSixIsExactOnASixthDegreePolynomial) {
    // y = x^6 - 2x^3 + x on 9 points, window 7: needs the power sums up to
    // x^12.
    const Series s({-1, -0.75, -0.5, -0.2, 0, 0.3, 0.5, 0.8, 1},
                   [](double x) { return std::pow(x, 6) - 2 * std::pow(x, 3) + x; });
    PointArray d{};
    int w = 7, status = 0;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, s.n, w, 6, status), 0);
    EXPECT_EQ(status, 0);
    for (int i = 1; i <= s.n; ++i) {
        const double x = s.x[i];
        EXPECT_NEAR(d[i], 6 * std::pow(x, 5) - 6 * x * x + 1, 1e-3) << i;
    }
}

TEST(PolyDerivative, RefusedDegreesWindowsAndMissingValues) {
    const Series s({1, 2, 3, 4, 5}, [](double x) { return x * x; });
    PointArray d{};
    d[1] = 42;
    for (int p : {0, 7, -1}) {
        int w = 3, status = 0;
        EXPECT_EQ(science::polyDerivative(s.x, s.y, d, s.n, w, p, status), 0);
        EXPECT_EQ(status, 1) << p;
        EXPECT_EQ(d[1], 42) << "output untouched";
    }
    int w = 3, status = 0;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, 0, w, 2, status), 0);
    EXPECT_EQ(status, 1);

    // Too small a window is widened to p + 1, and an even one made odd.
    w = 1;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, s.n, w, 2, status), 0);
    EXPECT_EQ(w, 3);
    w = 1;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, s.n, w, 1, status), 0);
    EXPECT_EQ(w, 3);
    // The line fitted to three points of x^2, spacing 1, has the slope
    // (y(s+1) - y(s-1)) / 2 = 2 x(s); the ends take their window's slope.
    for (int i = 2; i < s.n; ++i) EXPECT_NEAR(d[i], 2 * s.x[i], 1e-4) << i;
    EXPECT_NEAR(d[1], 2 * s.x[2], 1e-4);
    EXPECT_NEAR(d[s.n], 2 * s.x[s.n - 1], 1e-4);

    // Fewer points than the window: no point has a derivative.
    w = 3;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, 2, w, 2, status), 0);
    EXPECT_FALSE(core::hasValue(d[1]));
    EXPECT_FALSE(core::hasValue(d[2]));

    // A rate without a value: the windows holding it give no value, the
    // others are untouched by it.
    Series gap({1, 2, 3, 4, 5, 6, 7}, [](double x) { return 3 * x; });
    gap.y[4] = core::noValue;
    EXPECT_EQ(science::polyDerivative(gap.x, gap.y, d, gap.n, w, 2, status), 0);
    for (int i : {1, 2, 6, 7}) EXPECT_NEAR(d[i], 3, 1e-4) << i;
    for (int i : {3, 4, 5}) EXPECT_FALSE(core::hasValue(d[i])) << i;
}

TEST(PolyDerivative, SingularWindowIsReportedAndGetsNoValue) {
    // Two equal abscissas among three neighbours.
    const Series s({1, 2, 2, 3, 4, 5}, [](double x) { return 2 * x; });
    PointArray d{};
    int w = 3, status = 0;
    EXPECT_EQ(science::polyDerivative(s.x, s.y, d, s.n, w, 2, status),
              science::error::kDivisionByZero);
    // The windows centred on points 2 (serving point 1 too) and 3 hold the
    // pair; the window around point 4 (x 2, 3, 4) and the last one do not.
    for (int i : {1, 2, 3}) EXPECT_FALSE(core::hasValue(d[i])) << i;
    for (int i : {4, 5, 6}) EXPECT_NEAR(d[i], 2, 1e-4) << i;
}

// --- matrix inversion --------------------------------------------------------

// Column by column.
std::vector<double> columns(std::initializer_list<std::initializer_list<double>> rows) {
    const int m = static_cast<int>(rows.size());
    std::vector<double> a(static_cast<std::size_t>(m * m));
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double v : row) a[static_cast<std::size_t>(i + m * j++)] = v;
        ++i;
    }
    return a;
}

TEST(InvertMatrix, KnownInverse) {
    // [[2 -1 0] [-1 2 -1] [0 -1 2]]^-1 = [[3 2 1] [2 4 2] [1 2 3]] / 4
    std::vector<double> a = columns({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}});
    ASSERT_TRUE(science::invertMatrix(a, 3));
    const std::vector<double> expected = columns({{3, 2, 1}, {2, 4, 2}, {1, 2, 3}});
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], expected[k] / 4, 1e-15) << k;

    // [[4 7] [2 6]]^-1 = [[6 -7] [-2 4]] / 10
    std::vector<double> b = columns({{4, 7}, {2, 6}});
    ASSERT_TRUE(science::invertMatrix(b, 2));
    const std::vector<double> eb = columns({{6, -7}, {-2, 4}});
    for (std::size_t k = 0; k < b.size(); ++k) EXPECT_NEAR(b[k], eb[k] / 10, 1e-15) << k;
}

TEST(InvertMatrix, PivotsOffTheDiagonalGiveTheInverse) {
    // Zeros on the diagonal and the largest elements elsewhere force row and
    // column interchanges; the product with the original must be the unit
    // matrix.
    const std::vector<double> original =
        columns({{0, 1, 2, 0}, {1, 0, 3, -5}, {4, -3, 8, 1}, {0, 9, 0, 2}});
    std::vector<double> inv = original;
    ASSERT_TRUE(science::invertMatrix(inv, 4));
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += original[static_cast<std::size_t>(i + 4 * k)] *
                       inv[static_cast<std::size_t>(k + 4 * j)];
            EXPECT_NEAR(sum, i == j ? 1 : 0, 1e-12) << i << "," << j;
        }
    }
}

TEST(InvertMatrix, SingularMatricesAreReported) {
    std::vector<double> twice = columns({{1, 2}, {2, 4}});
    EXPECT_FALSE(science::invertMatrix(twice, 2));
    // Rank 2: the third row is the sum of the first two.
    std::vector<double> rank2 = columns({{1, 2, 3}, {4, 5, 6}, {5, 7, 9}});
    EXPECT_FALSE(science::invertMatrix(rank2, 3));
    std::vector<double> zero(4, 0.0);
    EXPECT_FALSE(science::invertMatrix(zero, 2));
}

// --- peak intensity -----------------------------------------------------------

TEST(PeakIntegral, TriangleAboveAFlatBaselineIsHalfHeightTimesWidth) {
    // Baseline 10, a triangle of height h = 50 over w = 20 (apex on a
    // sample), sampled every 0.1: the interval means give the trapezoid rule,
    // exact for a broken line, so I = h w / 2 = 500.
    PointArray x{}, y{};
    int n = 0;
    for (int k = 0; k <= 300; ++k) {
        const double xv = 100 + 0.1 * k;  // 100..130, peak from 105 to 125
        const double tri = std::max(0.0, 50 - std::fabs(xv - 115) * 5);
        ++n;
        x[n] = static_cast<float>(xv);
        y[n] = static_cast<float>(10 + tri);
    }
    const science::PeakIntegral p = science::peakIntegral(x, y, 1, n, 1);
    EXPECT_EQ(p.error, 0);
    EXPECT_NEAR(p.value, 500, 0.05);
}

TEST(PeakIntegral, FlatDipAndSlopingBaseline) {
    // On its baseline: 0. A dip below it: 0.
    const PointArray x = points({1, 2, 3, 4});
    EXPECT_EQ(science::peakIntegral(x, points({5, 5, 5, 5}), 1, 4, 1).value, 0);
    EXPECT_EQ(science::peakIntegral(x, points({5, 2, 1, 5}), 1, 4, 1).value, 0);
    // A sloping baseline from (1, 0) to (4, 3); the point (2, 4) stands 3
    // above it, (3, 2) stands 0: means above the baseline 1.5 and 1.5, so
    // I = 1.5 + 1.5 + 0 = 3.
    EXPECT_FLOAT_EQ(science::peakIntegral(x, points({0, 4, 2, 3}), 1, 4, 1).value, 3);
    // The dead-time correction acts on the interval means, F = 2: the
    // baseline through (0, 0) and (2, 0); both intervals have the mean 2
    // above the baseline mean 0, so I = 2 * (2 * 2^2 - 0 * 2^0) * 1 = 16.
    const PointArray x3 = points({0, 1, 2});
    EXPECT_FLOAT_EQ(science::peakIntegral(x3, points({0, 4, 0}), 1, 3, 2).value, 16);
}

}  // namespace
