/*
 * Turns xraylib's tables, plus a few pinned crystal entries, into wavelengths in pm, attenuation
 * coefficients and lattice spacings. Numeric lookups go through tabulated, which answers NaN on
 * failure; the tests after it are written so that NaN falls on the rejecting side. Text for an
 * absorber is screened by formulaProblem, then split by xraylib in parseAbsorber, and the
 * resulting Absorber feeds massAttenuation, linearAttenuation and tabulatedExponent in turn. The
 * crystal list is built once, on first use, and shared by every lookup after that.
 */
#include "analysis/reference_data.h"

#include <xraylib/xraylib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace analysis {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The error of one xraylib call. Every call gets a fresh one: the library
// complains on stderr when it is handed an error that is already set.
class CallError {
  public:
    CallError() = default;
    // Copying is barred because two owners of the same pointer would free it twice.
    CallError(const CallError&) = delete;
    CallError& operator=(const CallError&) = delete;
    ~CallError() {
        if (error_ != nullptr) xrl_error_free(error_);
    }
    // Hands the library the address to fill in; failed() means something only after that call has
    // returned.
    xrl_error** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }

  private:
    xrl_error* error_ = nullptr;
};

// A double from an xraylib function that takes the error last; NaN on an
// error.
template <class F>
double tabulated(F&& f) {
    CallError e;
    const double v = f(e.out());
    // xraylib returns 0 on an error, which could pass for a table value, so the error is checked
    // before the number is used.
    return e.failed() || !std::isfinite(v) ? kNaN : v;
}

// The result is a view into the caller's text, so that text must outlive it. Line ends are not
// trimmed.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Plain ASCII ranges, so neither the locale nor the negative char values of accented letters
// matter, as they would with isupper.
bool upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

char lowerCase(char c) {
    return upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerCase(a[i]) != lowerCase(b[i])) return false;
    return true;
}

// What is wrong with a formula before xraylib reads it, or "" when nothing
// is: characters, the case of the symbols, unknown symbols, parentheses.
std::string formulaProblem(std::string_view f) {
    if (f.empty()) return "Falta el absorbente: un elemento o una fórmula química (Zr, Cu, NaCl).";
    for (char c : f)
        if (!upper(c) && !lower(c) && !digit(c) && c != '.' && c != '(' && c != ')')
            return "La fórmula solo admite letras, cifras, el punto decimal y paréntesis "
                   "(Zr, NaCl, Ca(OH)2).";
    int depth = 0;
    // The index moves inside the body because a symbol may take several characters. In "Ca(OH)2"
    // it goes from 0 to 2 after Ca, then steps one by one through the parentheses and the digit.
    // Digits and points get no check of their order here; CompoundParser judges that later.
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (lower(c)) return "Los símbolos de los elementos empiezan por mayúscula (Zr, Cu, NaCl).";
        if (upper(c)) {
            // A symbol is the capital and every small letter after it: "NaCl" gives Na and Cl,
            // while "Nacl" gives one four-letter symbol that elementNumber refuses.
            std::size_t j = i + 1;
            while (j < f.size() && lower(f[j])) ++j;
            const std::string_view symbol = f.substr(i, j - i);
            if (elementNumber(symbol) == 0)
                return "No hay ningún elemento \"" + std::string(symbol) + "\".";
            i = j;
            continue;
        }
        if (c == '(') ++depth;
        // Stopping at depth -1 catches ")(": its total would return to 0 and look balanced.
        if (c == ')' && --depth < 0) break;
        ++i;
    }
    if (depth != 0) return "Los paréntesis de la fórmula no casan.";
    return "";
}

// --- crystals ----------------------------------------------------------------------

// The energy at which the reflections of a crystal are compared: Mo K alpha.
constexpr double kReflectionEnergyKeV = 17.479;

struct CrystalDeleter {
    void operator()(Crystal_Struct* c) const { Crystal_Free(c); }
};
using CrystalPtr = std::unique_ptr<Crystal_Struct, CrystalDeleter>;

CrystalPtr latticeOf(const char* name) {
    CallError e;
    // The smart pointer takes the lattice before the error is looked at, so it is freed on the
    // failing path too.
    CrystalPtr c(Crystal_GetCrystal(name, nullptr, e.out()));
    if (e.failed()) return nullptr;
    return c;
}

// NaN from a failed spacing passes through the product, so callers must test the result. A spacing
// of 2 Angstrom gives 400 pm.
double twoDOf(Crystal_Struct* c, const std::array<int, 3>& hkl) {
    const double d =
        tabulated([&](xrl_error** e) { return Crystal_dSpacing(c, hkl[0], hkl[1], hkl[2], e); });
    return 2 * 100 * d;  // Angstrom to pm
}

