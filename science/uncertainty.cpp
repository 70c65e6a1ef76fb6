/*
 * Propagates the counting errors of rates to first order through the dead-time correction, the
 * transmission, the attenuation and the sums over a peak. The corrected rate is R F^R throughout,
 * and its derivative, deadTimeSlope, is what carries a sigma across it. Input errors are taken as
 * independent and added in quadrature, while F and the offsets f1 and f2 count as exact. Undefined
 * results are NaN.
 */
#include "science/uncertainty.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace science {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// F = 1 leaves the rate as it is; F = 1.0001 raises 1000 to about 1105.
double corrected(double rate, double F) {
    return rate * std::pow(F, rate);
}

}  // namespace

// R t counts have the sigma sqrt(R t), divided by t for the rate: 100 per second over 4 s is 400
// counts, so 20 / 4 = 5.
double rateSigma(double rate, double countingTime) {
    if (!(countingTime > 0) || !(rate >= 0) || !std::isfinite(rate)) return kNaN;
    return std::sqrt(rate / countingTime);
}

double deadTimeSlope(double rate, double F) {
    return std::pow(F, rate) * (1 + rate * std::log(F));
}

double correctedRateSigma(double rate, double sigmaRate, double F) {
    return std::fabs(deadTimeSlope(rate, F)) * sigmaRate;
}

double interpolatedSigma(double w, double sigma1, double sigma2) {
    return std::hypot((1 - w) * sigma1, w * sigma2);
}

double transmissionSigma(double gAtt, double sigmaGAtt, double f2, double gUnatt,
                         double sigmaGUnatt, double f1) {
    const double denominator = gUnatt - f1;
    if (!(denominator != 0)) return kNaN;
    const double T = (gAtt - f2) / denominator;
    // The derivatives of T are 1/D by gAtt and -T/D by gUnatt, D being the denominator; hypot
    // drops the sign.
    return std::hypot(sigmaGAtt, T * sigmaGUnatt) / std::fabs(denominator);
}

double transmissionPointSigma(const TransmissionInputs& in) {
    // The two sigmas are combined while still those of raw rates; the correction's slope is
    // applied afterwards, at unattRate.
    const double sigmaR = interpolatedSigma(in.weight, in.sigmaUnatt1, in.sigmaUnatt2);
    return transmissionSigma(
        corrected(in.attRate, in.F), correctedRateSigma(in.attRate, in.sigmaAttRate, in.F), in.f2,
        corrected(in.unattRate, in.F), correctedRateSigma(in.unattRate, sigmaR, in.F), in.f1);
}

double attenuationSigma(double T, double sigmaT, double d) {
    if (!(T > 0) || !(d != 0)) return kNaN;
    return sigmaT / (T * std::fabs(d));
}

// The sigma of ln|ln T|, which has no finite value at T = 1. T = 0.5 with sigma 0.01 gives 0.01 /
// (0.5 * 0.693) = 0.029.
double lnAttenuationSigma(double T, double sigmaT) {
    if (!(T > 0) || T == 1) return kNaN;
    return sigmaT / (T * std::fabs(std::log(T)));
}

PeakSums peakSums(std::span<const float> x, std::span<const float> y,
                  std::span<const double> sigmaY, double F) {
    PeakSums r{kNaN, kNaN, kNaN, kNaN, 0};
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return r;
    for (std::size_t k = 0; k < n; ++k)
        if (!std::isfinite(x[k]) || !std::isfinite(y[k])) return r;
    // Missing or invalid sigmas do not stop the sums: intensity and centroid are still given, and
    // only their sigmas stay NaN.
    bool haveSigma = sigmaY.size() >= n;
    for (std::size_t k = 0; haveSigma && k < n; ++k)
        if (!(sigmaY[k] >= 0) || !std::isfinite(sigmaY[k])) haveSigma = false;

    const double xa = x[0], xb = x[n - 1], ya = y[0], yb = y[n - 1];
    if (!(xb != xa)) return r;
    const double span = xb - xa;

    // dI[j] and dM[j]: the derivatives of the intensity I and of the first
    // moment M = sum of (interval middle) * (interval area) by rate j.
    std::vector<double> dI(n, 0.0), dM(n, 0.0);
    double I = 0, M = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double x0 = x[k], x1 = x[k + 1];
        const double t0 = (x0 - xa) / span, t1 = (x1 - xa) / span;
        const double b0 = ya + (yb - ya) * t0, b1 = ya + (yb - ya) * t1;
        const double ym = (static_cast<double>(y[k]) + y[k + 1]) / 2, bm = (b0 + b1) / 2;
        // An interval on or below the baseline adds nothing to the sums or to their derivatives.
        if (!(ym > bm)) continue;
        const double dx = x1 - x0, middle = (x0 + x1) / 2, tm = (t0 + t1) / 2;
        const double area = (corrected(ym, F) - corrected(bm, F)) * dx;
        I += area;
        M += middle * area;
        // Each end of the interval moves ym by half its change; the end
        // rates of the stretch move bm through the baseline.
        const double byCurve = deadTimeSlope(ym, F) * dx / 2;
        const double byBase = deadTimeSlope(bm, F) * dx;
        // The same point can occur more than once, as the first one does for k = 0, so its shares
        // are added before any squaring. With tm = 0.25 the first point carries 75 % of the
        // baseline's share.
        for (auto [j, c] :
             {std::pair{k, byCurve}, std::pair{k + 1, byCurve},
              std::pair{std::size_t{0}, -byBase * (1 - tm)}, std::pair{n - 1, -byBase * tm}}) {
            dI[j] += c;
            dM[j] += middle * c;
        }
    }
    r.points = static_cast<int>(n);
    r.intensity = I;
    if (I != 0) r.centroid = M / I;
    if (!haveSigma) return r;
    double varI = 0, varC = 0;
    for (std::size_t j = 0; j < n; ++j) {
        const double s2 = sigmaY[j] * sigmaY[j];
        varI += dI[j] * dI[j] * s2;
        if (I != 0) {
            // The quotient rule for M / I. Using dM and dI of the same rate keeps the correlation
            // between moment and intensity.
            const double dc = (dM[j] - r.centroid * dI[j]) / I;
            varC += dc * dc * s2;
        }
    }
    r.sigmaIntensity = std::sqrt(varI);
    if (I != 0) r.sigmaCentroid = std::sqrt(varC);
    return r;
}

}  // namespace science
