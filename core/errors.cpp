// Error texts, the three error policies, and checked arithmetic.
//
// How a calculation uses it: build the expression from Checked values with
// the checked operators and functions, then store it with assign(). When
// assign() returns false the error has been raised under the policy in
// force and the target kept its value; the caller abandons the failing
// statement and carries on with the next one, e.g.
//
//     for (int i = 1; i <= n; ++i)
//         if (!assign(st, ui, store.transmission[i],
//                     (r * checkedPow(F, r) - f2) / (R * checkedPow(F, R) - f1)))
//             continue;
//
// The first error met in an expression is the one carried to the end.
#include "core/errors.h"

#include <cmath>

#include "core/numtext.h"
#include "toolkit/message_box.h"
#include "vga/cp437.h"

namespace core {

std::string errorText(int code) {
    const char* text = nullptr;
    switch (code) {
        case 5:
            text = "Llamada a una función con un parámetro erróneo";
            break;
        case 6:
            text = "Número demasiado grande";
            break;
        case 11:
            text = "División por cero";
            break;
        case 13:
            text = " Type mismatch.";
            break;
        case 24:
            text = " Se ha excedido el tiempo de espera para establecer una comunicación. ";
            break;
        case 25:
            text = " Error en dispositivo de salida. ";
            break;
        case 27:
            text = " Impresora parada. ";
            break;
        case 53:
            text = " Fichero no encontrado. ";
            break;
        case 61:
            text = " Disco lleno. ";
            break;
        case 62:
            text = " Se ha intentado leer más alla del final de un fichero.";
            break;
        case 67:
            text = " Demasiados ficheros abiertos.";
            break;
        case 70:
            text = " Disco protegido contra escritura.";
            break;
        case 71:
            text = " Unidad no preparada. ";
            break;
        case 75:
        case 76:
            text = " Directorio no encontrado.";
            break;
        default:
            break;
    }
    if (text != nullptr) return vga::cp(text);
    return vga::cp(" Error nº ") + intToText(code) + vga::cp(" no identificado.");
}

void installErrorPolicy(ProgramState& st, ErrorPolicy policy) {
    st.errorPolicy = policy;
}

void recordError(ProgramState& st, int code) {
    const auto cell = static_cast<std::int16_t>(code);
    if (st.errorPolicy == ErrorPolicy::Reporting)
        st.ioError = cell;
    else
        st.lastError = cell;
}

void raiseError(ProgramState& st, toolkit::Ui& ui, int code) {
    recordError(st, code);
    const bool shown =
        st.errorPolicy == ErrorPolicy::Reporting ||
        (st.errorPolicy == ErrorPolicy::Calculation && st.config.reportCalcErrors == 1);
    if (shown) toolkit::showMessage(ui, errorText(code));
}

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

bool assign(ProgramState& st, toolkit::Ui& ui, float& target, Checked v) {
    if (v.ok()) v = finish(v.value);  // a non-finite value handed in directly
    if (!v.ok()) {
        raiseError(st, ui, v.error);
        return false;
    }
    if (!roundToSingle(v.value, target)) {
        raiseError(st, ui, error::kOverflow);
        return false;
    }
    return true;
}

}  // namespace core