int negatives(const std::array<int, 3>& hkl) {
    return (hkl[0] < 0) + (hkl[1] < 0) + (hkl[2] < 0);
}

// The reflection with the largest |F| * d among indices -2..2; among
// equivalent ones the one with fewest negative indices, then the largest
// (h, k, l).
std::optional<std::array<int, 3>> strongestReflection(Crystal_Struct* c) {
    std::optional<std::array<int, 3>> best;
    double bestScore = 0;
    for (int h = -2; h <= 2; ++h)
        for (int k = -2; k <= 2; ++k)
            for (int l = -2; l <= 2; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const std::array<int, 3> hkl{h, k, l};
                const double d = twoDOf(c, hkl) / 2;
                CallError e;
                // The two 1.0 are the Debye factor and the relative angle: no thermal damping, at
                // the Bragg angle itself.
                const xrlComplex F = Crystal_F_H_StructureFactor(c, kReflectionEnergyKeV, h, k, l,
                                                                 1.0, 1.0, e.out());
                if (e.failed() || !std::isfinite(d)) continue;
                const double score = std::hypot(F.re, F.im) * d;
                // Reflections whose structure factor vanishes score zero and can't be chosen.
                if (!std::isfinite(score) || score <= 0) continue;
                // Equivalent reflections can differ by rounding, so scores within one part in a
                // million count as equal. Without this, noise would pick among them.
                const double tie = 1e-6 * std::max(score, bestScore);
                bool better = !best || score > bestScore + tie;
                // On a tie the index rule replaces the score comparison altogether. (1,1,1)
                // displaces (-1,1,1) by having fewer negatives; (2,0,0) displaces (0,2,0) because
                // arrays compare from the first index on.
                if (best && std::fabs(score - bestScore) <= tie)
                    better = negatives(hkl) < negatives(*best) ||
                             (negatives(hkl) == negatives(*best) && hkl > *best);
                if (better) {
                    best = hkl;
                    bestScore = score;
                }
            }
    return best;
}

std::vector<std::string> xraylibCrystalNames() {
    std::vector<std::string> names;
    CallError e;
    int n = 0;
    char** list = Crystal_GetCrystalsList(nullptr, &n, e.out());
    if (list == nullptr) return names;
    for (int i = 0; i < n; ++i) {
        if (!e.failed() && list[i] != nullptr) names.emplace_back(list[i]);
        // The caller owns each name as well as the array, so entries are freed even when they are
        // not copied.
        xrlFree(list[i]);
    }
    xrlFree(list);
    return names;
}

// The order matters: findCrystal returns the first match and the list is kept in this order, with
// the pinned crystals ahead of the library's remaining ones.
std::vector<Crystal> buildCrystals() {
    std::vector<Crystal> out;
    out.push_back({"NaCl", {2, 0, 0}, 564.02});
    for (const Crystal& pinned : {Crystal{"LiF", {2, 0, 0}, 0}, Crystal{"Si", {1, 1, 1}, 0}}) {
        if (CrystalPtr c = latticeOf(pinned.name.c_str())) {
            Crystal x = pinned;
            x.twoD = twoDOf(c.get(), x.hkl);
            // A pinned crystal without a usable spacing is left out rather than listed with 2d =
            // 0.
            if (std::isfinite(x.twoD) && x.twoD > 0) out.push_back(x);
        }
    }
    out.push_back({"KBr", {2, 0, 0}, 658.6});
    for (const std::string& name : xraylibCrystalNames()) {
        // Skipping names already present keeps the pinned reflection and 2d from being joined by a
        // second entry for the same crystal.
        if (std::any_of(out.begin(), out.end(), [&](const Crystal& c) { return c.name == name; }))
            continue;
        CrystalPtr c = latticeOf(name.c_str());
        if (!c) continue;
        const std::optional<std::array<int, 3>> hkl = strongestReflection(c.get());
        if (!hkl) continue;
        const double twoD = twoDOf(c.get(), *hkl);
        if (std::isfinite(twoD) && twoD > 0) out.push_back({name, *hkl, twoD});
    }
    return out;
}

}  // namespace

// Zero, negative and NaN input all fail the comparison and give NaN, so there is no division by
// zero.
double energyForWavelength(double lambdaPm) {
    return lambdaPm > 0 ? kHcKeVpm / lambdaPm : kNaN;
}

