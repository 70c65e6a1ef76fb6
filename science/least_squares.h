// The numerical toolkit every fit is made with: one matrix inverse
// (Gauss-Jordan elimination with complete pivoting), the linear least
// squares and the Levenberg-Marquardt least squares over a model, and one
// report of a fit: its values with their covariance, chi2 and ndf.
//
// A fit is made to observations y_i with weights w_i: 1/sigma_i^2 when it
// is weighted, 1 when it is not. Weighted, the covariance is (J'WJ)^-1 as it
// stands; unweighted, (J'J)^-1 times the residual variance s^2 = chi2 / ndf
// (no value without a degree of freedom). The formulas are in
// docs/uncertainties.md.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace science {

// The value of a number a fit could not give.
inline constexpr double kNoFitValue = std::numeric_limits<double>::quiet_NaN();

enum class FitStatus {
    Ok,
    TooFewPoints,   // fewer usable points than parameters (a line needs 2)
    Singular,       // the points do not determine the parameters
    NoConvergence,  // the iterations did not settle (nonlinear fits)
};

// --- the inverse ----------------------------------------------------------------

// Replaces the m x m matrix `a` by its inverse: Gauss-Jordan elimination
// with complete pivoting. Returns false, with the matrix partly transformed
// and of no use, when a pivot is zero to working precision (at most m *
// machine epsilon times the largest element given): the matrix is singular.
// The order the elements are stored in does not matter, as the inverse of
// the transpose is the transpose of the inverse (the derivative stores
// column by column, the fits row by row).
bool invertMatrix(std::span<double> a, int m);

// A square matrix, row by row.
class SquareMatrix {
  public:
    SquareMatrix() = default;
    explicit SquareMatrix(int n)
        : n_(n), a_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0) {}
    int size() const { return n_; }
    double& operator()(int i, int j) { return a_[index(i, j)]; }
    double operator()(int i, int j) const { return a_[index(i, j)]; }
    std::span<double> elements() { return a_; }

  private:
    std::size_t index(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(n_) +
               static_cast<std::size_t>(j);
    }
    int n_ = 0;
    std::vector<double> a_;
};

// The inverse of a normal matrix (symmetric, positive definite) by
// invertMatrix, after scaling it to a unit diagonal, so that whether it is
// singular does not depend on the units of the parameters. False when it is
// singular: a diagonal element not above 0 or not finite, or a vanishing
// pivot; `inverse` (another matrix than `a`) is then of no use.
bool invertNormal(const SquareMatrix& a, SquareMatrix& inverse);

// --- the report of a fit -----------------------------------------------------------

struct FitReport {
    FitStatus status = FitStatus::TooFewPoints;
    std::vector<double> values;  // the parameters; empty unless Ok
    SquareMatrix covariance;     // of the values (scaled by s^2 when unweighted)
    double chi2 = kNoFitValue;   // weighted: sum of w r^2; unweighted: sum of r^2
    int ndf = 0;                 // points - parameters
    bool weighted = false;
    int points = 0;
    int iterations = 0;  // nonlinear fits

    bool ok() const { return status == FitStatus::Ok; }
    // Weighted fits with a degree of freedom only.
    double chi2PerNdf() const;
    // sqrt(chi2/ndf) when that is above 1 (a weighted fit whose scatter
    // exceeds its sigmas), else 1: what a caller scales the sigmas by when
    // it takes the scatter into them.
    double errorScale() const;
    double value(int i) const;
    double sigma(int i) const;
    double correlation(int i, int j) const;
};

// The probability that chi2 of ndf degrees of freedom comes out at least
// this large by chance: Q(ndf/2, chi2/2), the regularized upper incomplete
// gamma function. NaN without a degree of freedom or a chi2 below 0.
double chiSquarePValue(double chi2, int ndf);

// --- least squares -------------------------------------------------------------------

// One observation: its value and its weight (1/sigma^2, or 1).
struct Observation {
    double y = 0, w = 1;
};

// The model at observation i with the parameters p; it writes the
// derivatives d model / d p_j into `gradient` (as many as p).
using FitModel =
    std::function<double(std::size_t i, std::span<const double> p, std::span<double> gradient)>;

// Linear least squares: the model is sum_j p_j f_j(i), with the f_j the
// gradient the model gives (at p = 0). TooFewPoints with fewer
// observations than parameters, Singular when the normal matrix is.
FitReport linearLeastSquares(std::span<const Observation> obs, bool weighted, int parameters,
                             const FitModel& basis);

// Levenberg-Marquardt from `start`, the damping on the diagonal of J'WJ
// (Marquardt's scaling, so that the units of the parameters do not
// matter). It has converged when a step moves every parameter by less than
// 1e-7 of the sigma the curvature gives it, or chi2 falls by less than a
// part in 1e13; NoConvergence after 200 steps, when the damping runs away or
// chi2 has no value at the start; Singular when J'WJ is.
FitReport levenbergMarquardt(std::span<const Observation> obs, bool weighted,
                             std::vector<double> start, const FitModel& model);

}  // namespace science
