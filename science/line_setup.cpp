#include "science/line_setup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>

namespace science {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// A 2d is a known crystal's within this (relative).
constexpr double kSameCrystal = 0.002;
// A fitted 2d is one of the lab's own crystals within this.
constexpr double kLabsFirst = 0.003;
// The lines fit a crystal unless 2d is off by both of these.
constexpr double kMisfitRelative = 0.003, kMisfitSigmas = 5;
// The lines' 2d this near the crystal's leaves the crystal in force.
constexpr double kSameNearly = 0.01;
// A column's points agree with its 2d within this (relative), or within
// kColumnRounding pm (the column's last digit).
constexpr double kColumnAgree = 0.002, kColumnRounding = 0.01;

double median(std::vector<double> v) {
    if (v.empty()) return kNoFitValue;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

enum class Lattice { RockSalt, Diamond };

bool allowed(Lattice lattice, int h, int k, int l) {
    const bool odd = h % 2 != 0 && k % 2 != 0 && l % 2 != 0;
    const bool even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0;
    if (lattice == Lattice::RockSalt) return odd || even;
    return odd || (even && (h + k + l) % 4 == 0);
}

// The allowed reflections h >= k >= l >= 0 of a cubic lattice (a in pm) that
// are no higher order of another allowed one, with 2d above 60 pm.
void addReflections(std::vector<KnownCrystal>& out, const std::string& name, Lattice lattice,
                    double a) {
    for (int h = 1; h <= 12; ++h)
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= k; ++l) {
                if (!allowed(lattice, h, k, l)) continue;
                bool order = false;
                const int g = std::gcd(std::gcd(h, k), l);
                for (int m = 2; m <= g; ++m)
                    if (g % m == 0 && allowed(lattice, h / m, k / m, l / m)) order = true;
                if (order) continue;
                const double twoD = 2 * a / std::sqrt(static_cast<double>(h * h + k * k + l * l));
                if (twoD < 60) continue;
                std::string label =
                    name + "(" + std::to_string(h) + std::to_string(k) + std::to_string(l) + ")";
                if (label == "NaCl(200)") label = "NaCl";
                out.push_back({label, twoD, true});
            }
}

}  // namespace

ColumnTwoD columnTwoD(std::span<const double> angle, std::span<const double> lambda) {
    ColumnTwoD c;
    std::vector<double> ratio, lam, sn;
    for (std::size_t i = 0; i < std::min(angle.size(), lambda.size()); ++i) {
        const double s = std::sin(angle[i] * kDeg);
        if (!std::isfinite(lambda[i]) || !(lambda[i] > 0) || !(s > 0.01)) continue;
        ratio.push_back(lambda[i] / s);
        lam.push_back(lambda[i]);
        sn.push_back(s);
    }
    c.points = static_cast<int>(ratio.size());
    if (ratio.size() < 3) return c;
    c.twoD = median(ratio);
    std::size_t near = 0;
    for (std::size_t i = 0; i < ratio.size(); ++i) {
        const double off = std::fabs(lam[i] - c.twoD * sn[i]);
        if (off <= kColumnRounding || off <= kColumnAgree * lam[i]) ++near;
    }
    c.agrees = 10 * near >= 9 * ratio.size();
    return c;
}

const std::vector<KnownCrystal>& knownCrystals() {
    static const std::vector<KnownCrystal> list = [] {
        std::vector<KnownCrystal> out;
        const std::vector<Crystal>& all = crystals();
        const auto lab = [](const std::string& n) {
            return n == "NaCl" || n == "LiF" || n == "KBr" || n == "Si";
        };
        for (const Crystal& c : all) {
            if (!lab(c.name)) continue;
            // The lattice constant from the reflection the list gives.
            const int n2 = c.hkl[0] * c.hkl[0] + c.hkl[1] * c.hkl[1] + c.hkl[2] * c.hkl[2];
            const double a = c.twoD / 2 * std::sqrt(static_cast<double>(n2));
            addReflections(out, c.name, c.name == "Si" ? Lattice::Diamond : Lattice::RockSalt, a);
        }
        for (const Crystal& c : all)
            if (!lab(c.name)) out.push_back({c.label(), c.twoD, false});
        return out;
    }();
    return list;
}