double wavelengthForEnergy(double energyKeV) {
    return energyKeV > 0 ? kHcKeVpm / energyKeV : kNaN;
}

// An electron accelerated through kV volts times a thousand can give one photon at most that many
// keV, so the voltage stands in for the energy. 35 kV gives about 35.4 pm.
double lambdaMinForVoltage(double kV) {
    return kV > 0 ? kHcKeVpm / kV : kNaN;
}

int elementNumber(std::string_view symbol) {
    // A NUL would end the symbol early for the library.
    if (symbol.empty() || symbol.size() > 3 || symbol.find('\0') != std::string_view::npos)
        return 0;
    const std::string s(symbol);
    CallError e;
    const int Z = SymbolToAtomicNumber(s.c_str(), e.out());
    return e.failed() ? 0 : Z;
}

std::string elementSymbol(int Z) {
    CallError e;
    char* s = AtomicNumberToSymbol(Z, e.out());
    // The text is copied before the library's buffer is freed; an unknown Z gives an empty string.
    std::string out = (s != nullptr && !e.failed()) ? s : "";
    if (s != nullptr) xrlFree(s);
    return out;
}

// The absorber is filled in only after the last check, so a result with an error text carries no
// absorber.
AbsorberParse parseAbsorber(std::string_view text) {
    const std::string_view f = trimBlanks(text);
    AbsorberParse out;
    out.error = formulaProblem(f);
    if (!out.error.empty()) return out;

    const std::string formula(f);
    CallError e;
    compoundData* cd = CompoundParser(formula.c_str(), e.out());
    if (cd == nullptr || e.failed() || cd->nElements < 1) {
        // A parse can be rejected with data already allocated, so this path frees it as well.
        if (cd != nullptr) FreeCompoundData(cd);
        out.error = "Fórmula química no válida: " + formula + ".";
        return out;
    }
    Absorber a;
    a.formula = formula;
    for (int i = 0; i < cd->nElements; ++i) {
        a.elements.push_back(cd->Elements[i]);
        a.massFractions.push_back(cd->massFractions[i]);
    }
    FreeCompoundData(cd);
    // The heaviest elements have a symbol but no cross sections.
    for (int Z : a.elements)
        if (!(tabulated([&](xrl_error** err) { return CS_Total(Z, 20.0, err); }) > 0)) {
            out.error = "No hay tablas de atenuación para el elemento " + elementSymbol(Z) + ".";
            return out;
        }
    // Counts beyond a double make the mass fractions NaN.
    for (double w : a.massFractions)
        if (!(w >= 0 && w <= 1)) {
            out.error = "Fórmula química no válida: " + formula + ".";
            return out;
        }
    // A formula alone does not fix the density of a compound, so only a single element gets one
    // from the tables.
    if (a.singleElement()) {
        const int Z = a.elements[0];
        const double rho = tabulated([&](xrl_error** err) { return ElementDensity(Z, err); });
        a.density = rho > 0 ? rho : kNaN;
    }
    out.absorber = std::move(a);
    return out;
}

double massAttenuation(const Absorber& absorber, double energyKeV) {
    if (!(energyKeV > 0) || !std::isfinite(energyKeV) || absorber.elements.empty()) return kNaN;
    double v = 0;
    if (absorber.singleElement()) {
        const int Z = absorber.elements[0];
        v = tabulated([&](xrl_error** e) { return CS_Total(Z, energyKeV, e); });
    } else {
        v = tabulated(
            [&](xrl_error** e) { return CS_Total_CP(absorber.formula.c_str(), energyKeV, e); });
    }
    return v > 0 ? v : kNaN;
}

double linearAttenuation(const Absorber& absorber, double density, double lambdaPm) {
    if (!(density > 0)) return kNaN;
    // Mass attenuation in cm2/g times a density in g/cm3 gives 1/cm: 20 times 6.5 is 130. A bad
    // wavelength arrives here as NaN and stays NaN.
    return density * massAttenuation(absorber, energyForWavelength(lambdaPm));
}

// Finds n in mu proportional to lambda^n as the least-squares slope of ln mu against ln lambda. If
// mu rises from 10 to 80 while lambda doubles, n = ln 8 / ln 2 = 3. An absorption edge inside the
// range would mix its jump into the slope.
double tabulatedExponent(const Absorber& absorber, double density,
                         std::span<const double> lambdasPm) {
    std::vector<double> x, y;
    for (double lambda : lambdasPm) {
        const double mu = linearAttenuation(absorber, density, lambda);
        // One unusable wavelength voids the whole fit instead of being skipped, so the exponent
        // always refers to the full set given.
        if (!(mu > 0) || !std::isfinite(mu)) return kNaN;
        x.push_back(std::log(lambda));
        y.push_back(std::log(mu));
    }
    if (x.size() < 2) return kNaN;
    const double n = static_cast<double>(x.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
    mx /= n;
    my /= n;
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sxx += (x[i] - mx) * (x[i] - mx);
        sxy += (x[i] - mx) * (y[i] - my);
    }
    // Equal wavelengths leave no spread to fit, which would divide by zero.
    return sxx > 0 ? sxy / sxx : kNaN;
}

