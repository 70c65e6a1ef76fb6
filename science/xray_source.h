// Where the reference data come from: the few tabulated quantities
// reference_data.cpp builds on. On the desktop they are xraylib's; in the
// web page, which cannot link xraylib, they are tables that a native build
// step writes with xraylib (tools/xray_tables.cpp) and the page carries
// (XrayTables). A test checks that both give the same numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "science/reference_data.h"

namespace science {

// The shells whose edges the tables keep: K, L1..L3, M1..M5, N1..N7, as
// xraylib numbers them (K = 0 ... N7 = 15).
constexpr int kShellK = 0, kShellL1 = 1, kShellL2 = 2, kShellL3 = 3, kShellCount = 16;
enum class KLine { KA1, KA2, KB1 };

struct Composition {
    std::vector<int> elements;          // ascending
    std::vector<double> massFractions;  // same order
};

class XraySource {
  public:
    virtual ~XraySource() = default;
    // 0, "", NaN or nothing where the tables hold no value.
    virtual int atomicNumber(const std::string& symbol) const = 0;
    virtual std::string symbol(int Z) const = 0;
    virtual double atomicWeight(int Z) const = 0;
    virtual double density(int Z) const = 0;  // g/cm^3
    // The total cross section with coherent scattering, cm^2/g.
    virtual double crossSection(int Z, double energyKeV) const = 0;
    // The same of a compound: its elements' weighted by mass.
    virtual double compoundCrossSection(const std::string& formula, double energyKeV) const = 0;
    virtual std::optional<Composition> composition(const std::string& formula) const = 0;
    virtual double edgeEnergy(int Z, int shell) const = 0;   // keV
    virtual double lineEnergy(int Z, KLine line) const = 0;  // keV
    virtual double radRate(int Z, KLine line) const = 0;
    // The crystals on offer, as crystals() lists them.
    virtual std::vector<Crystal> crystalList() const = 0;
};

// xraylib itself (not in the web page).
const XraySource& xraylibSource();
// The source the program's reference data use.
const XraySource& xraySource();

// The tables as text: what tools/xray_tables writes and XrayTables reads.
std::string writeXrayTables(const XraySource& source);

}  // namespace science
