// The Parámetros commands: the numeric parameters, each entered in a
// small titled box and checked against its range, and the choice of the
// abscissa of the spectra.
#include "app/parameters.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "analysis/curves.h"
#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "science/reference_data.h"
#include "toolkit/choice_list.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace app {

using core::ABSCISSA_ANGLE;
using core::ABSCISSA_LAMBDA;
using core::AnalysisParams;
using core::parseNumber;
using core::ProgramState;
using core::roundToSingle;
using core::singleToText;

namespace {

// The member pointer does two jobs in enterParameter: it reaches the value inside st.params, and
// it identifies the parameter when graphs are invalidated or when the thickness and the counting
// time need their extra step. A new numeric parameter therefore needs a row in the table below,
// not an entry function of its own.
struct ParameterRow {
    char key;
    float AnalysisParams::*value;
    const char* title;   // UTF-8, box title
    int row;             // text row of the box title; the entry lies two rows lower
    const char* prompt;  // UTF-8
    float low, high;     // both accepted
};

// The limits are singles, and a typed number is rounded to a single before it is compared with
// them. Typing 1.001 for constantF thus meets the limit 1.001f exactly and is accepted.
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
    {'T', &AnalysisParams::countingTime, " Tiempo de medida", 23,
     " Tiempo de medida por punto (s); 0: desconocido.", 0.0f, 100000.0f},
};

// Searches by exact character, so a lower-case key finds nothing. The nullptr makes enterParameter
// return before it has drawn or saved anything.
const ParameterRow* findParameter(char key) {
    for (const ParameterRow& p : kParameters) {
        if (p.key == key) return &p;
    }
    return nullptr;
}

// The text an entry field holds after Esc. The entry loops compare the whole text with it before
// they try to read a value, so that giving up is not reported as a bad entry.
constexpr std::string_view kEscape = "\x1b";

}  // namespace

// Removes the first character unless the value is negative, since in a negative number that
// character is the minus sign and has to stay. The test is written as a negation, so a NaN goes
// the way of the positive numbers.
std::string shownAs(float value) {
    std::string text = singleToText(value);
    if (!(value < 0) && !text.empty()) text.erase(0, 1);
    return text;
}

// Asks until the entry is accepted or Esc is pressed, with st.lastError as the loop's flag. The
// stored value changes only after all checks have passed, so Esc leaves it as it was even after
// several refusals.
void enterParameter(ProgramState& st, toolkit::Ui& ui, char key) {
    const ParameterRow* p = findParameter(key);
    if (p == nullptr) return;
    vga::Screen& s = ui.screen;
    toolkit::Menu& box = st.menus.boxes().paramEntry;
    box.header.title = toolkit::fit(toolkit::say(ui.texts, p->title), 20);
    box.header.row = p->row;
    // Has to come before the box is drawn, since it keeps the screen that the box covers.
    // textEntry and chooseAbscissa use the same buffer, so none of these boxes may be opened from
    // inside another.
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);
    toolkit::drawPullDown(s, box.header, box.items);

    const int frameRow = p->row + 2;
    float& stored = st.params.*(p->value);
    do {
        toolkit::drawHelpLine(s, toolkit::say(ui.texts, p->prompt));
        toolkit::drawFrame(s, frameRow, 27, 13, 1, 9, 11, 1, 4, 1);
        // Built again on each pass from the stored value, so after a refusal the field offers the
        // old value and not the rejected text.
        std::string text = shownAs(stored);
        // Cleared before the field is edited, because otherwise a refusal on the last pass would
        // keep the loop running after a good entry.
        st.lastError = 0;
        s.setTextCursor(frameRow, 28);
        toolkit::editField(ui, text, 12, st.entryStyle);
        if (text == kEscape) break;

        // A number beyond the single range is refused like any out of range,
        // and so is a text the conversion reads only in part ("1,5"): what
        // is stored is always what was typed.
        float v = 0;
        const std::optional<double> typedValue = core::parseWholeNumber(text);
        // The order matters: roundToSingle reads the parsed number and fills v, which the range
        // tests then use. Both ends are accepted, so -10 and 10 are valid for the zero error and
        // 10.5 is refused.
        if (!typedValue || !roundToSingle(*typedValue, v) || v < p->low || v > p->high) {
            toolkit::showMessage(ui, vga::cp("  Entrada no válida. "));
            st.lastError = 1;
        } else {
            // A thickness typed is the user's, even the default one.
            if (p->value == &AnalysisParams::absorberThickness) st.params.thicknessEntered = true;
            // Confirming the offered value unchanged leaves the graphs valid. The new value is
            // stored before the invalidation and the propagation, which work from st.
            if (v != stored) {
                stored = v;
                core::invalidateGraphs(st, p->value);
                // The counting time enters only the uncertainties.
                if (p->value == &AnalysisParams::countingTime) analysis::propagateUncertainties(st);
            }
        }
    } while (st.lastError == 1);

    toolkit::restoreAndRelease(s, st.saveBuffer2);
}

