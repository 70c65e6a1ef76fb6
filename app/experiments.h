// kelvano --duane-hunt FILE.xry... and kelvano --lines FILE [SERIES]: the
// Duane-Hunt and line-spectrum analyses as tab-separated tables, for
// scripts.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"

namespace app {

// `reference` is the apparatus assumed, as Parámetros holds it for the
// menu: the anode, and the crystal whose 2d a file that stores none is read
// with (NaCl by default).

// Every series with points and a tube voltage of the measurement files
// (analysis/duane_hunt_pipeline.h): a header line, one row per series (its
// limit, or why it has none), then the constants fitted over the limits of
// all the files as name, value, sigma. With several files each row starts
// with its file as named, under the heading "file"; with one the table has
// no such column. On a file that cannot be read, is no measurement file or
// has no series with points and a voltage, prints nothing, says why in one
// line on `err` and returns 1.
int printDuaneHunt(const std::vector<std::string>& inputs, const core::ReferenceParams& reference,
                   std::ostream& out, std::ostream& err);

// The lines of one spectrum: of a measurement file its series `series`
// (1-based; 0: the first with points), weighted by its counting time and
// with its 2d; of a spectrum text file its points, unweighted, with the
// crystal's 2d. The anode's lines. `fitTwoD`: 2d fitted from the tabulated lines
// instead of the lines' wavelengths. A header line, one row per line, then
// the fitted constants; after them the set-up (science/line_setup.h): the
// crystal and the anode and where they come from, with one order the offset
// the tabulated lines give and the wavelengths after it, a row per peak
// that is no line and why, and notes (disagreements with --anode and
// --crystal, lines off the tables, the sigmas' scale, the weighting, a file
// cut to 609 points). --anode and --crystal override what the data say.
// `doublet`: then K alpha as a doublet (science/kalpha_doublet.h): notes on
// the fit, its width and chi2/ndf, and last Ka1_pm, Ka2_pm, ratio and
// separation_pm as name, value, sigma (and the tabulated value); when it
// cannot be fitted, the table stands without them, and one line on `err`
// says why with 1 returned.
int printLines(const std::string& input, int series, bool fitTwoD,
               const core::ReferenceParams& reference, std::ostream& out, std::ostream& err,
               bool doublet = false);

}  // namespace app
