// Writing the data of the graph on screen to a results file: the
// transmission curve, the attenuation coefficient, the ln-ln data of the
// lambda-cube law or the derivative.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "core/state.h"
#include "toolkit/ui.h"

namespace files {

// The Grabar command, for a graph whose kind writes something: asks for a file name (the last
// one is offered), creates the file in the results directory and writes one
// line per point that has a value. A name with a drive, or a file that
// cannot be created, makes it ask again; Esc writes nothing. A failing
// write shows the error and leaves an earlier file of that name as it was
// (or no file).
void saveActiveWindow(core::ProgramState& st, toolkit::Ui& ui);

// One line of a results file: each value as its number text followed by a
// blank, one more blank between two values, CR LF at the end.
std::string resultsLine(std::initializer_list<float> values);
std::string resultsLine(std::span<const float> values);

}  // namespace files