CrystalMatch nearestCrystal(double twoD) {
    CrystalMatch labs, any;
    if (!(twoD > 0) || !std::isfinite(twoD)) return any;
    for (const KnownCrystal& k : knownCrystals()) {
        const double rel = twoD / k.twoD - 1;
        if (any.crystal == nullptr || std::fabs(rel) < std::fabs(any.relative)) any = {&k, rel};
        if (k.labs && (labs.crystal == nullptr || std::fabs(rel) < std::fabs(labs.relative)))
            labs = {&k, rel};
    }
    return labs.crystal != nullptr && std::fabs(labs.relative) <= kLabsFirst ? labs : any;
}

CrystalMatch crystalOf(double twoD) {
    const CrystalMatch m = nearestCrystal(twoD);
    return m.crystal != nullptr && std::fabs(m.relative) <= kSameCrystal ? m : CrystalMatch{};
}

const char* setupSourceText(SetupSource s) {
    switch (s) {
        case SetupSource::User:
            return "set by the user";
        case SetupSource::File:
            return "stored in the file";
        case SetupSource::Columns:
            return "from the wavelength column";
        case SetupSource::Lines:
            return "from the lines";
        case SetupSource::Fitted:
            return "fitted to the lines";
        case SetupSource::Default:
            return "the default";
    }
    return "";
}

std::span<const char* const> candidateAnodes() {
    static constexpr std::array<const char*, 8> kAnodes = {"Cu", "Mo", "Ag", "W",
                                                           "Fe", "Co", "Cr", "Rh"};
    return kAnodes;
}

namespace {

// The 2d the lines give with the tabulated wavelengths, and whether it is
// far from the one they were placed with.
struct TwoDCheck {
    bool fitted = false, misfit = false;
    double twoD = kNoFitValue, sigma = kNoFitValue;
};

TwoDCheck checkTwoD(const LineAnalysis& a, double twoD) {
    TwoDCheck c;
    // One order's lines lie too near each other to part 2d from the offset.
    bool twoOrders = false;
    for (const AssignedLine& l : a.lines) twoOrders = twoOrders || l.order != a.lines[0].order;
    if (!a.ok || !twoOrders) return c;
    const FitReport f = fitTwoD(a.lines, twoD);
    if (!f.ok()) return c;
    c.fitted = true;
    c.twoD = f.values[1];
    c.sigma = f.sigma(1) * f.errorScale();
    const double off = std::fabs(c.twoD - twoD);
    c.misfit = off > kMisfitRelative * twoD && !(off <= kMisfitSigmas * c.sigma);
    return c;
}

// The peaks that could be lines but were not placed for where they lie.
std::size_t lineLikeLeft(const LineAnalysis& a) {
    std::size_t n = 0;
    for (const UnplacedPeak& p : a.unplaced)
        if (p.why == PeakFate::NoLineThere || p.why == PeakFate::WithoutKAlpha ||
            p.why == PeakFate::WithoutFirstOrder || p.why == PeakFate::LoneLineAway)
            ++n;
    return n;
}

struct Placing {
    std::string anode;
    std::size_t lines = 0;
    double score = 0;
};

bool better(const Placing& a, const Placing& b) {
    return a.lines != b.lines ? a.lines > b.lines : a.score < b.score;
}

}  // namespace

