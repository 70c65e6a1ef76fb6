/*
 * Writes the values of an XraySource as lines of text and reads such text back into tables that
 * answer the same queries. After the heading, a line starts with a word for its kind, and the
 * element line has to come before the edge, line and mu lines of the same Z. Cross sections travel
 * as samples: the writer adds samples until straight lines in log-log follow the source closely,
 * and the lookup interpolates along those same lines, so both must keep one scheme. Compounds are
 * parsed against the symbols in the tables and weighted by mass. A missing value stays NaN from
 * source to lookup.
 */
#include "science/xray_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace science {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kHeading = "kelvano-xray-tables 1";
// In the order of KLine: the position here is cast to a KLine when writing and indexes lines and
// rates when reading.
constexpr const char* kLineNames[] = {"KA1", "KA2", "KB1"};
// The two samples of an edge lie this far (relative) below and above it.
constexpr double kEdgeStep = 1e-7;

// 17 significant digits bring a double back unchanged. NaN gets a fixed spelling, since printf may
// write it with a sign.
std::string exact(double v) {
    if (std::isnan(v)) return "nan";
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The whole word must be a number; an empty word or trailing characters give NaN, which callers
// take as no value.
double number(const std::string& s) {
    if (s == "nan") return kNaN;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0' ? v : kNaN;
}

bool upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool digit(char c) {
    return c >= '0' && c <= '9';
}

// A chemical formula read as xraylib reads it: symbols with optional
// counts (decimals allowed), groups in parentheses with a count after them.
class FormulaReader {
  public:
    // Keeps a reference and a view, so the tables and the formula must outlive the reader. The
    // position is not reset, so one reader serves one read.
    FormulaReader(const XrayTables& tables, std::string_view f) : tables_(tables), f_(f) {}
    bool read(std::map<int, double>& counts) {
        if (!group(counts, 0) || pos_ != f_.size()) return false;
        return !counts.empty();
    }

  private:
    // A count after a symbol or a group: 1 when none is written.
    bool count(double& n) {
        std::size_t start = pos_;
        while (pos_ < f_.size() && (digit(f_[pos_]) || f_[pos_] == '.')) ++pos_;
        // Reads "2" or "0.5"; "1.2.3" fails because strtod stops at the second point, and a count
        // of 0 is refused.
        if (start == pos_) {
            n = 1;
            return true;
        }
        const std::string s(f_.substr(start, pos_ - start));
        char* end = nullptr;
        n = std::strtod(s.c_str(), &end);
        return end == s.c_str() + s.size() && n > 0;
    }
    // Reads up to the end of the formula or to a closing parenthesis, which it leaves for the
    // caller to consume. In Ca(OH)2 the inner call collects O 1 and H 1, and the count 2 after the
    // parenthesis adds O 2 and H 2 to the outer counts.
    bool group(std::map<int, double>& counts, int depth) {
        while (pos_ < f_.size()) {
            const char c = f_[pos_];
            if (c == ')') return depth > 0;
            if (c == '(') {
                ++pos_;
                std::map<int, double> inner;
                if (!group(inner, depth + 1) || pos_ >= f_.size() || f_[pos_] != ')') return false;
                ++pos_;
                double n = 0;
                if (inner.empty() || !count(n)) return false;
                for (const auto& [Z, k] : inner) counts[Z] += k * n;
                continue;
            }
            if (!upper(c)) return false;
            // A capital takes all the lower-case letters after it, so "Co" is cobalt and "CO" is
            // carbon and oxygen.
            std::size_t j = pos_ + 1;
            while (j < f_.size() && lower(f_[j])) ++j;
            const int Z = tables_.atomicNumber(std::string(f_.substr(pos_, j - pos_)));
            if (Z == 0) return false;
            pos_ = j;
            double n = 0;
            if (!count(n)) return false;
            // Adds rather than assigns, as a symbol may recur: CH3COOH gives C 2, H 4, O 2.
            counts[Z] += n;
        }
        return depth == 0;
    }

    const XrayTables& tables_;
    std::string_view f_;
    std::size_t pos_ = 0;
};

// Largest relative deviation, 0.02 %, of the interpolated cross section from the source at the
// points refine tests.
constexpr double kSampleTolerance = 2e-4;

// Appends a and the samples between a and b (not b).
void refine(const XraySource& source, int Z, std::pair<double, double> a,
            std::pair<double, double> b, int depth, std::vector<std::pair<double, double>>& out) {
    // The two samples of an edge are about 2e-7 apart (relative), under the limit of 4e-7. Without
    // this test the jump between them would be halved again and again, since no straight line fits
    // it.
    const bool edge = b.first / a.first - 1 < 4 * kEdgeStep;  // the two sides of an edge
    bool split = false;
    // The depth limit ends the recursion at 4096 pieces per starting interval.
    if (!edge && depth < 12) {
        for (double t : {0.25, 0.5, 0.75}) {
            const double e =
                std::exp(std::log(a.first) + t * (std::log(b.first) - std::log(a.first)));
            const double line =
                std::exp(std::log(a.second) + t * (std::log(b.second) - std::log(a.second)));
            const double v = source.crossSection(Z, e);
            if (v > 0 && std::fabs(line / v - 1) > kSampleTolerance) split = true;
        }
    }
    if (!split) {
        // Leaving out b keeps shared ends from appearing twice when the halves are joined; the
        // caller appends the very last sample.
        out.push_back(a);
        return;
    }
    // The geometric mean is the middle in log E. If the source has no value there, the interval
    // stays whole.
    const double e = std::sqrt(a.first * b.first);
    const double v = source.crossSection(Z, e);
    if (!(v > 0)) {
        out.push_back(a);
        return;
    }
    refine(source, Z, a, {e, v}, depth + 1, out);
    refine(source, Z, {e, v}, b, depth + 1, out);
}

}  // namespace

