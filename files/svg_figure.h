// A figure of the report as SVG: the axes with ticks at round values and
// their labels with units, each series as its style draws it (a mark per
// point and an error bar per sigma for the data, a line for a fit, a dashed
// line for the tables), the fit's stretch shaded, the marks of the lines,
// and a residual panel under it when the figure has residuals. The same
// drawing goes into the report and into Exportar's SVG.
#pragma once

#include <string>
#include <vector>

#include "core/report.h"
#include "toolkit/texts.h"

namespace files {

// Round tick values over [lo, hi]: steps of 1, 2 or 5 times a power of ten,
// about `wanted` of them; the decimals a label needs go to `decimals`.
std::vector<double> roundTicks(double lo, double hi, int wanted, int& decimals);

// The value with its sigma as value(sigma): the sigma to two significant
// digits, the value to the same place (1.2345(67), 6980(120)), in powers
// of ten for very small or large numbers (6.626(12)×10⁻³⁴); a value
// without a sigma to six significant digits. UTF-8.
std::string valueParen(double value, double sigma);

// The figure as an <svg> element (UTF-8), its texts in the language of
// `texts` (null: Spanish). With `standalone`, it starts with the XML
// declaration and carries its namespace, for a file of its own.
std::string svgFigure(const core::ReportFigure& figure, const toolkit::Texts* texts,
                      bool standalone);

// Text for XML: & < > " escaped.
std::string xmlText(const std::string& utf8);

}  // namespace files
