// Moseley's law over absorber scans, without a screen: each scan's element
// (given, or from a chemical symbol or name in its file name or heading),
// its K edge (L3, L2 and L1 for a heavy element whose K edge the scan does
// not reach) by the step fit of science/moseley.h, the edge's wavelength,
// energy and screening constant, then the Moseley fit over the K edges and
// the same fit over the tabulated energies of the same elements. The
// Calcular command and kelvano --moseley take their rows from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "science/moseley.h"

namespace analysis {

// One absorber scan as read.
struct MoseleyScan {
    std::string name;                            // the file as named
    std::string heading;                         // the first line of a spectrum text file
    std::vector<double> angle, rate, lambda;     // lambda: the text file's column, or empty
    double countingTime = science::kNoFitValue;  // NaN: from the heading, else unweighted
    int Z = 0;  // the element given; 0: from the name or the heading
    // The CRC-32 of the file's bytes when the reader gave it (the report's).
    std::uint32_t checksum = 0;
    bool checksumKnown = false;
};

// The element a file names: 0 when none is found, several are, or it says
// there is no foil ("no absorber"); the anode's element aside, which a
// scan's heading names for its tube.
int elementOfScan(const std::string& name, const std::string& heading, int anodeZ);
// "20 s per step" in a heading: 20; NaN when it says none.
double countingTimeOfHeading(const std::string& heading);
// The element of a word: a symbol in any case ("zn", "ZR") or a name in
// English, German or Spanish ("zinc", "Zink"); 0 for none.
int elementOfWord(const std::string& word);

struct MoseleyEdge {
    std::string shell;  // "K", "L3", "L2", "L1"
    science::StepEdge step;
    science::EdgeEnergy measured;  // with the offset
    double tabulatedKeV = science::kNoFitValue;
    double screening = science::kNoFitValue;  // sigma_K (K edges)
};

struct MoseleyRow {
    std::size_t scan = 0;
    int Z = 0;                       // 0: no element
    std::string problem;             // English, when no edge
    std::vector<MoseleyEdge> edges;  // K alone, or the L edges found
    double twoD = science::kNoFitValue;
    double lDoubletScreening = science::kNoFitValue;  // sigma_L, with L2 and L3
    // E(L2) - E(L3) with its sigma (the two fits' in quadrature) and the
    // tables' (keV), with L2 and L3.
    double lSeparation = science::kNoFitValue, sigmaLSeparation = science::kNoFitValue;
    double tabulatedLSeparation = science::kNoFitValue;
    bool ok() const { return !edges.empty(); }
};

struct MoseleyResult {
    std::vector<MoseleyRow> rows;
    science::MoseleyFit measured, tabulated;
    double offset = 0, sigmaOffset = science::kNoFitValue;  // degrees
    bool offsetFromEmission = false;
    // The points of the fits: Z, sqrt(E / eV) and its sigma.
    std::vector<int> Z;
    std::vector<double> energy, sigmaEnergy, tabulatedEnergy;
};

struct MoseleyInput {
    std::vector<MoseleyScan> scans;
    // The anode when set (else Cu, the tube of these courses); the crystal
    // when set (else a text file's wavelength column gives 2d).
    core::ReferenceParams reference;
    // An emission spectrum of the same set-up: the zero offset from its
    // lines. None: `offset` (degrees) as given.
    const MoseleyScan* emission = nullptr;
    double offset = 0;
    double zeroErrorPm = 0;  // subtracted from every edge's wavelength
};

MoseleyResult moseley(const MoseleyInput& in);

// The K edge of a foil pair: the same step fit on the transmission T =
// attenuated / unattenuated against the angle (the unattenuated rate
// interpolated linearly at the attenuated spectrum's angles), unweighted,
// within 1 degree of the element's tabulated edge, with the zero offset the
// unattenuated spectrum's lines give (the anode set, else the one its lines
// are of); without lines, the zero error in force. The lines cancel in T:
// none is left out.
struct FoilPairOptions {
    double zeroErrorPm = 0;  // subtracted from the edge's wavelength when no lines give an offset
    // The corrections of the transmission curve: T = (r F^r - f2) / (R F^R - f1).
    float constantF = 1, backgroundUnatt = 0, backgroundAtt = 0;
};
struct FoilPairEdge {
    science::StepEdge step;
    science::EdgeEnergy measured;                           // with the offset
    double offset = 0, sigmaOffset = science::kNoFitValue;  // degrees
    bool offsetFromLines = false;
    std::string anode;  // whose lines gave the offset
    double twoD = science::kNoFitValue;
    double tabulatedPm = science::kNoFitValue;
    // The transmission the step was fitted to, at the angles both scans hold.
    std::vector<double> angle, T;
};
FoilPairEdge foilPairEdge(const MoseleyScan& attenuated, const MoseleyScan& unattenuated, int Z,
                          const core::ReferenceParams& reference,
                          const FoilPairOptions& options = {});

}  // namespace analysis
