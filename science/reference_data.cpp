/*
 * Answers questions about absorbers, edges, anode lines and crystals from the tables behind
 * xraySource(), in the program's units. Typed formulas pass through parseAbsorber, which checks
 * the syntax, has the source break the formula down and then tries the attenuation at a few
 * energies; the Absorber it returns is what the attenuation functions work on. Those functions
 * turn missing or non-positive table values into NaN, which runs through later arithmetic without
 * special cases. The lookups of edges and lines leave out or refuse what the tables lack.
 */
#include "science/reference_data.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "science/xray_source.h"

namespace science {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Plain ASCII ranges do not depend on the locale and are defined for negative chars, which the
// bytes of UTF-8 letters can be; the functions of cctype are not.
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
    // This pass runs first so that the scan below meets only letters, digits, points and
    // parentheses. An accented letter is refused here.
    for (char c : f)
        if (!upper(c) && !lower(c) && !digit(c) && c != '.' && c != '(' && c != ')')
            return "La fórmula solo admite letras, cifras, el punto decimal y paréntesis "
                   "(Zr, NaCl, Ca(OH)2).";
    int depth = 0;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        if (lower(c)) return "Los símbolos de los elementos empiezan por mayúscula (Zr, Cu, NaCl).";
        if (upper(c)) {
            // A symbol is a capital with all the small letters after it: "CO" reads as C and O,
            // "Co" as one symbol, and "Nacl" as a single unknown one.
            std::size_t j = i + 1;
            while (j < f.size() && lower(f[j])) ++j;
            const std::string_view symbol = f.substr(i, j - i);
            if (elementNumber(symbol) == 0)
                return "No hay ningún elemento \"" + std::string(symbol) + "\".";
            i = j;
            continue;
        }
        if (c == '(') ++depth;
        // Stopping at the first unmatched closing parenthesis leaves depth at -1; going on would
        // let ")(" return to 0 and pass.
        if (c == ')' && --depth < 0) break;
        // Digits and points are not checked for sense here; parseAbsorber leaves that to the
        // source's composition().
        ++i;
    }
    if (depth != 0) return "Los paréntesis de la fórmula no casan.";
    return "";
}

}  // namespace

// The test is also false for NaN, so zero, negative and NaN input all give NaN and never an
// infinity.
double energyForWavelength(double lambdaPm) {
    return lambdaPm > 0 ? kHcKeVpm / lambdaPm : kNaN;
}

double wavelengthForEnergy(double energyKeV) {
    return energyKeV > 0 ? kHcKeVpm / energyKeV : kNaN;
}

double lambdaMinForVoltage(double kV) {
    return kV > 0 ? kHcKeVpm / kV : kNaN;
}

int elementNumber(std::string_view symbol) {
    // A NUL would end the symbol early for the library.
    if (symbol.empty() || symbol.size() > 3 || symbol.find('\0') != std::string_view::npos)
        return 0;
    return xraySource().atomicNumber(std::string(symbol));
}

std::string elementSymbol(int Z) {
    return xraySource().symbol(Z);
}

AbsorberParse parseAbsorber(std::string_view text) {
    const std::string_view f = trimBlanks(text);
    AbsorberParse out;
    // The checks made here come first because they can name the mistake; a formula refused by the
    // source gets only a general message.
    out.error = formulaProblem(f);
    if (!out.error.empty()) return out;

    const std::string formula(f);
    const XraySource& source = xraySource();
    std::optional<Composition> cd = source.composition(formula);
    if (!cd || cd->elements.empty()) {
        out.error = "Fórmula química no válida: " + formula + ".";
        return out;
    }
    Absorber a;
    a.formula = formula;
    a.elements = std::move(cd->elements);
    a.massFractions = std::move(cd->massFractions);
    // The heaviest elements have a symbol but no cross sections.
    for (int Z : a.elements)
        if (!(source.crossSection(Z, 20.0) > 0)) {
            out.error = "No hay tablas de atenuación para el elemento " + elementSymbol(Z) + ".";
            return out;
        }
    // Counts beyond a double make the mass fractions NaN.
    for (double w : a.massFractions)
        if (!(w >= 0 && w <= 1)) {
            out.error = "Fórmula química no válida: " + formula + ".";
            return out;
        }
    // Counts far apart in size can leave the attenuation without a value
    // at every energy although the fractions are fine.
    for (double keV : {5.0, 17.445, 50.0})
        if (const double mu = massAttenuation(a, keV); !(mu > 0) || !std::isfinite(mu)) {
            out.error = "Fórmula química no válida: " + formula + ".";
            return out;
        }
    if (a.singleElement()) {
        const int Z = a.elements[0];
        const double rho = source.density(Z);
        // A density of zero or less means the tables have none, and NaN marks that as it does for
        // a compound.
        a.density = rho > 0 ? rho : kNaN;
    }
    // The absorber is set only here, after the last check, so each early return leaves it empty
    // with an error text in its place.
    out.absorber = std::move(a);
    return out;
}