std::vector<Edge> absorptionEdges(int Z) {
    static constexpr struct {
        const char* name;
        int shell;
    } kShells[] = {{"K", K_SHELL}, {"L1", L1_SHELL}, {"L2", L2_SHELL}, {"L3", L3_SHELL}};
    std::vector<Edge> out;
    for (const auto& s : kShells) {
        const double E = tabulated([&](xrl_error** e) { return EdgeEnergy(Z, s.shell, e); });
        // Shells without a tabulated energy are omitted, so callers can't rely on positions in the
        // list, only on the names.
        if (E > 0) out.push_back({s.name, wavelengthForEnergy(E)});
    }
    return out;
}

std::string NearEdge::label() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, " (%.2f pm)", lambdaK);
    return symbol + buf;
}

std::vector<NearEdge> nearestKEdges(double lambdaPm, int count) {
    std::vector<NearEdge> all;
    if (!std::isfinite(lambdaPm) || count <= 0) return all;
    for (int Z = 1; Z <= 118; ++Z) {
        const double E = tabulated([&](xrl_error** e) { return EdgeEnergy(Z, K_SHELL, e); });
        if (E > 0) all.push_back({Z, "", wavelengthForEnergy(E)});
    }
    // Distance is measured in wavelength, not energy. The stable sort keeps the lower Z first when
    // two edges are equally far away.
    std::stable_sort(all.begin(), all.end(), [&](const NearEdge& a, const NearEdge& b) {
        return std::fabs(a.lambdaK - lambdaPm) < std::fabs(b.lambdaK - lambdaPm);
    });
    if (all.size() > static_cast<std::size_t>(count)) all.resize(count);
    // Symbols are looked up only after the cut, sparing a library call for each discarded element.
    for (NearEdge& e : all) e.symbol = elementSymbol(e.Z);
    return all;
}

std::optional<AnodeLines> anodeLines(int Z) {
    auto line = [&](int which) {
        return wavelengthForEnergy(
            tabulated([&](xrl_error** e) { return LineEnergy(Z, which, e); }));
    };
    auto rate = [&](int which) {
        return tabulated([&](xrl_error** e) { return RadRate(Z, which, e); });
    };
    AnodeLines l;
    l.kAlpha1 = line(KA1_LINE);
    l.kAlpha2 = line(KA2_LINE);
    l.kBeta1 = line(KB1_LINE);
    const double r1 = rate(KA1_LINE), r2 = rate(KA2_LINE);
    if (!(r1 > 0) || !(r2 > 0)) return std::nullopt;
    // The mean is weighted by the radiative rates: rates 2 and 1 with lines at 100 and 103 pm give
    // 101 pm. A missing line makes it NaN, which the next test rejects.
    l.kAlpha = (r1 * l.kAlpha1 + r2 * l.kAlpha2) / (r1 + r2);
    if (!std::isfinite(l.kAlpha) || !std::isfinite(l.kBeta1)) return std::nullopt;
    return l;
}

// Indices are joined without separators, so {2, 0, 0} reads "LiF(200)"; a negative index keeps its
// minus sign.
std::string Crystal::label() const {
    std::string s = name + "(";
    for (int i : hkl) s += std::to_string(i);
    return s + ")";
}

const std::vector<Crystal>& crystals() {
    // The static list is built on the first call and lives until the program ends, so references
    // to it stay valid.
    static const std::vector<Crystal> list = buildCrystals();
    return list;
}

// Accepts the bare name or the label, as in "lif" or "LiF(200)", and returns a copy. Both forms
// written by crystalShownAs are therefore found again.
std::optional<Crystal> findCrystal(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    if (t.empty()) return std::nullopt;
    for (const Crystal& c : crystals())
        if (sameIgnoringCase(t, c.name) || sameIgnoringCase(t, c.label())) return c;
    return std::nullopt;
}

std::string crystalShownAs(const Crystal& c) {
    return c.name == "NaCl" ? c.name : c.label();
}

}  // namespace analysis
