// The reference data as tables read from text (what writeXrayTables
// writes): element symbols, weights and densities, edges, the K lines,
// cross sections sampled on a logarithmic grid of energies with both sides
// of every edge, more samples where the cross section bends, and the
// crystal list. Cross sections between the samples are interpolated
// linearly in log E and log mu.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "science/xray_source.h"

namespace science {

// The energies the cross sections are sampled over, keV.
constexpr double kTableLowKeV = 1.0, kTableHighKeV = 150.0;
constexpr int kTableGridPoints = 121;

class XrayTables : public XraySource {
  public:
    // Nothing, and a reason, for text that is not a table of this kind.
    static std::optional<XrayTables> read(std::string_view text, std::string& error);

    int atomicNumber(const std::string& symbol) const override;
    std::string symbol(int Z) const override;
    double atomicWeight(int Z) const override;
    double density(int Z) const override;
    double crossSection(int Z, double energyKeV) const override;
    double compoundCrossSection(const std::string& formula, double energyKeV) const override;
    std::optional<Composition> composition(const std::string& formula) const override;
    double edgeEnergy(int Z, int shell) const override;
    double lineEnergy(int Z, KLine line) const override;
    double radRate(int Z, KLine line) const override;
    std::vector<Crystal> crystalList() const override { return crystals_; }

  private:
    struct Element {
        std::string symbol;
        double weight = 0, density = 0;
        std::array<double, kShellCount> edges{};
        std::array<double, 3> lines{}, rates{};
        std::vector<double> logE, logMu;  // the samples, ascending in energy
    };
    const Element* element(int Z) const;

    std::map<int, Element> elements_;
    std::vector<Crystal> crystals_;
};

}  // namespace science
