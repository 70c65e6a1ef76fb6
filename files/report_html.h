// The lab report as one self-contained HTML file: no outside resource, the
// figures as inline SVG, print rules for A4 with each section on a page of
// its own. A head with the date and the program's version; then for each
// section its figures, its fits (each parameter as value(sigma), their
// correlations, chi2/ndf, the p-value, the points, the weighting and
// whether the sigmas were scaled), the comparison with the tables and their
// source, the results as the journal has them, the parameters in force, the
// warnings shown and the files read with their CRC-32. Every text in the
// language of the run.
#pragma once

#include <span>
#include <string>

#include "core/report.h"
#include "toolkit/texts.h"

namespace files {

struct ReportHead {
    std::string date;     // ISO 8601
    std::string version;  // "kelvano 0.1.0"
};

// The report of the sections (UTF-8). Texts null: Spanish.
std::string reportHtml(std::span<const core::ReportSection> sections, const ReportHead& head,
                       const toolkit::Texts* texts);

// The name Fichero, Informe offers first.
inline constexpr const char* kReportName = "INFORME.HTM";

}  // namespace files
