// kelvano --moseley FILE[:ELEMENT]...: Moseley's law over absorber scans as
// a tab-separated table (analysis/moseley_pipeline.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"

namespace app {

// A header line, one row per edge of each file (element, Z, the edge's
// angle and sigma, lambda, E and their sigmas, the tabulated E, sigma_K, a
// note), then R_inf_eV, screening, chi2_per_ndf, R_inf_table_eV,
// screening_table and offset_deg as name, value, sigma. FILE:ELEMENT names
// the element of FILE; a file whose element its name and heading do not
// give is a usage error (2). Returns 1, the table printed, when fewer than
// two elements give an edge; 1 with nothing printed on a file that cannot be
// read.
int printMoseley(const std::vector<std::string>& named, const std::string& emission,
                 const core::ReferenceParams& reference, std::ostream& out, std::ostream& err);

}  // namespace app
