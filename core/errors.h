// Error codes and texts, the three error policies, and checked arithmetic.
//
// The one mechanism: a failing operation calls raiseError(), which records
// the code in the cell of the policy in force and, when that policy says
// so, shows the text in the message box. The caller then abandons the
// failing statement (its target keeps its value) and goes on. Checked
// arithmetic carries an error code through an expression; assign() stores
// the result or raises its error.
#pragma once

#include <string>

#include "core/state.h"
#include "toolkit/ui.h"

namespace core {

namespace error {
constexpr int kBadArgument = 5, kOverflow = 6, kDivisionByZero = 11, kTypeMismatch = 13;
}

// CP437 text of an error code.
std::string errorText(int code);

void installErrorPolicy(ProgramState& st, ErrorPolicy policy);
void raiseError(ProgramState& st, toolkit::Ui& ui, int code);
// Records the code in the cell of the policy in force and shows nothing
// (for an error already shown once in the same run of a command).
void recordError(ProgramState& st, int code);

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

// Stores v rounded to single precision in target. On an error in v, or a
// value too large for a single (6), raises it and leaves target unchanged.
bool assign(ProgramState& st, toolkit::Ui& ui, float& target, Checked v);

}  // namespace core