std::string writeXrayTables(const XraySource& source) {
    std::ostringstream out;
    out << kHeading << "\n";
    std::vector<double> grid;
    for (int i = 0; i < kTableGridPoints; ++i)
        grid.push_back(kTableLowKeV * std::pow(kTableHighKeV / kTableLowKeV,
                                               static_cast<double>(i) / (kTableGridPoints - 1)));
    for (int Z = 1; Z <= 118; ++Z) {
        const std::string symbol = source.symbol(Z);
        if (symbol.empty()) continue;
        out << "element " << Z << " " << symbol << " " << exact(source.atomicWeight(Z)) << " "
            << exact(source.density(Z)) << "\n";
        std::vector<double> energies = grid;
        for (int shell = 0; shell < kShellCount; ++shell) {
            const double e = source.edgeEnergy(Z, shell);
            // An edge without a value gets no line; read fills the gap with NaN.
            if (std::isnan(e)) continue;
            out << "edge " << Z << " " << shell << " " << exact(e) << "\n";
            // Samples are added only when both sides fall inside the grid's range. An edge at 10
            // keV adds 9.999999 and 10.000001.
            if (e * (1 - kEdgeStep) > kTableLowKeV && e * (1 + kEdgeStep) < kTableHighKeV) {
                energies.push_back(e * (1 - kEdgeStep));
                energies.push_back(e * (1 + kEdgeStep));
            }
        }
        for (int l = 0; l < 3; ++l) {
            const KLine line = static_cast<KLine>(l);
            out << "line " << Z << " " << kLineNames[l] << " " << exact(source.lineEnergy(Z, line))
                << " " << exact(source.radRate(Z, line)) << "\n";
        }
        // The edge samples were appended after the grid; refine needs neighbours in order, and
        // read rejects falling energies.
        std::sort(energies.begin(), energies.end());
        // Samples where the straight line in log-log between two neighbours
        // strays from the source by more than kSampleTolerance at their
        // geometric middle or quarter points get more samples between them.
        std::vector<std::pair<double, double>> samples;
        for (double e : energies) {
            const double v = source.crossSection(Z, e);
            if (v > 0) samples.push_back({e, v});
        }
        std::vector<std::pair<double, double>> fine;
        for (std::size_t i = 0; i + 1 < samples.size(); ++i)
            refine(source, Z, samples[i], samples[i + 1], 0, fine);
        if (!samples.empty()) fine.push_back(samples.back());
        std::ostringstream mu;
        int n = 0;
        for (const auto& [e, v] : fine) {
            char buf[64];
            // Eight digits still tell the two sides of an edge apart; with six they would merge
            // into one energy.
            std::snprintf(buf, sizeof buf, " %.8g %.8g", e, v);
            mu << buf;
            ++n;
        }
        // The count precedes the samples, so these are gathered in a separate stream first.
        // Without samples the line is left out, as read refuses a count of 0.
        if (n > 0) out << "mu " << Z << " " << n << mu.str() << "\n";
    }
    for (const Crystal& c : source.crystalList())
        out << "crystal " << c.name << " " << c.hkl[0] << " " << c.hkl[1] << " " << c.hkl[2] << " "
            << exact(c.twoD) << "\n";
    return out.str();
}