LineSetup analyseLineSetup(const LineSetupInput& in) {
    LineSetup s;
    const auto linesOf = [&](const std::string& anode) { return anodeLines(elementNumber(anode)); };

    // The crystal.
    if (!in.lambda.empty()) s.columns = columnTwoD(in.angle, in.lambda);
    CrystalMatch columnCrystal;
    double columnTwoDUsed = kNoFitValue;
    if (s.columns.agrees) {
        for (int n = 1; n <= 4 && columnCrystal.crystal == nullptr; ++n) {
            columnCrystal = crystalOf(n * s.columns.twoD);
            if (columnCrystal.crystal != nullptr || n == 1) {
                s.columnOrder = n;
                columnTwoDUsed = n * s.columns.twoD;
            }
        }
        if (columnCrystal.crystal == nullptr) {
            s.columnOrder = 1;
            columnTwoDUsed = s.columns.twoD;
        }
    }
    if (in.crystalSet) {
        s.twoD = in.crystalTwoD;
        s.twoDFrom = SetupSource::User;
        if (in.storedTwoD > 0 && std::fabs(in.storedTwoD / s.twoD - 1) > kSameCrystal)
            s.storedTwoD = in.storedTwoD;
        if (s.columns.agrees && std::fabs(columnTwoDUsed / s.twoD - 1) > kSameCrystal)
            s.columnsTwoD = columnTwoDUsed;
    } else if (in.storedTwoD > 0) {
        s.twoD = in.storedTwoD;
        s.twoDFrom = SetupSource::File;
    } else if (s.columns.agrees) {
        s.twoD = columnTwoDUsed;
        s.twoDFrom = SetupSource::Columns;
    } else {
        s.twoD = in.crystalTwoD;
        s.twoDFrom = SetupSource::Default;
    }
    s.crystal = crystalOf(s.twoD);

    // The anode.
    s.anode = in.anode;
    s.anodeFrom = in.anodeSet ? SetupSource::User : SetupSource::Default;
    const std::vector<SpectrumPeak> peaks = findPeaks(in.angle, in.rate, in.countingTime);
    double from = kNoFitValue, to = kNoFitValue;
    for (double a : in.angle) {
        if (!std::isfinite(a)) continue;
        if (!(from <= a)) from = a;
        if (!(to >= a)) to = a;
    }
    if (!peaks.empty() && in.mode != LineFitMode::TwoD) {
        Placing inForce{in.anode, 0, 0}, best;
        for (const char* symbol : candidateAnodes()) {
            const int Z = elementNumber(symbol);
            const std::optional<AnodeLines> lines = anodeLines(Z);
            if (!lines) continue;
            const std::vector<Edge> edges = absorptionEdges(Z);
            if (std::isfinite(in.tubeVoltage) && !edges.empty() &&
                energyForWavelength(edges.front().lambda) > in.tubeVoltage)
                continue;  // the tube cannot excite its K lines
            const Assignment a = assignLines(peaks, *lines, s.twoD, from, to);
            const Placing p{symbol, a.lines.size(), a.score};
            if (p.anode == in.anode) inForce = p;
            if (best.anode.empty() || better(p, best)) best = p;
        }
        if (in.anode != best.anode && std::find(candidateAnodes().begin(), candidateAnodes().end(),
                                                in.anode) == candidateAnodes().end()) {
            // An anode in force that is none of the usual ones.
            if (const std::optional<AnodeLines> lines = linesOf(in.anode)) {
                const Assignment a = assignLines(peaks, *lines, s.twoD, from, to);
                inForce = {in.anode, a.lines.size(), a.score};
            }
        }
        const bool clearer = best.lines >= 2 && best.anode != in.anode &&
                             (best.lines > inForce.lines ||
                              (best.lines == inForce.lines && best.score < inForce.score));
        if (in.anodeSet) {
            if (clearer && best.lines > inForce.lines) s.linesAnode = best.anode;
        } else if (s.twoDFrom == SetupSource::Default) {
            if (inForce.lines == 0 && clearer) {
                s.anode = best.anode;
                s.anodeFrom = SetupSource::Lines;
            }
        } else if (clearer) {
            s.anode = best.anode;
            s.anodeFrom = SetupSource::Lines;
        }
        if (!in.anodeSet && s.anode == in.anode && best.anode == in.anode && best.lines >= 2)
            s.anodeFrom = SetupSource::Lines;
    }

    const std::optional<AnodeLines> anode = linesOf(s.anode);
    if (!anode) {
        s.lines.problem = "no tabulated lines";
        return s;
    }
    s.lines = analyseLines(in.angle, in.rate, in.countingTime, *anode, s.twoD, in.mode);
    if (in.mode == LineFitMode::TwoD) {
        if (s.lines.ok) {
            s.twoD = s.lines.twoD;
            s.twoDFrom = SetupSource::Fitted;
            s.crystal = nearestCrystal(s.twoD);
        }
    } else if (!s.lines.peaks.empty()) {
        // Do the lines fit the crystal? Not when a 2d fitted to them with
        // the tabulated wavelengths lies far from it, when no peak is
        // placed although one could be a line, or when such peaks are left
        // that a fitted 2d places.
        const TwoDCheck check = checkTwoD(s.lines, s.twoD);
        const std::size_t left = lineLikeLeft(s.lines);
        if (check.misfit || left > 0) {
            LineAnalysis fitted =
                analyseLines(in.angle, in.rate, in.countingTime, *anode, s.twoD, LineFitMode::TwoD);
            // Two lines always take a 2d and an offset without a miss: a
            // fitted 2d counts only with a line more than its parameters.
            const bool determined = fitted.ok && fitted.ndf > 0;
            const bool placesMore = determined && fitted.lines.size() > s.lines.lines.size();
            const bool misfit = check.misfit || placesMore;
            // A 2d off by a little whose nearest crystal is still the one in
            // force: the crystal stays, its lines' 2d is told.
            const bool sameCrystal = !placesMore && s.crystal.crystal != nullptr &&
                                     nearestCrystal(check.twoD).crystal == s.crystal.crystal &&
                                     std::fabs(check.twoD / s.twoD - 1) <= kSameNearly;
            if (misfit && (in.crystalSet || sameCrystal)) {
                s.misfit = true;
                if (fitted.ok && (placesMore || !check.fitted)) {
                    s.linesTwoD = fitted.twoD;
                    s.sigmaLinesTwoD = fitted.sigmaTwoD;
                    s.linesCrystal = nearestCrystal(fitted.twoD);
                } else if (check.fitted) {
                    s.linesTwoD = check.twoD;
                    s.sigmaLinesTwoD = check.sigma;
                    s.linesCrystal = nearestCrystal(check.twoD);
                }
            } else if (misfit && determined && fitted.lines.size() >= s.lines.lines.size()) {
                s.lines = std::move(fitted);
                s.twoD = s.lines.twoD;
                s.twoDFrom = SetupSource::Fitted;
                s.crystal = nearestCrystal(s.twoD);
            }
        }
    }
    if (!s.lines.ok) return s;

    // One order: the offset the tables give.
    if (in.mode == LineFitMode::Wavelengths && !s.lines.offsetFitted)
        s.implied =
            analyseLines(in.angle, in.rate, in.countingTime, *anode, s.twoD, LineFitMode::Offset);

    // Lines off the tables.
    const auto off = [](double lambda, double sigma, double tabulated) {
        const double d = std::fabs(lambda - tabulated);
        return d > kMisfitRelative * tabulated && !(d <= kMisfitSigmas * sigma);
    };
    if (in.mode == LineFitMode::Wavelengths) {
        for (const FittedLine& f : s.lines.fitted)
            if (off(f.lambda, f.sigma, f.tabulated))
                s.offTables.push_back({f.line, 0, f.lambda, f.sigma, f.tabulated});
    } else {
        for (const AssignedLine& l : s.lines.lines)
            if (off(l.lambda, l.sigma, l.tabulated))
                s.offTables.push_back({l.line, l.order, l.lambda, l.sigma, l.tabulated});
    }
    return s;
}

}  // namespace science
