// The Parámetros commands: the six numeric parameters, each entered in a
// small titled box and checked against its range, and the choice of the
// abscissa of the spectra.
#include "app/parameters.h"

#include <algorithm>

#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace app {

using core::ABSCISSA_ANGLE;
using core::ABSCISSA_LAMBDA;
using core::AnalysisParams;
using core::findKind;
using core::GraphKind;
using core::kindsInUse;
using core::parseNumber;
using core::ProgramState;
using core::roundToSingle;
using core::singleToText;

namespace {

struct ParameterRow {
    char key;
    float AnalysisParams::*value;
    const char* title;   // UTF-8, box title
    int row;             // text row of the box title; the entry lies two rows lower
    const char* prompt;  // UTF-8
    float low, high;     // both accepted
};

const ParameterRow kParameters[] = {
    {'A', &AnalysisParams::backgroundAtt, " Fondo Esp. Aten.", 5,
     " Introducir el fondo del espectro atenuado.", 0.0f, 1000.0f},
    {'N', &AnalysisParams::backgroundUnatt, " Fondo Esp. No Aten.", 7,
     " Introducir el fondo del espectro no atenuado.", 0.0f, 1000.0f},
    {'E', &AnalysisParams::zeroError, " Error de cero", 9,
     "Comparar la posición del pico K alfa con el valor de la literatura (71.07 pm).", -10.0f,
     10.0f},
    {'D', &AnalysisParams::relativeShift, " Desplazam. relativo", 11,
     " Desplazamiento relativo del espectro atenuado respecto al no atenuado.", -2.0f, 2.0f},
    {'C', &AnalysisParams::constantF, " Constante F", 13, " R' = R * F^(R)", 0.0f, 1.001f},
    {'G', &AnalysisParams::absorberThickness, " Grosor absorbente", 15,
     " Introducir el grosor de la lámina absorbente en (cm).", 0.0f, 10.0f},
};

const ParameterRow* findParameter(char key) {
    for (const ParameterRow& p : kParameters) {
        if (p.key == key) return &p;
    }
    return nullptr;
}

// A change of the parameter makes invalid every graph kind it enters: its
// flag is cleared, and one on screen gives way to the kind shown instead
// (until one is found that is still valid).
void invalidate(ProgramState& st, float AnalysisParams::*changed) {
    const auto stale = [changed](const GraphKind& k) {
        return std::find(k.invalidatedBy.begin(), k.invalidatedBy.end(), changed) !=
               k.invalidatedBy.end();
    };
    for (const GraphKind* shown = findKind(st, st.graphState); shown != nullptr && stale(*shown);
         shown = findKind(st, shown->shownInstead)) {
        st.graphState = shown->shownInstead;
    }
    for (const GraphKind& k : kindsInUse(st))
        if (k.done != nullptr && stale(k)) st.*(k.done) = 0;
}

const std::string kEscape(1, '\x1b');

}  // namespace

std::string shownAs(float value) {
    std::string text = singleToText(value);
    if (!(value < 0) && !text.empty()) text.erase(0, 1);
    return text;
}

void enterParameter(ProgramState& st, toolkit::Ui& ui, char key) {
    const ParameterRow* p = findParameter(key);
    if (p == nullptr) return;
    vga::Screen& s = ui.screen;
    toolkit::Menu& box = st.menus.paramEntry;
    box.header.title = toolkit::fit(vga::cp(p->title), 20);
    box.header.row = p->row;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);
    toolkit::drawPullDown(s, box.header, box.items);

    const int frameRow = p->row + 2;
    float& stored = st.params.*(p->value);
    do {
        toolkit::drawHelpLine(s, vga::cp(p->prompt));
        toolkit::drawFrame(s, frameRow, 27, 13, 1, 9, 11, 1, 4, 1);
        std::string text = shownAs(stored);
        st.lastError = 0;
        s.setTextCursor(frameRow, 28);
        toolkit::editField(ui, text, 12, st.entryStyle);
        if (text == kEscape) break;

        // A number beyond the single range is refused like any out of range.
        float v = 0;
        if (!roundToSingle(parseNumber(text), v) || v < p->low || v > p->high) {
            toolkit::showMessage(ui, vga::cp("  Entrada no válida. "));
            st.lastError = 1;
        } else if (v != stored) {
            stored = v;
            invalidate(st, p->value);
        }
    } while (st.lastError == 1);

    toolkit::restoreAndRelease(s, st.saveBuffer2);
}

bool chooseAbscissa(ProgramState& st, toolkit::Ui& ui) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& box = st.menus.abscisa;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);

    // Offer the mode in force.
    std::string key = st.abscissaMode == ABSCISSA_ANGLE ? "A" : "L";
    int sel = st.abscissaMode == ABSCISSA_ANGLE ? 1 : 3;
    toolkit::drawPullDown(s, box.header, box.items);
    toolkit::runPullDown(ui, box.header, box.items, key, sel);

    bool chosen = false;
    if (sel != -1) {
        if (key == "A") {
            st.abscissaMode = ABSCISSA_ANGLE;
            chosen = true;
        } else if (key == "L") {
            st.abscissaMode = ABSCISSA_LAMBDA;
            chosen = true;
        }
    }
    // A choice closes the Parámetros menu, whether or not the mode changed.
    if (chosen) st.menus.parametrosMem.current = -1;

    toolkit::restoreAndRelease(s, st.saveBuffer2);
    return chosen;
}

}  // namespace app
