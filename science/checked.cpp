// Checked arithmetic. How a calculation uses it: build the expression from
// Checked values with the checked operators and functions, then store it
// with storeSingle() (or core::assign() of core/errors.h, which raises the error under the
// policy in force). The first error met in an expression is the one carried
// to the end.
#include "science/checked.h"

#include <cmath>

namespace science {

namespace {

// A result that is no longer a finite number: overflow (6) or an undefined
// operation (5).
Checked finish(double v) {
    if (std::isnan(v)) return Checked::fail(error::kBadArgument);
    if (std::isinf(v)) return Checked::fail(error::kOverflow);
    return Checked(v);
}

// The first error of the operands, if any.
int firstError(const Checked& a, const Checked& b) {
    return a.error != 0 ? a.error : b.error;
}

}  // namespace

Checked operator+(Checked a, Checked b) {
    if (int e = firstError(a, b)) return Checked::fail(e);
    return finish(a.value + b.value);
}

Checked operator-(Checked a, Checked b) {
    if (int e = firstError(a, b)) return Checked::fail(e);
    return finish(a.value - b.value);
}

Checked operator*(Checked a, Checked b) {
    if (int e = firstError(a, b)) return Checked::fail(e);
    return finish(a.value * b.value);
}

Checked operator/(Checked a, Checked b) {
    if (int e = firstError(a, b)) return Checked::fail(e);
    if (b.value == 0) return Checked::fail(error::kDivisionByZero);
    return finish(a.value / b.value);
}

Checked checkedLog(Checked x) {
    if (!x.ok()) return x;
    if (!(x.value > 0)) return Checked::fail(error::kBadArgument);
    return finish(std::log(x.value));
}

Checked checkedPow(Checked base, Checked exponent) {
    if (int e = firstError(base, exponent)) return Checked::fail(e);
    if (base.value == 0 && exponent.value < 0) return Checked::fail(error::kDivisionByZero);
    if (base.value < 0 && std::trunc(exponent.value) != exponent.value)
        return Checked::fail(error::kBadArgument);
    return finish(std::pow(base.value, exponent.value));
}

Checked checkedExp(Checked x) {
    if (!x.ok()) return x;
    return finish(std::exp(x.value));
}

Checked checkedSqrt(Checked x) {
    if (!x.ok()) return x;
    if (!(x.value >= 0)) return Checked::fail(error::kBadArgument);
    return finish(std::sqrt(x.value));
}

bool roundToSingle(double v, float& out) {
    // Halfway between FLT_MAX and the next power of two: from here on the
    // rounding to single precision gives infinity.
    static const double kSingleLimit = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (!(std::fabs(v) < kSingleLimit)) return false;
    out = static_cast<float>(v);
    return true;
}

int storeSingle(Checked v, float& out) {
    if (!v.ok()) return v.error;
    if (std::isnan(v.value)) return error::kBadArgument;
    if (!roundToSingle(v.value, out)) return error::kOverflow;
    return 0;
}

}  // namespace science
