// The lab report's head for this program, and kelvano --report OUT.html
// FILE...: the automatic analyses of the files given (analysis/automatic.h)
// written as the report, with a table of the sections written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "files/report_html.h"
#include "toolkit/texts.h"

namespace app {

// The date now and "kelvano VERSION".
files::ReportHead reportHead();

// Reads the files, runs the automatic analyses that fit them (the lines
// and zero offset of each spectrum, Duane-Hunt of each measurement file
// with voltages and of a single-voltage set, Moseley over the absorber
// scans, else each absorber scan's edge alone, and each pair of a filtered
// and an unattenuated spectrum: their transmission, the lambda-cube law and
// the foil's edge, all as analysis/automatic.h computed them), writes the
// report to `target` whole and prints a table: a header
// line, then the number, title, files and journal lines of each section.
// 0; 1 with one "kelvano: ..." line when a file cannot be read, nothing
// fits the files or the report cannot be written.
int writeReport(const std::string& target, const std::vector<std::string>& named,
                const core::ReferenceParams& reference, const toolkit::Texts* texts,
                std::ostream& out, std::ostream& err);

}  // namespace app
