// The Duane-Hunt experiment over one or several measurement files, without
// a screen: for every series with points and a tube voltage its
// short-wavelength limit (science/duane_hunt.h) or the reason it has none,
// then Planck's constant fitted over the limits of all the files. The
// Calcular command (one file read in the Leer name box, or the files
// marked in its list) and kelvano --duane-hunt (the files named) both take
// their rows from here and only present them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"
#include "files/xry_reader.h"
#include "science/duane_hunt.h"
#include "science/onset.h"

namespace analysis {

// Why a series gives no limit.
enum class DuaneHuntReason {
    None,
    TooFewPoints,  // fewer than 5 points below the anode's lines
    NoBackground,  // fewer than 2 points before the rise
    ShortFlank,    // fewer than 3 points between 15 % and 65 %
    BadFit,        // the flank's line does not rise
    OutOfRange,    // an angle or a wavelength beyond single precision
};

// The reason as the screen says it: Spanish (UTF-8), the catalogue giving
// the other languages.
const char* reasonScreenText(DuaneHuntReason reason);
// The reason as the command line says it, in English.
const char* reasonCommandText(DuaneHuntReason reason);

// One measurement file, parsed whole, and the name it goes by.
struct DuaneHuntFile {
    const files::XryFile* file = nullptr;
    std::string name;
    int series = -1;  // 0-based: that series alone; -1: every one
};

// One series with points and a tube voltage.
struct DuaneHuntRow {
    std::size_t file = 0;     // index into the files given
    std::size_t series = 0;   // 0-based within its file
    double kV = 0;            // the tube voltage
    double countingTime = 0;  // s per step; NaN when the file gives none
    DuaneHuntReason reason = DuaneHuntReason::None;
    science::ShortWavelengthLimit limit;  // lambdaMin and sigma when reason is None
    science::OnsetLimit onset;            // the onset model's (Kramers shape, 60 % window)
};

// A file's own zero: the goniometer's offset fitted to the anode's K alpha
// and K beta in first order (science::analyseLines, LineFitMode::Offset)
// in the series that gives it with the smallest sigma.
struct FileZero {
    bool fitted = false;
    double offset = science::kNoFitValue, sigma = science::kNoFitValue;  // degrees
    std::size_t series = 0;                                              // 0-based
};

// One way of finding the limits, and the h it gives.
struct DuaneHuntVariant {
    bool onset = false;  // the onset model, else the flank rule
    double low = 0;      // flank rule: the band's lower end
    double high = 0;     // flank rule: its upper end; onset model: the window
    science::OnsetShape shape = science::OnsetShape::Kramers;
    science::PlanckFit fit;
};

struct DuaneHuntResult {
    std::vector<DuaneHuntRow> rows;  // files in the order given, series in file order
    // The limits the fit took, in the order of their rows.
    std::vector<double> kV, lambdaMin, sigma;
    science::PlanckFit fit;  // lambda_min = k / U + l0 over all of them

    // The onset model's limits and their line.
    std::vector<double> onsetKV, onsetLambdaMin, onsetSigma;
    science::PlanckFit onsetFit;
    // The method's spread: the sample standard deviation of h over the
    // variants that give one (NaN with fewer than two).
    std::vector<DuaneHuntVariant> variants;
    double methodSigma = science::kNoFitValue;  // J s
    // The limits disagree: chi2/ndf of the onset model's line or of the
    // flank rule's above 2.
    bool inconsistent = false;
    // Each file's own zero, and the onset limits with it applied (the files
    // without one as they are): the line only when some file has one.
    std::vector<FileZero> zeros;
    bool anyZero = false;
    science::PlanckFit correctedFit;

    // The rows of file `file`.
    std::size_t rowsOf(std::size_t file) const;
};

// The apparatus is `reference`: the anode, whose K beta ends the part of
// each series looked at, and the crystal's 2d, taken where a file stores
// none. A series whose points do not fit single precision gets its row with
// the reason OutOfRange; a series without points or without a positive
// voltage gets no row. Without `onsetModel` the flank rule alone: its
// limits and h, with no onset fit, variants or zeros (and `inconsistent`
// from the flank rule's line alone).
DuaneHuntResult duaneHunt(std::span<const DuaneHuntFile> files,
                          const core::ReferenceParams& reference, bool onsetModel = true);

}  // namespace analysis
