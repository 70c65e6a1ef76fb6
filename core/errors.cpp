// Error texts, the three error policies, and storing a checked value under
// the policy in force (core/checked.h has the arithmetic).
#include "core/errors.h"

#include "core/numtext.h"
#include "toolkit/message_box.h"
#include "vga/cp437.h"

namespace core {

// Turns an error code into a CP437 message and routes it by the error policy held in the state. A
// calculation ends in assign(), which stores its result or passes the code to raiseError(); that
// records the code first and then decides whether to show it. A code without a text of its own,
// say 99, gets the general message with its number.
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

// Only switches the policy: codes already in ioError and lastError stay there, and a caller that
// wants the old policy back must keep it beforehand.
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
    // Reporting shows every error; Calculation does so only when reportCalcErrors is exactly 1, so
    // a 2 read from the configuration stays silent.
    const bool shown =
        st.errorPolicy == ErrorPolicy::Reporting ||
        (st.errorPolicy == ErrorPolicy::Calculation && st.config.reportCalcErrors == 1);
    if (shown) toolkit::showMessage(ui, errorText(code));
}

bool assign(ProgramState& st, toolkit::Ui& ui, float& target, Checked v) {
    // storeSingle() writes target only on success, so a failed statement keeps its old value.
    if (int e = storeSingle(v, target)) {
        raiseError(st, ui, e);
        return false;
    }
    return true;
}

}  // namespace core
