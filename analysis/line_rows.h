// The set-up of a line analysis (science/line_setup.h) for the programme:
// from the state's unattenuated spectrum and reference parameters, and
// shown as Líneas and Calibrar show it: rows of the result box below their
// own, and words for the journal's note.
#pragma once

#include <string>

#include "analysis/results.h"
#include "core/state.h"
#include "science/line_setup.h"
#include "toolkit/texts.h"

namespace analysis {

// The unattenuated spectrum's lines with the set-up worked out from it, the
// user's settings first.
science::LineSetup lineSetupOf(const core::ProgramState& st, science::LineFitMode mode);

// The box's rows of the set-up (UTF-8, in the language of `texts`): the
// crystal and the anode and where they come from, the nearest known
// crystal of a fitted 2d, the disagreements with the user's settings, the
// lines off the tables; with `oneOrder`, what a single order held the
// offset at 0 hides; the sigmas' scale and the weighting. At most `room`
// rows.
void addSetupRows(const toolkit::Texts* texts, const science::LineSetup& s, bool oneOrder,
                  std::size_t room, Results& results);

// The same for the journal's note (English): "anode Cu from the lines;
// crystal LiF(200) from the wavelength column; ...".
std::string setupNote(const science::LineSetup& s);

// "Kα" as the box names a line: "K alfa", "K alfa1", "K alfa2", "K beta"
// (the screen has no Greek), in the language of `texts`.
std::string boxLineName(const toolkit::Texts* texts, science::LineName l);

}  // namespace analysis
