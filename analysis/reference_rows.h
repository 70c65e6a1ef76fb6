// The rows and journal lines that set measured results beside the tables:
// the tabulated exponent in the lambda-cube box, the tabulated edges in the
// edge box (or the elements whose K edge lies nearest), and the warning
// that a stretch reaches into the second order.
#pragma once

#include <span>
#include <string>

#include "analysis/results.h"
#include "core/state.h"

namespace analysis {

// With an absorber and its density: the exponent of the tables over the
// wavelengths of the fit, a row and an `exponent_table` line.
void addTabulatedExponent(const core::ProgramState& st, Results& results,
                          std::span<const double> lambdasPm);

// With an absorber: the K edge of each of its elements (and the L edges
// that lie between `low` and `high`), each with its difference from the
// measured edge, as rows and `lambda_K_table` lines. Without one: a row
// naming the three elements whose K edge lies nearest the measured edge,
// "Zr (68.89 pm)" (a guess, not written to the journal).
void addTabulatedEdges(const core::ProgramState& st, Results& results, double measured, double low,
                       double high);

// The row of secondOrderWarning (commands.h), when it has one.
void addSecondOrderWarning(const core::ProgramState& st, Results& results, double lambdaFrom,
                           double lambdaTo);

}  // namespace analysis
