// The toolkit of the fits against closed forms: the inverse of normal
// matrices (well and badly scaled, 1 x 1, singular, the ill-conditioned
// Hilbert matrices with their integer inverses), the linear least squares
// and Levenberg-Marquardt on data whose fit is known exactly.
#include "science/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using science::FitReport;
using science::FitStatus;
using science::Observation;
using science::SquareMatrix;

SquareMatrix matrix(std::initializer_list<std::initializer_list<double>> rows) {
    SquareMatrix a(static_cast<int>(rows.size()));
    int i = 0;
    for (const auto& row : rows) {
        int j = 0;
        for (double v : row) a(i, j++) = v;
        ++i;
    }
    return a;
}

// n!/(k!(n-k)!) as a double (exact for the small arguments used).
double binomial(int n, int k) {
    double c = 1;
    for (int i = 1; i <= k; ++i) c = c * (n - k + i) / i;
    return c;
}

// The Hilbert matrix 1/(i + j - 1) and its inverse, whose elements are the
// integers (-1)^(i+j) (i+j-1) C(n+i-1, n-j) C(n+j-1, n-i) C(i+j-2, i-1)^2
// (i, j from 1).
SquareMatrix hilbert(int n) {
    SquareMatrix h(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) h(i, j) = 1.0 / (i + j + 1);
    return h;
}
SquareMatrix hilbertInverse(int n) {
    SquareMatrix h(n);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            h(i - 1, j - 1) = ((i + j) % 2 ? -1 : 1) * (i + j - 1) * binomial(n + i - 1, n - j) *
                              binomial(n + j - 1, n - i) * std::pow(binomial(i + j - 2, i - 1), 2);
    return h;
}

// D a D for the diagonal D = diag(d): the same matrix in other units.
SquareMatrix scaled(const SquareMatrix& a, const std::vector<double>& d) {
    SquareMatrix s(a.size());
    for (int i = 0; i < a.size(); ++i)
        for (int j = 0; j < a.size(); ++j)
            s(i, j) = a(i, j) * d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
    return s;
}

TEST(InvertNormal, AgainstClosedForms) {
    const double nan = std::nan("");
    // [[2 -1 0] [-1 2 -1] [0 -1 2]]^-1 = [[3 2 1] [2 4 2] [1 2 3]] / 4; in
    // units 1e-6, 1 and 1e6 apart the inverse is D^-1 (that) D^-1, although
    // its elements span 24 orders of magnitude.
    const SquareMatrix tri = matrix({{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}});
    const SquareMatrix triInverse = matrix({{0.75, 0.5, 0.25}, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}});
    const std::vector<double> units{1e-6, 1, 1e6}, inverseUnits{1e6, 1, 1e-6};
    struct Case {
        std::string what;
        SquareMatrix a;
        bool invertible;
        SquareMatrix inverse;
        double tolerance;  // relative to the largest element of the inverse
    } cases[] = {
        {"well conditioned", tri, true, triInverse, 1e-15},
        {"badly scaled", scaled(tri, units), true, scaled(triInverse, inverseUnits), 1e-15},
        {"1 x 1", matrix({{4}}), true, matrix({{0.25}}), 0},
        {"1 x 1 zero", matrix({{0}}), false, {}, 0},
        {"1 x 1 negative", matrix({{-1}}), false, {}, 0},
        {"1 x 1 without a value", matrix({{nan}}), false, {}, 0},
        {"rank 1", matrix({{1, 2}, {2, 4}}), false, {}, 0},
        // u u' + v v' with u = (1, 1, 0), v = (0, 1, 1).
        {"rank 2", matrix({{1, 1, 0}, {1, 2, 1}, {0, 1, 1}}), false, {}, 0},
        {"a parameter nothing depends on", matrix({{2, 0}, {0, 0}}), false, {}, 0},
        // Condition numbers 1.6e4 and 1.5e7: the error grows with them.
        {"Hilbert 4", hilbert(4), true, hilbertInverse(4), 1e-11},
        {"Hilbert 6", hilbert(6), true, hilbertInverse(6), 1e-8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SquareMatrix inverse;
        ASSERT_EQ(science::invertNormal(c.a, inverse), c.invertible);
        if (!c.invertible) continue;
        ASSERT_EQ(inverse.size(), c.a.size());
        double largest = 0;
        for (int i = 0; i < c.a.size(); ++i)
            for (int j = 0; j < c.a.size(); ++j)
                largest = std::max(largest, std::fabs(c.inverse(i, j)));
        for (int i = 0; i < c.a.size(); ++i)
            for (int j = 0; j < c.a.size(); ++j)
                EXPECT_NEAR(inverse(i, j), c.inverse(i, j),
                            std::max(c.tolerance * largest, 4e-16 * std::fabs(c.inverse(i, j))))
                    << i << "," << j;
    }
    // The scaling is what finds the badly scaled one invertible: without
    // it, its smallest pivot lies below the working precision of its largest
    // element.
    SquareMatrix plain = scaled(tri, units);
    EXPECT_FALSE(science::invertMatrix(plain.elements(), 3));
}

// Observations y(i) with weights w(i).
std::vector<Observation> observations(const std::vector<double>& y,
                                      const std::vector<double>& w = {}) {
    std::vector<Observation> obs;
    for (std::size_t i = 0; i < y.size(); ++i) obs.push_back({y[i], w.empty() ? 1 : w[i]});
    return obs;
}