// Puts the cursor on the mode in force and lets the menu change both key and sel. The result tells
// whether a choice was confirmed, not whether the mode differs from before.
bool chooseAbscissa(ProgramState& st, toolkit::Ui& ui) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& box = st.menus.boxes().abscisa;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);

    // Offer the mode in force.
    std::string key = st.abscissaMode == ABSCISSA_ANGLE ? "A" : "L";
    // Must agree with the key set just above: the angle is item 1 of the box and the wavelength
    // item 3.
    int sel = st.abscissaMode == ABSCISSA_ANGLE ? 1 : 3;
    toolkit::drawPullDown(s, box.header, box.items);
    toolkit::runPullDown(ui, box.header, box.items, key, sel);

    bool chosen = false;
    // sel is -1 when the menu was left without a choice; key may then still hold the mode offered,
    // so it must not be read.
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

namespace app {

namespace {

// The row of the entry box of the Parámetros item with this hot key: two
// below the item, as for the numeric parameters.
int boxRowOf(const ProgramState& st, const char* hotKey) {
    const toolkit::Menu& m = st.menus.boxes().parametros;
    // Item 0 is skipped because the entries of a menu count from 1. For a header at row 3, a match
    // at item 4 gives 3 + 4 + 2 = 9.
    for (std::size_t k = 1; k < m.items.size(); ++k)
        if (m.items[k].hotKey == hotKey) return m.header.row + static_cast<int>(k) + 2;
    // Reached when no item has the hot key; the box then opens just below the menu's header row.
    return m.header.row + 2;
}

// One text entry in the parameter box: `check` returns the message of a
// refusal (UTF-8) or "" to take the text; the entry is asked again after a
// refusal. False on Esc.
template <typename Check>
bool textEntry(ProgramState& st, toolkit::Ui& ui, const char* title, int row, const char* prompt,
               std::string text, Check check) {
    vga::Screen& s = ui.screen;
    toolkit::Menu& box = st.menus.boxes().paramEntry;
    box.header.title = toolkit::fit(toolkit::say(ui.texts, title), 20);
    box.header.row = row;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);
    toolkit::drawPullDown(s, box.header, box.items);
    const int frameRow = row + 2;
    bool taken = false;
    for (;;) {
        toolkit::drawHelpLine(s, toolkit::say(ui.texts, prompt));
        toolkit::drawFrame(s, frameRow, 27, 13, 1, 9, 11, 1, 4, 1);
        s.setTextCursor(frameRow, 28);
        // A fresh copy for each pass, so a refused text is dropped and the field starts again from
        // the text the caller gave.
        std::string typed = text;
        toolkit::editField(ui, typed, 12, st.entryStyle);
        if (typed == kEscape) break;
        // The callers' checks also store the value when they accept it, so there is nothing left
        // to write after the loop. They must leave the state alone when they return a message.
        const std::string refusal = check(typed);
        if (refusal.empty()) {
            taken = true;
            break;
        }
        toolkit::showMessage(ui, vga::cp(refusal));
    }
    toolkit::restoreAndRelease(s, st.saveBuffer2);
    return taken;
}

// Removes spaces at both ends but no other white space: for " Cu " the first kept position is 1
// and the last 2, which gives "Cu". A text of spaces alone becomes empty, which enterAbsorber
// takes as clearing.
std::string trimmed(const std::string& text) {
    const std::size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    return text.substr(a, text.find_last_not_of(' ') - a + 1);
}

}  // namespace

void enterAbsorber(ProgramState& st, toolkit::Ui& ui) {
    // Taken before the entry, since the check writes straight into st.reference; invalidateChanged
    // needs the old values to see what differs.
    const core::ParameterValues before = core::parameterValues(st);
    core::ReferenceParams& r = st.reference;
    const bool taken = textEntry(st, ui, " Absorbente", boxRowOf(st, "r"),
                                 " Símbolo o fórmula del absorbente (vacío: ninguno).", r.absorber,
                                 [&r](const std::string& typed) -> std::string {
                                     const std::string text = trimmed(typed);
                                     if (text.empty()) {
                                         // The density goes together with the absorber, so that no
                                         // density of a former substance remains in force.
                                         r.absorber.clear();
                                         r.density = core::noValue;
                                         return "";
                                     }
                                     const science::AbsorberParse parsed =
                                         science::parseAbsorber(text);
                                     if (!parsed.absorber) return "  " + parsed.error;
                                     // Entering the same formula again keeps the density, which
                                     // may have been typed by hand for a compound. A different
                                     // formula replaces it.
                                     if (parsed.absorber->formula != r.absorber) {
                                         r.absorber = parsed.absorber->formula;
                                         float rho = core::noValue;
                                         // The negated test also catches NaN. Without a usable
                                         // density in the tables the field is marked as having no
                                         // value, which brings up the message below.
                                         if (!(parsed.absorber->density > 0) ||
                                             !core::roundToSingle(parsed.absorber->density, rho))
                                             rho = core::noValue;
                                         r.density = rho;
                                     }
                                     return "";
                                 });
    if (taken && !r.absorber.empty() && !core::hasValue(r.density)) {
        toolkit::showMessage(ui, vga::cp("  Compuesto: introducir su densidad en Densidad. "));
    }
    core::invalidateChanged(st, before);
    // Runs after Esc as well, when the reference values are the same as before.
    analysis::updateTabulatedAttenuation(st);
}