std::optional<XrayTables> XrayTables::read(std::string_view text, std::string& error) {
    std::istringstream in{std::string(text)};
    std::string line;
    if (!std::getline(in, line) || line != kHeading) {
        error = "not a table of x-ray data";
        return std::nullopt;
    }
    XrayTables t;
    int number_ = 1;
    while (std::getline(in, line)) {
        ++number_;
        std::istringstream words(line);
        std::string kind, a, b, c, d;
        int Z = 0;
        words >> kind;
        bool ok = true;
        if (kind == "element") {
            ok = static_cast<bool>(words >> Z >> a >> b >> c);
            Element& e = t.elements_[Z];
            e.symbol = a;
            e.weight = number(b);
            e.density = number(c);
            // NaN rather than the default 0, so that a shell or line the text does not mention
            // reads as having no value.
            e.edges.fill(kNaN);
            e.lines.fill(kNaN);
            e.rates.fill(kNaN);
        } else if (kind == "edge") {
            int shell = -1;
            ok = static_cast<bool>(words >> Z >> shell >> a) && shell >= 0 && shell < kShellCount &&
                 t.elements_.count(Z);
            if (ok) t.elements_[Z].edges[shell] = number(a);
        } else if (kind == "line") {
            ok = static_cast<bool>(words >> Z >> a >> b >> c) && t.elements_.count(Z);
            for (int l = 0; ok && l < 3; ++l)
                if (a == kLineNames[l]) {
                    t.elements_[Z].lines[l] = number(b);
                    t.elements_[Z].rates[l] = number(c);
                }
        } else if (kind == "mu") {
            int n = 0;
            ok = static_cast<bool>(words >> Z >> n) && t.elements_.count(Z) && n > 0;
            // May insert an entry for an unknown Z, but ok is then false and the whole table is
            // dropped below.
            Element& e = t.elements_[Z];
            for (int i = 0; ok && i < n; ++i) {
                double E = 0, mu = 0;
                // Both logarithms need positive values, and the binary search in crossSection
                // needs ascending energies. Equal neighbours are accepted, as rounding may produce
                // them.
                ok = static_cast<bool>(words >> E >> mu) && E > 0 && mu > 0 &&
                     (e.logE.empty() || std::log(E) >= e.logE.back());
                if (ok) {
                    e.logE.push_back(std::log(E));
                    e.logMu.push_back(std::log(mu));
                }
            }
        } else if (kind == "crystal") {
            Crystal cr;
            // The name is read as a single word, so it must not contain spaces.
            ok = static_cast<bool>(words >> cr.name >> cr.hkl[0] >> cr.hkl[1] >> cr.hkl[2] >> a);
            cr.twoD = number(a);
            if (ok) t.crystals_.push_back(cr);
        } else if (!kind.empty()) {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number_) + " of the x-ray tables is damaged";
            return std::nullopt;
        }
    }
    return t;
}

