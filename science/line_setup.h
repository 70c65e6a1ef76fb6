// The apparatus of a line spectrum worked out from the data, where the user
// has not set it: the crystal's 2d from the file (a measurement file's
// stored 2d, a text file's wavelength column), the anode from the lines,
// and 2d fitted from the lines when they do not fit the crystal in force.
//
// The crystal's 2d, in this order: the user's crystal (Parámetros,
// --crystal); the 2d a measurement file stores; the 2d of a text file's
// wavelength column (the median of lambda / sin(angle), when 9 in 10 of the
// points agree with it within 0.2 % or 0.01 pm; a column of order n, 2d / n,
// is read as the crystal of n times it when only that is a known one); the
// crystal in force (NaCl by default).
//
// Known crystals: the reflections of the lab's own crystals (NaCl, LiF, KBr
// of rock salt's lattice, Si of diamond's; every allowed reflection that is
// not a higher order of another one: Si(400), LiF(220), ...) and the other
// crystals of the list (core's crystals()) with their strongest reflection.
// A 2d is a known crystal within 0.2 %. The nearest known crystal of a
// fitted 2d is one of the lab's own within 0.3 %, else the nearest of all.
//
// The anode, unless the user set it: the K lines of each of Cu, Mo, Ag, W,
// Fe, Co, Cr and Rh (those whose K edge the tube voltage reaches, when it is
// known) placed on the peaks as analyseLines places them; the anode that
// places the most lines, of at least two, then the smallest misses, the
// one in force among equal ones. On a 2d that no file gives (the crystal in
// force by default), the anode in force is kept while it places a line.
//
// The lines fit the crystal unless, with lines in two orders or more, 2d
// and the offset fitted to them with the tabulated wavelengths (sigma
// scaled by sqrt(chi2/ndf) above 1) give a 2d more than 5 sigma and 0.3 %
// away from it; or peaks that could be lines are left over that a 2d fitted
// from scratch places (more lines than the crystal's). Then 2d is fitted
// from the lines (LineFitMode::TwoD) and named by its nearest known
// crystal; but a 2d the user set, or one whose lines' 2d lies within 1 % and
// nearest the same crystal, is kept and the disagreement told. One order's
// lines lie too near each other to part 2d from the offset: they are not
// checked so.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "science/line_spectrum.h"

namespace science {

// --- the crystal -------------------------------------------------------------------

struct ColumnTwoD {
    double twoD = kNoFitValue;  // pm: the median of lambda / sin(angle)
    int points = 0;             // the points it is the median of
    bool agrees = false;        // 9 in 10 of them agree with it
};
// The 2d of a wavelength column (lambda = 2d sin(angle)).
ColumnTwoD columnTwoD(std::span<const double> angle, std::span<const double> lambda);

struct KnownCrystal {
    std::string label;  // "NaCl", "LiF(200)", "Si(400)"
    double twoD = 0;    // pm
    bool labs = false;  // one of the lab's own crystals
};
const std::vector<KnownCrystal>& knownCrystals();

struct CrystalMatch {
    const KnownCrystal* crystal = nullptr;
    double relative = kNoFitValue;  // 2d / crystal's 2d - 1
};
// The nearest known crystal (see above); nothing when there are none.
CrystalMatch nearestCrystal(double twoD);
// The known crystal within 0.2 %, or nothing.
CrystalMatch crystalOf(double twoD);

// --- the set-up --------------------------------------------------------------------

// Where a value of the set-up comes from.
enum class SetupSource {
    User,     // Parámetros or the command line
    File,     // the 2d a measurement file stores
    Columns,  // a text file's wavelength column
    Lines,    // found from the lines
    Fitted,   // 2d fitted from the lines
    Default,  // the one in force, not set by the user
};
// "set by the user", "stored in the file", ... (English).
const char* setupSourceText(SetupSource s);

// The usual anodes, as the tables write them.
std::span<const char* const> candidateAnodes();

struct LineSetupInput {
    std::span<const double> angle, rate;
    std::span<const double> lambda;  // a text file's wavelength column; empty for none
    double countingTime = kNoFitValue;
    double tubeVoltage = kNoFitValue;  // kV, when known
    double storedTwoD = 0;             // a measurement file's 2d; 0: none
    std::string anode = "Mo";          // in force
    bool anodeSet = false;             // by the user
    std::string crystal = "NaCl";
    double crystalTwoD = 564.02;
    bool crystalSet = false;
    LineFitMode mode = LineFitMode::Wavelengths;
};

// A line off the tables by more than 5 sigma and 0.3 %.
struct OffTableLine {
    LineName line = LineName::KAlpha;
    int order = 0;  // 0: the fitted wavelength of every order
    double lambda = kNoFitValue, sigma = kNoFitValue, tabulated = kNoFitValue;
};

struct LineSetup {
    LineAnalysis lines;  // with the anode and 2d below
    std::string anode;
    SetupSource anodeFrom = SetupSource::Default;
    double twoD = kNoFitValue;  // pm, the 2d the lines were analysed with
    SetupSource twoDFrom = SetupSource::Default;
    CrystalMatch crystal;  // the known crystal of twoD (within 0.2 %), or the
                           // nearest of a fitted one
    ColumnTwoD columns;    // of a text file
    int columnOrder = 1;   // the column holds lambda of this order: 2d / n
    // Told when they disagree with the set-up used:
    std::string linesAnode;            // the anode the lines are of, when it is not the one used
    double columnsTwoD = kNoFitValue;  // a text file's column, set aside for the user's crystal
    double storedTwoD = kNoFitValue;   // a measurement file's, set aside likewise
    // The lines do not fit the 2d used (the user's): the 2d they give.
    bool misfit = false;
    double linesTwoD = kNoFitValue, sigmaLinesTwoD = kNoFitValue;
    CrystalMatch linesCrystal;
    // One order (the offset held at 0, LineFitMode::Wavelengths): the
    // offset the tabulated wavelengths give (LineFitMode::Offset), with
    // the lines' wavelengths after it.
    LineAnalysis implied;
    std::vector<OffTableLine> offTables;
};

LineSetup analyseLineSetup(const LineSetupInput& in);

}  // namespace science
