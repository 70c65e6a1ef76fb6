// Checked arithmetic: a value in extended precision that carries the first
// error met on its way through an expression (5 bad argument, 6 overflow,
// 11 division by zero). Plain values and functions, nothing but the
// standard library, so that the numerics can use them alone.
#pragma once

namespace science {

namespace error {
constexpr int kBadArgument = 5, kOverflow = 6, kDivisionByZero = 11, kTypeMismatch = 13;
}

// A value in extended precision with the first error met on its way.
struct Checked {
    double value = 0;
    int error = 0;
    Checked() = default;
    Checked(double v) : value(v) {}  // NOLINT: implicit on purpose
    static Checked fail(int code) {
        Checked c;
        c.error = code;
        return c;
    }
    bool ok() const { return error == 0; }
};

Checked operator+(Checked a, Checked b);
Checked operator-(Checked a, Checked b);
Checked operator*(Checked a, Checked b);
Checked operator/(Checked a, Checked b);  // 11 on division by zero
Checked checkedLog(Checked x);            // 5 for x <= 0
Checked checkedPow(Checked base, Checked exponent);
Checked checkedExp(Checked x);
Checked checkedSqrt(Checked x);  // 5 for x < 0

// v rounded to single precision into out; false (out unchanged) when v is
// not a number or rounds beyond the single range.
bool roundToSingle(double v, float& out);

// v rounded to single precision into out, or the error carried by v (5 for
// a value that is not a number, 6 for one that does not fit a single). out
// is unchanged on an error.
int storeSingle(Checked v, float& out);

}  // namespace science
