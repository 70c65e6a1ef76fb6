// The journal records of the comparisons with the tables.
#include "analysis/commands.h"

namespace analysis {

void journalCalibration(core::ProgramState&, const CalibrationResult&) {}
void journalThickness(core::ProgramState&, const ThicknessResult&, double, double) {}

}  // namespace analysis
