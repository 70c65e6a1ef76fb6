// The graph shown as a figure of the report: its points, their sigmas, the
// line or tables under them and the spectrum it came from, with the axis
// labels and units the report gives each kind. Exportar's SVG and the
// report's sections draw it.
#pragma once

#include "core/report.h"
#include "core/state.h"

namespace files {

// The graph of `st.graphState` (an empty figure with none); points without
// a value are left out.
core::ReportFigure graphFigure(const core::ProgramState& st);

// The figure of one kind, whatever is shown.
core::ReportFigure graphFigure(const core::ProgramState& st, std::int16_t kind);

// Exportar's SVG of the graph shown (a file of its own, UTF-8), its texts
// in the language of the run.
std::string graphSvg(const core::ProgramState& st);

// Whether Exportar writes SVG for the name typed: it ends in ".SVG" (any
// case); every other name gets the CSV.
bool namesSvg(const std::string& typed);

}  // namespace files
