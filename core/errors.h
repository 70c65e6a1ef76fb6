// Error texts and the three error policies.
//
// The one mechanism: a failing operation calls raiseError(), which records
// the code in the cell of the policy in force and, when that policy says
// so, shows the text in the message box. The caller then abandons the
// failing statement (its target keeps its value) and goes on. Checked
// arithmetic (science/checked.h) carries an error code through an expression;
// assign() stores the result or raises its error.
#pragma once

#include <string>

#include "core/state.h"
#include "science/checked.h"
#include "toolkit/ui.h"

namespace core {

// The codes the arithmetic gives (5, 6, 11, 13) are the program's own.
namespace error = science::error;
using science::Checked;

// CP437 text of an error code.
std::string errorText(int code);

void installErrorPolicy(ProgramState& st, ErrorPolicy policy);
void raiseError(ProgramState& st, toolkit::Ui& ui, int code);
// Records the code in the cell of the policy in force and shows nothing
// (for an error already shown once in the same run of a command).
void recordError(ProgramState& st, int code);

// Stores v rounded to single precision in target. On an error in v, or a
// value too large for a single (6), raises it and leaves target unchanged.
bool assign(ProgramState& st, toolkit::Ui& ui, float& target, Checked v);

}  // namespace core
