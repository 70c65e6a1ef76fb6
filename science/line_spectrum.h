// The characteristic lines of a spectrum as plain functions: the peaks
// above the continuum, which order and line of the anode each one is, and
// the joint fit of the goniometer's angle offset with the lines'
// wavelengths (or with 2d of an unknown crystal).
//
// Peaks: the continuum under the lines is the running minimum of the rates
// over +-0.4 degrees (at least 4 points each side), widened again by a
// running maximum over the same width (an opening, which leaves out
// anything narrower). A peak is a point whose excess over it is the largest
// within +-0.05 degrees (at least 2 points) and at least 5 counting sigmas:
// sqrt(R / dt), with dt the counting time or, when that is not known, the
// one that the scatter of the points about their neighbours gives. Its
// window runs down both sides while the excess falls and stays above 5 %
// of the peak's, and 3 points further; a Gaussian on a straight background
// (fitGaussianPeak) is fitted there, weighted when dt is known; the
// centre's sigma is the fit's own (from the covariance, or unweighted from
// the scatter). A fit whose centre leaves the window or whose width is
// under 0.3 point steps is dropped.
//
// Lines: each peak is the order n and line (K alpha, K beta) whose Bragg
// angle, shifted by one common offset, lies within 0.15 degrees of it; the
// offset is the one of -2..2 degrees (0.005 steps) that places the most
// peaks, then the one with the smallest squared misses (plus 0.01 delta^2,
// so that among equal ones the smallest offset wins). Two peaks on the same
// K alpha of one order are K alpha1 (the lower angle) and K alpha2; of more
// peaks on one line, the nearest is kept. Only what can be a line is
// placed: a peak at least 3 of its widths inside the scan, whose excess
// over the continuum is at least 0.2 of the continuum under it, of a width
// within a factor 2 of the middle width of the lines placed; a K beta only
// with its K alpha of the same order, unless that one lies outside the
// scan; a line of a higher order only with K alpha of the first, unless
// that one lies outside the scan; and one line alone only within 0.15
// degrees of its tabulated angle (alone it fixes no offset).
//
// Joint fit: angle_i = delta + asin(n_i lambda_i / 2d) by least squares in
// the angle (science/least_squares.h), weighted by the sigmas of the
// centres, the sigmas scaled by sqrt(chi2/ndf) when it exceeds 1. One of
// three: the lambda of each line with delta (delta is only fitted when some
// line is seen in two orders; otherwise it is held at 0); delta alone with
// the tabulated wavelengths and the 2d given (Calibrar; fitAngleOffset);
// or 2d with delta and the tabulated wavelengths (2d to start from: K alpha
// in first order on the strongest peak).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "science/fits.h"
#include "science/reference_data.h"

namespace science {

struct SpectrumPeak {
    double centre = kNoFitValue, sigmaCentre = kNoFitValue;  // degrees
    double width = kNoFitValue;                              // standard deviation, degrees
    double height = kNoFitValue;                             // amplitude above the background
    int top = 0;                                             // index of the highest point
    double rate = kNoFitValue;                               // the rate there
    double continuum = kNoFitValue;                          // the continuum under it (the opening)
};

// The peaks of a spectrum in order of angle. `countingTime` 0 or NaN: not
// known.
std::vector<SpectrumPeak> findPeaks(std::span<const double> angle, std::span<const double> rate,
                                    double countingTime);

enum class LineName { KAlpha, KAlpha1, KAlpha2, KBeta };
// "Ka", "Ka1", "Ka2", "Kb" (for the command line and the journal)
const char* lineNameText(LineName l);
// "Kα", "Kα1", "Kα2", "Kβ" (UTF-8, for the screen)
const char* lineNameLabel(LineName l);
double tabulatedLambda(const AnodeLines& anode, LineName l);

struct AssignedLine {
    SpectrumPeak peak;
    int order = 1;
    LineName line = LineName::KAlpha;
    double tabulated = kNoFitValue;                    // pm
    double lambda = kNoFitValue, sigma = kNoFitValue;  // measured: 2d sin(angle - delta) / n
};

// Why a peak is not a line.
enum class PeakFate {
    Line,
    NoLineThere,        // no line of the anode lies there
    AtScanEnd,          // too near an end of the scan to be seen whole
    LowAboveContinuum,  // too low above the continuum
    UnlikeWidth,        // twice as broad, or half as narrow, as the lines
    WithoutKAlpha,      // a K beta whose K alpha would lie in the scan but is not seen
    WithoutFirstOrder,  // a higher order whose first-order K alpha is not seen
    LoneLineAway,       // one line alone, away from its tabulated angle
    SameLine,           // another peak lies nearer the same line
};
// "no line of the anode there", ... (English, for the command line and the
// journal).
const char* peakFateText(PeakFate f);

struct UnplacedPeak {
    SpectrumPeak peak;
    PeakFate why = PeakFate::NoLineThere;
};

struct Assignment {
    std::vector<AssignedLine> lines;  // in order of angle
    std::vector<UnplacedPeak> unplaced;
    double delta = 0;  // the offset the lines were placed with, degrees
    double score = 0;  // squared misses plus 0.01 delta^2
};
// The lines of the peaks on the scan from..to (degrees), as above.
Assignment assignLines(const std::vector<SpectrumPeak>& peaks, const AnodeLines& anode, double twoD,
                       double from, double to);

struct FittedLine {
    LineName line = LineName::KAlpha;
    double lambda = kNoFitValue, sigma = kNoFitValue;
    double tabulated = kNoFitValue;
    int peaks = 0;
};

// Wavelengths: the lines' wavelengths with the offset; Offset: the offset
// with the tabulated wavelengths; TwoD: 2d with the offset.
enum class LineFitMode { Wavelengths, Offset, TwoD };

struct LineAnalysis {
    std::vector<SpectrumPeak> peaks;     // all peaks found
    std::vector<AssignedLine> lines;     // those assigned, in order of angle
    std::vector<UnplacedPeak> unplaced;  // the other peaks, and why
    // The peaks were fitted weighted by the counting time (else from the
    // scatter of their points).
    bool timed = false;
    double from = kNoFitValue, to = kNoFitValue;         // the scan, degrees
    std::vector<FittedLine> fitted;                      // Wavelengths: one per line seen
    bool offsetFitted = false;                           // false: held at 0
    double offset = 0, sigmaOffset = kNoFitValue;        // degrees
    double twoD = kNoFitValue, sigmaTwoD = kNoFitValue;  // pm (given, or fitted)
    double chi2 = kNoFitValue;
    int ndf = 0;
    double errorScale = 1;  // sqrt(chi2/ndf) when above 1: the sigmas are scaled by it
    FitReport fit;          // the joint fit, its sigmas unscaled
    bool ok = false;
    std::string problem;  // English, when not ok
};

// delta (values[0], degrees) and 2d (values[1], pm) of the lines with their
// tabulated wavelengths, from 2d to start.
FitReport fitTwoD(const std::vector<AssignedLine>& lines, double twoD);

LineAnalysis analyseLines(std::span<const double> angle, std::span<const double> rate,
                          double countingTime, const AnodeLines& anode, double twoD,
                          LineFitMode mode);

}  // namespace science