double massAttenuation(const Absorber& absorber, double energyKeV) {
    if (!(energyKeV > 0) || !std::isfinite(energyKeV) || absorber.elements.empty()) return kNaN;
    double v = 0;
    if (absorber.singleElement()) {
        const int Z = absorber.elements[0];
        // One element is looked up by its number, a compound by its formula text. An Absorber
        // built or changed by hand therefore needs formula and elements that agree.
        v = xraySource().crossSection(Z, energyKeV);
    } else {
        v = xraySource().compoundCrossSection(absorber.formula, energyKeV);
    }
    return v > 0 ? v : kNaN;
}

double linearAttenuation(const Absorber& absorber, double density, double lambdaPm) {
    // A bad wavelength needs no test of its own: energyForWavelength makes it NaN, and
    // massAttenuation passes that on.
    if (!(density > 0)) return kNaN;
    return density * massAttenuation(absorber, energyForWavelength(lambdaPm));
}

// The density only adds a constant to ln(mu), so the slope does not depend on it, but it must be
// positive for any result. From 50 to 100 pm with mu going from 10 to 80, n = ln 8 / ln 2 = 3.
double tabulatedExponent(const Absorber& absorber, double density,
                         std::span<const double> lambdasPm) {
    std::vector<double> x, y;
    for (double lambda : lambdasPm) {
        const double mu = linearAttenuation(absorber, density, lambda);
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
    // sxx is zero when all the wavelengths are equal, and a slope is then undefined.
    return sxx > 0 ? sxy / sxx : kNaN;
}

std::vector<Edge> absorptionEdges(int Z) {
    // The order here is the order of the result. The names are string literals, so the pointers
    // stored in each Edge stay valid for the whole run.
    static constexpr struct {
        const char* name;
        int shell;
    } kShells[] = {{"K", kShellK}, {"L1", kShellL1}, {"L2", kShellL2}, {"L3", kShellL3}};
    std::vector<Edge> out;
    for (const auto& s : kShells) {
        const double E = xraySource().edgeEnergy(Z, s.shell);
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
    // With a NaN or infinite wavelength no distance would compare as smaller than another, and the
    // lightest elements would come back as the nearest.
    if (!std::isfinite(lambdaPm) || count <= 0) return all;
    for (int Z = 1; Z <= 118; ++Z) {
        const double E = xraySource().edgeEnergy(Z, kShellK);
        if (E > 0) all.push_back({Z, "", wavelengthForEnergy(E)});
    }
    // Nearness is measured in wavelength, not in energy. The stable sort leaves the lower Z first
    // when two edges are equally far.
    std::stable_sort(all.begin(), all.end(), [&](const NearEdge& a, const NearEdge& b) {
        return std::fabs(a.lambdaK - lambdaPm) < std::fabs(b.lambdaK - lambdaPm);
    });
    if (all.size() > static_cast<std::size_t>(count)) all.resize(count);
    // Symbols are looked up after the cut, for the few elements kept and not for the whole table.
    for (NearEdge& e : all) e.symbol = elementSymbol(e.Z);
    return all;
}

std::optional<AnodeLines> anodeLines(int Z) {
    const XraySource& source = xraySource();
    auto line = [&](KLine which) { return wavelengthForEnergy(source.lineEnergy(Z, which)); };
    auto rate = [&](KLine which) { return source.radRate(Z, which); };
    AnodeLines l;
    l.kAlpha1 = line(KLine::KA1);
    l.kAlpha2 = line(KLine::KA2);
    l.kBeta1 = line(KLine::KB1);
    const double r1 = rate(KLine::KA1), r2 = rate(KLine::KA2);
    // Both rates must be positive before they serve as weights, since their sum is the divisor
    // below.
    if (!(r1 > 0) || !(r2 > 0)) return std::nullopt;
    // Rates of 2 to 1 with lines at 70.93 and 71.36 pm give 71.07 pm. If either line is NaN the
    // mean is NaN too, so the next test needs no check of the two lines.
    l.kAlpha = (r1 * l.kAlpha1 + r2 * l.kAlpha2) / (r1 + r2);
    if (!std::isfinite(l.kAlpha) || !std::isfinite(l.kBeta1)) return std::nullopt;
    return l;
}

std::string Crystal::label() const {
    std::string s = name + "(";
    // The indices are joined without separators and a negative one keeps its minus sign: 1, -1, 1
    // becomes "(1-11)".
    for (int i : hkl) s += std::to_string(i);
    return s + ")";
}

const std::vector<Crystal>& crystals() {
    // Built on the first call, which C++ makes safe between threads, and kept until the program
    // ends, so callers may hold the reference.
    static const std::vector<Crystal> list = xraySource().crystalList();
    return list;
}

std::optional<Crystal> findCrystal(std::string_view text) {
    const std::string_view t = trimBlanks(text);
    if (t.empty()) return std::nullopt;
    // The first match in list order wins, so where several entries share a name only the label
    // reaches the later ones.
    for (const Crystal& c : crystals())
        if (sameIgnoringCase(t, c.name) || sameIgnoringCase(t, c.label())) return c;
    return std::nullopt;
}

std::string crystalShownAs(const Crystal& c) {
    return c.name == "NaCl" ? c.name : c.label();
}

}  // namespace science