TEST(LinearLeastSquares, WeightedMeanExactPolynomialAndFailures) {
    const auto constant = [](std::size_t, std::span<const double>, std::span<double> f) {
        f[0] = 1;
        return 0.0;
    };
    // The weighted mean of 1, 2, 4 with weights 4, 1, 1: 10 / 6, sigma
    // 1/sqrt(6); chi2 = 4 (2/3)^2 + (1/3)^2 + (7/3)^2 = 22/3 over 2.
    const FitReport m =
        science::linearLeastSquares(observations({1, 2, 4}, {4, 1, 1}), true, 1, constant);
    ASSERT_EQ(m.status, FitStatus::Ok);
    EXPECT_NEAR(m.value(0), 10.0 / 6, 1e-15);
    EXPECT_NEAR(m.sigma(0), 1 / std::sqrt(6.0), 1e-15);
    EXPECT_NEAR(m.chi2, 22.0 / 3, 1e-13);
    EXPECT_EQ(m.ndf, 2);
    EXPECT_NEAR(m.chi2PerNdf(), 11.0 / 3, 1e-13);
    EXPECT_NEAR(m.errorScale(), std::sqrt(11.0 / 3), 1e-13);
    // Unweighted: the mean 7/3 and s / sqrt(n), s^2 = (16 + 1 + 25) / 9 / 2.
    const FitReport u = science::linearLeastSquares(observations({1, 2, 4}), false, 1, constant);
    EXPECT_NEAR(u.value(0), 7.0 / 3, 1e-15);
    EXPECT_NEAR(u.sigma(0), std::sqrt(42.0 / 18 / 3), 1e-15);
    EXPECT_TRUE(std::isnan(u.chi2PerNdf()));
    EXPECT_EQ(u.errorScale(), 1);

    // y = 1 + 2x + 3x^2 at x = 0..4 comes back exactly, with chi2 0.
    std::vector<double> y;
    for (int x = 0; x <= 4; ++x) y.push_back(1 + 2 * x + 3 * x * x);
    const auto quadratic = [](std::size_t i, std::span<const double>, std::span<double> f) {
        const double x = static_cast<double>(i);
        f[0] = 1;
        f[1] = x;
        f[2] = x * x;
        return 0.0;
    };
    const FitReport q = science::linearLeastSquares(observations(y), false, 3, quadratic);
    ASSERT_EQ(q.status, FitStatus::Ok);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(q.value(j), j + 1, 1e-12) << j;
    EXPECT_NEAR(q.chi2, 0, 1e-20);
    EXPECT_EQ(q.ndf, 2);

    EXPECT_EQ(science::linearLeastSquares(observations({1, 2}), false, 3, quadratic).status,
              FitStatus::TooFewPoints);
    // Two basis functions that are one.
    const auto twice = [](std::size_t, std::span<const double>, std::span<double> f) {
        f[0] = 1;
        f[1] = 2;
        return 0.0;
    };
    const FitReport s = science::linearLeastSquares(observations(y), false, 2, twice);
    EXPECT_EQ(s.status, FitStatus::Singular);
    EXPECT_TRUE(s.values.empty());
    EXPECT_TRUE(std::isnan(s.sigma(0)));
}

TEST(LevenbergMarquardt, ExactDecayFromAFarStartAndFailures) {
    // y = A exp(-k x) at x = 0..9 with A = 50, k = 0.3, from A = 1, k = 2.
    std::vector<double> y;
    for (int x = 0; x < 10; ++x) y.push_back(50 * std::exp(-0.3 * x));
    const auto decay = [](std::size_t i, std::span<const double> p, std::span<double> d) {
        const double x = static_cast<double>(i), e = std::exp(-p[1] * x);
        d[0] = e;
        d[1] = -p[0] * x * e;
        return p[0] * e;
    };
    const FitReport f = science::levenbergMarquardt(observations(y), true, {1, 2}, decay);
    ASSERT_EQ(f.status, FitStatus::Ok);
    EXPECT_NEAR(f.value(0), 50, 1e-9);
    EXPECT_NEAR(f.value(1), 0.3, 1e-12);
    EXPECT_GT(f.iterations, 2);
    EXPECT_EQ(f.ndf, 8);
    // Weights 1 at the exact parameters: the covariance is (J'J)^-1, for
    // two parameters [[b, -c], [-c, a]] / (ab - c^2) with a, b, c the sums
    // of d0^2, d1^2 and d0 d1.
    double a = 0, b = 0, c = 0;
    for (int x = 0; x < 10; ++x) {
        const double e = std::exp(-0.3 * x), d1 = -50 * x * e;
        a += e * e;
        b += d1 * d1;
        c += e * d1;
    }
    const double det = a * b - c * c;
    EXPECT_NEAR(f.sigma(0), std::sqrt(b / det), 1e-9 * std::sqrt(b / det));
    EXPECT_NEAR(f.sigma(1), std::sqrt(a / det), 1e-9 * std::sqrt(a / det));
    EXPECT_NEAR(f.correlation(0, 1), -c / std::sqrt(a * b), 1e-9);

    // A parameter the model does not depend on, and a model without a value.
    const auto idle = [](std::size_t, std::span<const double> p, std::span<double> d) {
        d[0] = 1;
        d[1] = 0;
        return p[0];
    };
    EXPECT_EQ(science::levenbergMarquardt(observations(y), true, {1, 2}, idle).status,
              FitStatus::Singular);
    const auto none = [](std::size_t, std::span<const double>, std::span<double> d) {
        d[0] = 1;
        return std::nan("");
    };
    EXPECT_EQ(science::levenbergMarquardt(observations(y), true, {1}, none).status,
              FitStatus::NoConvergence);
    EXPECT_EQ(science::levenbergMarquardt(observations({1}), true, {1, 2}, decay).status,
              FitStatus::TooFewPoints);
}

}  // namespace
