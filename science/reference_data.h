// Tabulated X-ray data for comparing measured values with the literature:
// the absorber's material, its attenuation, absorption edges, the anode's
// lines and the spacing of the analyser crystals. Plain functions over
// xraylib (its tables are compiled into the library; nothing is read at run
// time), no screen, no state.
//
// Units: wavelengths in pm, energies in keV, densities in g/cm^3, mass
// attenuation coefficients in cm^2/g, linear attenuation coefficients in
// 1/cm (the program's thickness is in cm). A value that the tables do not
// hold is NaN.
#pragma once

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace science {

// h c in keV pm: E = hc / lambda.
constexpr double kHcKeVpm = 1239.84198;

double energyForWavelength(double lambdaPm);
double wavelengthForEnergy(double energyKeV);
// The short-wavelength limit of the continuum at the tube voltage U (kV):
// lambda_min = hc / (e U). NaN for U <= 0.
double lambdaMinForVoltage(double kV);

// --- elements ------------------------------------------------------------------

// The atomic number of an element symbol ("Zr"), or 0 when there is none.
int elementNumber(std::string_view symbol);
// The symbol of element Z, or "" when the tables have none.
std::string elementSymbol(int Z);

// --- the absorber ------------------------------------------------------------------

// A material: one element or a chemical formula.
struct Absorber {
    std::string formula;                // as entered, blanks around it dropped
    std::vector<int> elements;          // atomic numbers, ascending
    std::vector<double> massFractions;  // same order, summing to 1
    // The element's density when the formula names one element only; NaN
    // for a compound, whose density the user enters.
    double density = std::numeric_limits<double>::quiet_NaN();
    bool singleElement() const { return elements.size() == 1; }
};

struct AbsorberParse {
    std::optional<Absorber> absorber;
    std::string error;  // a Spanish message (UTF-8) when absorber is empty
};

// Reads an element symbol or a chemical formula (Zr, Cu, Al, NaCl, H2O,
// Ca(OH)2). Blanks at either end are dropped; symbols are case-sensitive.
// Elements without tabulated cross sections (Z >= 99) are refused.
AbsorberParse parseAbsorber(std::string_view text);

// mu/rho of the absorber at the photon energy E (keV), cm^2/g: the total
// cross section with coherent scattering. NaN outside the tables.
double massAttenuation(const Absorber& absorber, double energyKeV);
// mu = rho * (mu/rho)(E = hc / lambda), 1/cm.
double linearAttenuation(const Absorber& absorber, double density, double lambdaPm);

// The power law mu ~ lambda^n of the tables over the given wavelengths: n
// is the slope of ln(rho mu/rho) on ln(lambda) by ordinary least squares.
// NaN when fewer than two distinct wavelengths are given or the tables miss
// one of them.
double tabulatedExponent(const Absorber& absorber, double density,
                         std::span<const double> lambdasPm);

// --- absorption edges --------------------------------------------------------------

struct Edge {
    const char* shell;  // "K", "L1", "L2", "L3"
    double lambda;      // pm
};
// The K and L1..L3 edges of element Z that the tables hold, K first.
std::vector<Edge> absorptionEdges(int Z);

struct NearEdge {
    int Z = 0;
    std::string symbol;
    double lambdaK = 0;  // pm
    // "Zr (68.89 pm)"
    std::string label() const;
};
// The `count` elements whose K edge lies nearest the wavelength, nearest
// first.
std::vector<NearEdge> nearestKEdges(double lambdaPm, int count);

// --- the anode's lines -------------------------------------------------------------

struct AnodeLines {
    double kAlpha1 = 0;  // pm
    double kAlpha2 = 0;
    double kBeta1 = 0;
    // K alpha1 and K alpha2 weighted by their radiative rates.
    double kAlpha = 0;
};
// The lines of anode element Z (Mo: 42), or nothing when the tables lack
// one of them.
std::optional<AnodeLines> anodeLines(int Z);

// --- analyser crystals -------------------------------------------------------------

struct Crystal {
    std::string name;          // "NaCl", "LiF", "Si", "KBr", ...
    std::array<int, 3> hkl{};  // the reflection used
    double twoD = 0;           // 2d of that reflection, pm
    // "NaCl(200)"
    std::string label() const;
};

// The crystals on offer: NaCl (the default, 2d = 564.02 pm), LiF(200),
// Si(111), KBr (658.6 pm, not in xraylib's list), then the other crystals
// of xraylib. For a crystal of xraylib's list the reflection is the one
// with the largest |F_hkl| * d among indices -2..2 (the structure factor at
// Mo K alpha), the reflection a perfect crystal reflects best in first
// order; 2d comes from xraylib's lattice.
const std::vector<Crystal>& crystals();
// The crystal as the program names it: "NaCl" for the default, else its
// label ("Si(111)").
std::string crystalShownAs(const Crystal& c);

// The crystal named by its name or its label ("LiF", "lif(200)"), blanks at
// either end dropped, letters in either case.
std::optional<Crystal> findCrystal(std::string_view text);

}  // namespace science
