// The automatic analyses of a set of measurement files, without a screen:
// what each file is (told by its contents), which of the experiments'
// pipelines apply to it, and their results with sigma and warnings. The
// class summary (kelvano --summary, one set per folder) and the report of
// the command line take their numbers from here; every number comes from
// the pipeline the command-line mode of that experiment uses:
//
//   - every spectrum (a text file, or each series with points of a
//     measurement file): the set-up and the lines with the zero offset
//     (science::analyseLineSetup, as kelvano --lines);
//   - every measurement file with a tube voltage: the short-wavelength limit
//     of each series by the flank rule, h when two or more give one
//     (analysis::duaneHunt without the onset model, as the flank rule's rows
//     of kelvano --duane-hunt FILE with the anode the file's lines are of);
//   - a single-voltage set (two or more measurement files of one voltage
//     each, no two of the same, of one anode and 2d): h over all of them (as
//     kelvano --duane-hunt FILES);
//   - every spectrum text file whose name or heading says it went through an
//     absorber ("absorber", "filter", "foil", ...; not "no filter",
//     "baseline", ...) and names one element other than the anode: its
//     absorption edge (analysis::moseley, as kelvano --moseley FILE with the
//     anode of its lines, else Cu), and Moseley's R_inf over the scans of one
//     anode when two or more elements give a K edge;
//   - a pair of a filtered spectrum and an unattenuated one of the same
//     set-up (the same 2d and anode, the same voltage when both are known,
//     the scans overlapping over four fifths of the filtered one), or a later
//     series of a measurement file over the first one's angles with rates
//     below it at 9 points in 10: the transmission as Curva transmisión
//     computes it, the lambda-cube law's S over the stretch chosen without
//     the user (see AutoPair), and with the filter's element the foil's K
//     edge on the transmission (analysis::foilPairEdge).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/duane_hunt_pipeline.h"
#include "analysis/moseley_pipeline.h"
#include "core/state.h"
#include "science/fits.h"
#include "science/line_setup.h"

namespace analysis {

// One file as given: the name it goes by (shown in the results, and looked
// at for an absorber's element) and its bytes. A file that could not be
// read has `unreadable` set to why; it gets a result with that warning.
struct AutoFile {
    std::string name;
    std::string bytes;
    std::string unreadable;
};

enum class AutoKind {
    Measurement,  // a measurement file (.xry)
    Spectrum,     // a spectrum text file of three columns
    RateTable,    // a table of numbers in columns that is no spectrum
    Other,        // none of the files the program reads
    Unreadable,   // the file could not be read
};
// "measurement", "spectrum", "table", "other", "unreadable".
const char* autoKindText(AutoKind kind);

// One spectrum: a text file, or one series with points of a measurement
// file.
struct AutoSpectrum {
    int series = 0;                    // 1-based within a measurement file; 0: a text file
    double kV = science::kNoFitValue;  // the tube voltage, when known
    double countingTime = science::kNoFitValue;  // s per step, when known
    std::size_t points = 0;
    science::LineSetup setup;  // the set-up found; setup.lines.ok: lines found
};

// The edge of an absorber scan: its element and its row of the Moseley run
// of its set (the K edge, or the L edges of a heavy element).
struct AutoEdge {
    int Z = 0;
    std::string anode;  // the anode the scan was analysed with
    MoseleyRow row;     // row.ok(): an edge was found, else row.problem
};

struct AutoFileResult {
    std::string name;
    AutoKind kind = AutoKind::Other;
    std::vector<AutoSpectrum> spectra;
    // A measurement file with a tube voltage: its Duane-Hunt analysis alone
    // (the limit of each series, h when two or more give one).
    std::optional<DuaneHuntResult> duaneHunt;
    std::optional<AutoEdge> edge;       // a scan that names its absorber
    std::vector<std::string> warnings;  // English
};

// A filtered spectrum and the unattenuated one of the same set-up.
struct AutoPair {
    std::size_t unattenuated = 0, attenuated = 0;      // files of the set
    int unattenuatedSeries = 0, attenuatedSeries = 0;  // as AutoSpectrum::series
    int Z = 0;  // the filter's element, when the name or heading gives one
    // The transmission T = r / R at the attenuated points the unattenuated
    // scan brackets (the parameters of Parámetros at their defaults).
    std::vector<double> lambda, T, sigmaT;
    // The lambda-cube law fitted to ln mu = ln(-ln T / d) over the stretch
    // chosen (from, to in pm; S does not depend on the thickness d): the
    // longest run of points with T from 0.1 to below 1, between 1.15
    // lambda_min and 0.95 of 2 lambda_min (with the offset of the
    // unattenuated spectrum's lines), more than three widths from its peaks
    // and on one side of each edge of the filter; five points at least, and
    // the tube voltage known.
    double from = science::kNoFitValue, to = science::kNoFitValue;
    // The points of the law at the transmission's points: ln(lambda/pm),
    // ln(mu cm) with G at its default, the sigma of ln mu (NaN: none).
    std::vector<double> lnLambda, lnMu, sigmaLnMu;
    science::LambdaLawFit law;
    double errorScale = 1;             // sqrt(chi2/ndf) when above 1: S's sigma is scaled by it
    std::optional<FoilPairEdge> edge;  // with an element whose K edge the scan holds
    std::vector<std::string> warnings;
};

struct AutoSetResult {
    std::vector<AutoFileResult> files;  // in the order given
    // A single-voltage set and h over all of it.
    std::vector<std::size_t> duaneHuntFiles;
    std::optional<DuaneHuntResult> duaneHunt;
    // Moseley's law over the scans of one anode (two or more elements with a
    // K edge).
    std::vector<std::size_t> moseleyFiles;
    std::string moseleyAnode;
    std::optional<MoseleyResult> moseley;
    std::vector<AutoPair> pairs;
};

// `reference`: the apparatus as the user set it (Parámetros, --anode,
// --crystal; what is not set is worked out from the data, as the modes do).
AutoSetResult analyseAutomatically(std::span<const AutoFile> files,
                                   const core::ReferenceParams& reference);

}  // namespace analysis
