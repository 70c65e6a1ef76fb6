// kelvano --convert FILE.xry [DIR]: each series of a measurement file as a
// spectrum text file of three columns that the Leer command reads.
#pragma once

#include <ostream>
#include <string>

#include "core/state.h"
#include "toolkit/texts.h"

namespace app {

// Writes DIR/<name of FILE without extension>-<series>.dat (".DAT" when
// FILE's extension is in capitals) for every series of two or more points:
// a heading line naming the source, the series and its settings, then one
// line "angle rate wavelength" per point, CR LF. Series of fewer points are
// named as left out. Says on `out` what it wrote; on a bad file writes
// nothing, says why in one line on `err` and returns 1. A file that stores
// no 2d takes the crystal's (NaCl's by default), and the heading names it.
// The heading is in the language of `texts` (null: Spanish). `only`
// (1-based) converts that series alone; 0: every one.
int convertMeasurementFile(const std::string& input, const std::string& dir, std::ostream& out,
                           std::ostream& err, const core::ReferenceParams& reference = {},
                           const toolkit::Texts* texts = nullptr, int only = 0);

// The text of a value that the spectrum reader turns back into exactly v.
std::string valueText(float v);

}  // namespace app
