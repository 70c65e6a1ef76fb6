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
// "Zr (68.89 pm)" (a guess, not written to the journal). A K edge outside
// low..high (the scan) says so instead of giving a difference.
void addTabulatedEdges(const core::ProgramState& st, Results& results, double measured, double low,
                       double high);
// Whether an edge measured in the scan low..high can be the absorber's:
// always without an absorber; with one, when a K or L edge of one of its
// elements lies in it.
bool absorberEdgeInScan(const core::ProgramState& st, double low, double high);

// The row of secondOrderWarning (commands.h) and its journal note, when it
// has one.
void addSecondOrderWarning(const core::ProgramState& st, Results& results, double lambdaFrom,
                           double lambdaTo);

// The warnings of a stretch from lambdaFrom to lambdaTo with the
// transmissions T of its points (commands.h), below the other rows: past 2
// lambda min, below lambda min, T < 0.1, and (`edges`) an absorption edge
// of the absorber inside it.
void addStretchWarnings(const core::ProgramState& st, Results& results, double lambdaFrom,
                        double lambdaTo, std::span<const double> T, bool edges);

// A row below the others when G is the default the user never entered
// (Parámetros, Grosor absorbente; Espesor's take), and the same words in the
// notes of the journal lines in 1/cm, whose values G divides.
void addDefaultThicknessRow(const core::ProgramState& st, Results& results);

}  // namespace analysis