void enterDensity(ProgramState& st, toolkit::Ui& ui) {
    const core::ParameterValues before = core::parameterValues(st);
    core::ReferenceParams& r = st.reference;
    // Without a density the field starts empty instead of showing the marker for a missing value.
    const std::string shown = core::hasValue(r.density) ? shownAs(r.density) : "";
    textEntry(st, ui, " Densidad", boxRowOf(st, "i"), " Densidad del absorbente en g/cm3.", shown,
              [&r](const std::string& typed) -> std::string {
                  float v = 0;
                  const std::optional<double> typedValue = core::parseWholeNumber(typed);
                  // Zero is refused but 30 itself is accepted. The negated comparison would refuse
                  // a NaN too.
                  if (!typedValue || !roundToSingle(*typedValue, v) || !(v > 0) || v > 30)
                      return "  Entrada no válida. ";
                  r.density = v;
                  return "";
              });
    core::invalidateChanged(st, before);
    analysis::updateTabulatedAttenuation(st);
}

void enterAnode(ProgramState& st, toolkit::Ui& ui) {
    const core::ParameterValues before = core::parameterValues(st);
    core::ReferenceParams& r = st.reference;
    textEntry(st, ui, " Anodo", boxRowOf(st, "o"), " Símbolo del elemento del ánodo (Mo, Cu...).",
              r.anode, [&r](const std::string& typed) -> std::string {
                  const std::string text = trimmed(typed);
                  // Both tests come before the assignment, so an unknown symbol or an element
                  // without K lines leaves the former anode in place. Zero is the answer for a
                  // text that is no element.
                  const int Z = science::elementNumber(text);
                  if (Z == 0) return "  No es el símbolo de un elemento. ";
                  if (!science::anodeLines(Z)) return "  Las tablas no dan sus líneas K. ";
                  r.anode = text;
                  // Set even when the same symbol is confirmed, which records that the anode was
                  // entered and not merely left at its default.
                  r.anodeSet = true;
                  return "";
              });
    core::invalidateChanged(st, before);
}

void chooseCrystal(ProgramState& st, toolkit::Ui& ui) {
    const std::vector<science::Crystal>& list = science::crystals();
    toolkit::Menu m;
    toolkit::MenuHeader& h = m.header;
    // Copies the Parámetros header for its remaining settings; title, count, position and width
    // are then replaced for the list.
    h = st.menus.boxes().parametros.header;
    h.title = toolkit::fit(toolkit::say(ui.texts, " Cristal"), 20);
    h.count = std::min<int>(static_cast<int>(list.size()), 12);
    // The top lies twelve rows above the place where an entry box for this item would be, which
    // leaves room for the twelve rows shown at most.
    h.row = boxRowOf(st, "l") - 12;
    h.left = 40;
    h.right = 73;
    // One item more than there are crystals: item 0 stays blank, and crystal k sits at item k + 1.
    m.items.assign(list.size() + 1, toolkit::MenuItem{});
    int current = 1;
    for (std::size_t k = 0; k < list.size(); ++k) {
        const science::Crystal& c = list[k];
        char twoD[32];
        std::snprintf(twoD, sizeof twoD, "%.2f pm", c.twoD);
        const std::string shown(twoD);
        toolkit::MenuItem& it = m.items[k + 1];
        // Makes a name column of 20 and right-aligns the spacing in 11 more: "402.80 pm" has 9
        // characters and gets two spaces before it.
        it.title = toolkit::fit(vga::cp(" " + c.label()), 20) +
                   std::string(shown.size() < 11 ? 11 - shown.size() : 0, ' ') + shown;
        it.help = toolkit::fit(
            vga::cp("2d = " + shown + toolkit::translate(ui.texts, " de ") + c.label() + "."), 80);
        // Preselects the crystal in force by its shown name; with no match the cursor stays on the
        // first one.
        if (science::crystalShownAs(c) == st.reference.crystal) current = static_cast<int>(k) + 1;
    }
    vga::SavedRect under = toolkit::saveUnderPullDown(ui.screen, h);
    const int chosen = toolkit::runChoiceList(ui, h, m.items, current);
    toolkit::restoreAndRelease(ui.screen, under);
    // Below 1 nothing was picked. The subtraction undoes the shift by the blank item 0.
    if (chosen >= 1) {
        const science::Crystal& c = list[static_cast<std::size_t>(chosen - 1)];
        const core::ParameterValues before = core::parameterValues(st);
        st.reference.crystal = science::crystalShownAs(c);
        st.reference.crystalTwoD = c.twoD;
        st.reference.crystalSet = true;
        core::invalidateChanged(st, before);
    }
}

}  // namespace app
