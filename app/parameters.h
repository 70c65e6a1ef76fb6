// The Parámetros commands: six numeric entries and the abscissa choice.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {

// key: 'A', 'N', 'E', 'D', 'C' or 'G'.
void enterParameter(core::ProgramState& st, toolkit::Ui& ui, char key);
// Returns true when a choice was made (the Parámetros menu then closes).
bool chooseAbscissa(core::ProgramState& st, toolkit::Ui& ui);
// The text a value is offered as in its entry field.
std::string shownAs(float value);

// Absorbente: an element symbol or a chemical formula, checked against the
// tables; an element brings its density, a compound leaves it to be entered.
// An empty entry clears the absorber. A name the tables do not know is
// refused with the reason and the old one stays.
void enterAbsorber(core::ProgramState& st, toolkit::Ui& ui);
// Densidad: the absorber's density in g/cm^3, above 0 and up to 30.
void enterDensity(core::ProgramState& st, toolkit::Ui& ui);
// Cristal: the analyser crystal chosen from a list; it gives the 2d of
// measurement files that store none, read from then on, and of text files
// for Calibrar.
void chooseCrystal(core::ProgramState& st, toolkit::Ui& ui);
// Anodo: the element of the tube's anode, one with tabulated K lines.
void enterAnode(core::ProgramState& st, toolkit::Ui& ui);

}  // namespace app