const XrayTables::Element* XrayTables::element(int Z) const {
    const auto it = elements_.find(Z);
    return it == elements_.end() ? nullptr : &it->second;
}

int XrayTables::atomicNumber(const std::string& symbol) const {
    for (const auto& [Z, e] : elements_)
        if (e.symbol == symbol) return Z;
    return 0;
}

std::string XrayTables::symbol(int Z) const {
    const Element* e = element(Z);
    return e ? e->symbol : "";
}

double XrayTables::atomicWeight(int Z) const {
    const Element* e = element(Z);
    return e ? e->weight : kNaN;
}

double XrayTables::density(int Z) const {
    const Element* e = element(Z);
    return e ? e->density : kNaN;
}

double XrayTables::crossSection(int Z, double energyKeV) const {
    const Element* e = element(Z);
    // Interpolation needs two samples; the negated comparison also turns away a NaN energy.
    if (!e || e->logE.size() < 2 || !(energyKeV > 0)) return kNaN;
    const double x = std::log(energyKeV);
    // No extrapolation beyond the first and last sample.
    if (x < e->logE.front() || x > e->logE.back()) return kNaN;
    std::size_t i = static_cast<std::size_t>(std::upper_bound(e->logE.begin(), e->logE.end(), x) -
                                             e->logE.begin());
    // At exactly the last energy upper_bound returns the end; the clamp brings that back to the
    // last interval.
    i = std::clamp<std::size_t>(i, 1, e->logE.size() - 1);
    const double x0 = e->logE[i - 1], x1 = e->logE[i];
    const double y0 = e->logMu[i - 1], y1 = e->logMu[i];
    // Linear in the logs, so a power law is met exactly: between 4 at 10 keV and 0.5 at 20 keV,
    // 14.142 keV gives 1.414. Equal energies take the later sample instead of dividing by 0.
    const double y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
    return std::exp(y);
}

std::optional<Composition> XrayTables::composition(const std::string& formula) const {
    std::map<int, double> counts;
    if (!FormulaReader(*this, formula).read(counts)) return std::nullopt;
    double total = 0;
    // For H2O, 2 x 1.008 + 15.999 = 18.015, so hydrogen's fraction is 0.112. One element without a
    // weight makes every fraction NaN.
    for (const auto& [Z, n] : counts) total += n * atomicWeight(Z);
    Composition c;
    // The map runs by ascending Z, which gives the order Composition promises.
    for (const auto& [Z, n] : counts) {
        c.elements.push_back(Z);
        c.massFractions.push_back(n * atomicWeight(Z) / total);
    }
    return c;
}

double XrayTables::compoundCrossSection(const std::string& formula, double energyKeV) const {
    const std::optional<Composition> c = composition(formula);
    if (!c) return kNaN;
    // One element without a value at this energy makes the sum NaN, so a partial sum is not
    // returned.
    double sum = 0;
    for (std::size_t i = 0; i < c->elements.size(); ++i)
        sum += c->massFractions[i] * crossSection(c->elements[i], energyKeV);
    return sum;
}

double XrayTables::edgeEnergy(int Z, int shell) const {
    const Element* e = element(Z);
    return e && shell >= 0 && shell < kShellCount ? e->edges[shell] : kNaN;
}

double XrayTables::lineEnergy(int Z, KLine line) const {
    const Element* e = element(Z);
    return e ? e->lines[static_cast<int>(line)] : kNaN;
}

double XrayTables::radRate(int Z, KLine line) const {
    const Element* e = element(Z);
    return e ? e->rates[static_cast<int>(line)] : kNaN;
}

}  // namespace science
