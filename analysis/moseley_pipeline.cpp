/*
 * Finds the absorption edges in X-ray scans taken through absorber foils, turns them into energies
 * and fits Moseley's law to the K edges. moseley() first settles an angle offset, if possible from
 * the anode's lines in an emission spectrum, then handles each scan by itself: element, 2d,
 * expected edge angles, step fit, energy. The element comes from the words of the file name or the
 * heading. foilPairEdge() does the same for one foil, but on the transmission computed from a
 * spectrum with the foil and one without it. Values that cannot be had travel as
 * science::kNoFitValue, which is caught with std::isfinite.
 */
#include "analysis/moseley_pipeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <utility>

#include "science/line_setup.h"
#include "science/reference_data.h"

namespace analysis {

namespace {

// Radians in one degree; dividing by it turns the result of asin into degrees.
constexpr double kDeg = std::numbers::pi / 180;

// The names are in lower case and without accents, because elementOfWord compares them with a
// lowered word as a whole. They must be longer than two letters: shorter words are looked up as
// symbols and do not reach this table.
struct ElementNames {
    int Z;
    const char* names[3];  // English, German, Spanish
};

// The elements absorber foils are made of.
constexpr ElementNames kNames[] = {
    {22, {"titanium", "titan", "titanio"}},
    {23, {"vanadium", "vanadium", "vanadio"}},
    {24, {"chromium", "chrom", "cromo"}},
    {25, {"manganese", "mangan", "manganeso"}},
    {26, {"iron", "eisen", "hierro"}},
    {27, {"cobalt", "kobalt", "cobalto"}},
    {28, {"nickel", "nickel", "niquel"}},
    {29, {"copper", "kupfer", "cobre"}},
    {30, {"zinc", "zink", "cinc"}},
    {31, {"gallium", "gallium", "galio"}},
    {32, {"germanium", "germanium", "germanio"}},
    {33, {"arsenic", "arsen", "arsenico"}},
    {34, {"selenium", "selen", "selenio"}},
    {35, {"bromine", "brom", "bromo"}},
    {37, {"rubidium", "rubidium", "rubidio"}},
    {38, {"strontium", "strontium", "estroncio"}},
    {39, {"yttrium", "yttrium", "itrio"}},
    {40, {"zirconium", "zirkonium", "circonio"}},
    {41, {"niobium", "niob", "niobio"}},
    {42, {"molybdenum", "molybdaen", "molibdeno"}},
    {47, {"silver", "silber", "plata"}},
    {48, {"cadmium", "cadmium", "cadmio"}},
    {50, {"tin", "zinn", "estano"}},
    {53, {"iodine", "jod", "yodo"}},
    {73, {"tantalum", "tantal", "tantalo"}},
    {74, {"tungsten", "wolfram", "wolframio"}},
    {78, {"platinum", "platin", "platino"}},
    {79, {"gold", "gold", "oro"}},
    {82, {"lead", "blei", "plomo"}},
    {83, {"bismuth", "bismut", "bismuto"}},
};

std::string lower(std::string s) {
    // The cast is needed because std::tolower is undefined for negative values other than EOF,
    // which a plain char may hold for bytes above 127.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Splits at everything that is not a letter, so digits, hyphens and underscores separate words:
// "zr-filter-y3" gives "zr", "filter" and "y".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string w;
    for (char c : text) {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            w += c;
        } else if (!w.empty()) {
            out.push_back(w);
            w.clear();
        }
    }
    if (!w.empty()) out.push_back(w);
    return out;
}

// The whole word has to match, whatever its case; "filters" is not recognised.
bool marksAbsorber(const std::string& word) {
    const std::string w = lower(word);
    return w == "absorber" || w == "foil" || w == "filter" || w == "absorbente" || w == "filtro" ||
           w == "folie" || w == "lamina";
}

// "no absorber", "sin filtro", "ohne Folie": no foil at all.
bool negates(const std::string& word) {
    // Asked about the word directly before an absorber word, and before that word is looked up as
    // an element, since "no" is also spelled like a symbol.
    const std::string w = lower(word);
    return w == "no" || w == "without" || w == "sin" || w == "ohne" || w == "kein" ||
           w == "keine" || w == "none";
}

// One element among `found`, else 0.
int single(const std::vector<int>& found) {
    // Repeats of one element are no conflict: {40, 40} gives 40, while {40, 42} gives 0, as does
    // an empty list.
    int z = 0;
    for (int f : found) {
        if (z != 0 && f != z) return 0;
        z = f;
    }
    return z;
}

// The element of a text: the word before "absorber" (or "foil", ...) first
// ("Zr absorber", "Zr-Filter"), then the word after it ("filter Zr"), which
// counts only when none comes before (the "y" of "zr-filter-y3" is the
// lab's), else
// every word that names an element other than the anode's. `symbols`: a
// two-letter word in any case counts (a file name); else only as the
// tables write it or as a name (a heading, whose "as" and "s" are words).
// `settled`: the text gives one element, several, or says there is no foil
// ("no absorber"); else another text may give it.
int elementOfText(const std::string& text, int anodeZ, bool symbols, bool& settled) {
    const std::vector<std::string> ws = words(text);
    auto of = [&](const std::string& w) {
        int z = elementOfWord(w);
        // In a heading "as" is found as arsenic, but the tables write "As", so it is dropped; "As"
        // would count. The line below also drops single letters in a heading, even when written as
        // a symbol.
        if (z != 0 && !symbols && w.size() <= 2 && science::elementSymbol(z) != w) z = 0;
        if (z != 0 && !symbols && w.size() == 1) z = 0;
        return z;
    };
    // In "zr-filter-y3" the word "zr" stands before "filter" and goes into `before`, and "y"
    // follows it and goes into `after`; both go into `all`. As `before` is not empty, the answer
    // is 40.
    std::vector<int> before, after, all;
    for (std::size_t i = 0; i < ws.size(); ++i) {
        const bool marked = i + 1 < ws.size() && marksAbsorber(ws[i + 1]);
        if (marked && negates(ws[i])) {
            settled = true;
            return 0;
        }
        const int z = of(ws[i]);
        if (z == 0) continue;
        if (marked)
            before.push_back(z);
        else if (i > 0 && marksAbsorber(ws[i - 1]))
            after.push_back(z);
        // The anode's element is left out of this last list alone. Next to an absorber word it
        // still counts, so "Cu absorber" gives copper even with a copper anode.
        if (z != anodeZ) all.push_back(z);
    }
    // The first list that holds anything decides, even when it names several elements. The result
    // is then 0 but settled, and the heading is not asked.
    for (const std::vector<int>* found : {&before, &after, &all}) {
        if (found->empty()) continue;
        settled = true;
        return single(*found);
    }
    settled = false;
    return 0;
}

// Drops directories, a drive prefix and the last extension, so that their letters are not read as
// elements: "C:\scans\zr.txt" becomes "zr".
std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\:");
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    if (const std::size_t dot = b.rfind('.'); dot != std::string::npos) b.resize(dot);
    return b;
}

// The tabulated energy in keV of one shell's edge, or kNoFitValue when the tables have no such
// edge for the element.
double energyOfEdge(int Z, const char* shell) {
    for (const science::Edge& e : science::absorptionEdges(Z))
        if (std::string(e.shell) == shell) return science::energyForWavelength(e.lambda);
    return science::kNoFitValue;
}

// The edge's wavelength less a zero error (pm), its energy from that.
void lessZeroError(science::EdgeEnergy& e, double zeroErrorPm) {
    // The energy is inversely proportional to the wavelength, so both have the same relative
    // error, and sigmaEnergy must be renewed along with the energy. With a zero error of 0.5 pm,
    // 69.0 pm becomes 68.5 pm and the energy rises by about 0.7 %. sigmaLambda stays as it is.
    if (zeroErrorPm == 0) return;
    e.lambda -= zeroErrorPm;
    e.energy = science::energyForWavelength(e.lambda);
    e.sigmaEnergy = e.energy * e.sigmaLambda / e.lambda;
}

double braggAngle(double lambda, double twoD) {
    // Bragg's law in first order, sin θ = λ / 2d; callers pass n λ for higher orders. For 154 pm
    // and a 2d of 564 pm the sine is 0.273 and the angle about 15.8°. A wavelength beyond 2d, or
    // one that is not a number, fails the comparison and gives kNoFitValue.
    const double s = lambda / twoD;
    return s > 0 && s < 1 ? std::asin(s) / kDeg : science::kNoFitValue;
}

}  // namespace

// Words of one or two letters are taken as symbols in any case, "ZR" and "zr" both becoming "Zr",
// and may name elements that kNames lacks. Longer words must equal a name in the table. An empty
// word gives 0.
int elementOfWord(const std::string& word) {
    const std::string w = lower(word);
    if (w.size() <= 2 && !w.empty()) {
        std::string cased = w;
        cased[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cased[0])));
        return science::elementNumber(cased);
    }
    for (const ElementNames& n : kNames)
        for (const char* name : n.names)
            if (w == name) return n.Z;
    return 0;
}

// The file name has precedence. The heading is read only when the name settles nothing; a name
// that says "no absorber" or names several elements ends the search with 0.
int elementOfScan(const std::string& name, const std::string& heading, int anodeZ) {
    bool settled = false;
    const int z = elementOfText(baseName(name), anodeZ, true, settled);
    if (settled) return z;
    return elementOfText(heading, anodeZ, false, settled);
}

// Looks for a phrase such as " s per step" and walks back over the digits and points before it:
// "Zr foil, 2.5 s per step" gives 2.5. A phrase with no number directly before it, or with 0, is
// passed over for the next one; if none fits, the time is kNoFitValue.
double countingTimeOfHeading(const std::string& heading) {
    const std::string h = lower(heading);
    for (const char* mark : {" s per step", " s pro schritt", " s por paso", " s/step"}) {
        const std::size_t at = h.find(mark);
        if (at == std::string::npos) continue;
        std::size_t from = at;
        while (from > 0 &&
               (std::isdigit(static_cast<unsigned char>(h[from - 1])) || h[from - 1] == '.'))
            --from;
        if (from == at) continue;
        const double v = std::strtod(h.substr(from, at - from).c_str(), nullptr);
        if (v > 0) return v;
    }
    return science::kNoFitValue;
}

// The offset is settled first, because each expected angle and each energy below uses it. Then
// each scan gives exactly one row, in the order of the input, and those with a K edge also feed
// the two fits at the end.
MoseleyResult moseley(const MoseleyInput& in) {
    MoseleyResult out;
    // The anode: the one set, else Cu, the tube of these courses.
    const std::string anode = in.reference.anodeSet ? in.reference.anode : "Cu";
    const int anodeZ = science::elementNumber(anode);
    const std::optional<science::AnodeLines> lines = science::anodeLines(anodeZ);

    // A crystal that was set takes precedence. Otherwise the file's own wavelength column gives 2d
    // if it is consistent with the angles, and the reference value is the last resort.
    auto twoDOf = [&](const MoseleyScan& s) {
        if (!in.reference.crystalSet && !s.lambda.empty()) {
            const science::ColumnTwoD c = science::columnTwoD(s.angle, s.lambda);
            if (c.agrees) return c.twoD;
        }
        return in.reference.crystalTwoD;
    };

    out.offset = in.offset;
    if (in.emission != nullptr && lines) {
        const MoseleyScan& e = *in.emission;
        science::LineSetupInput li;
        li.angle = e.angle;
        li.rate = e.rate;
        li.lambda = e.lambda;
        li.countingTime =
            std::isfinite(e.countingTime) ? e.countingTime : countingTimeOfHeading(e.heading);
        li.anode = anode;
        li.anodeSet = true;
        li.crystal = in.reference.crystal;
        li.crystalTwoD = in.reference.crystalSet ? in.reference.crystalTwoD : twoDOf(e);
        // 2d has been settled by this point, so it is passed as set; the offset is what this
        // analysis is wanted for.
        li.crystalSet = true;
        li.mode = science::LineFitMode::Offset;
        const science::LineSetup setup = science::analyseLineSetup(li);
        // If the lines give no offset, the one from the input stays in force and
        // offsetFromEmission is not raised.
        if (setup.lines.ok && setup.lines.offsetFitted) {
            out.offset = setup.lines.offset;
            out.sigmaOffset = setup.lines.sigmaOffset;
            out.offsetFromEmission = true;
        }
    }

    for (std::size_t k = 0; k < in.scans.size(); ++k) {
        const MoseleyScan& s = in.scans[k];
        MoseleyRow row;
        row.scan = k;
        // An element given with the scan, such as one typed by the user, goes before what its name
        // and heading say.
        row.Z = s.Z != 0 ? s.Z : elementOfScan(s.name, s.heading, anodeZ);
        row.twoD = twoDOf(s);
        // The row is kept, with its problem, so that the scan still appears in the results.
        if (row.Z == 0) {
            row.problem = "no element";
            out.rows.push_back(row);
            continue;
        }
        science::EdgeSearch search;
        search.angle = s.angle;
        search.rate = s.rate;
        search.countingTime =
            std::isfinite(s.countingTime) ? s.countingTime : countingTimeOfHeading(s.heading);
        // Where the anode's K lines would stand in this scan, in first and second order, shifted
        // by the offset to the angles as measured. An order that the crystal cannot reflect has no
        // finite angle and is left out.
        if (lines)
            for (double l : {lines->kAlpha1, lines->kAlpha2, lines->kBeta1})
                for (int n = 1; n <= 2; ++n)
                    if (const double t = braggAngle(n * l, row.twoD); std::isfinite(t))
                        search.lineAngles.push_back(t + out.offset);
        // The range is read from the first and last points, so the scan's angles have to be in
        // ascending order.
        const double lo = s.angle.empty() ? 0 : s.angle.front();
        const double hi = s.angle.empty() ? 0 : s.angle.back();
        // The K edge when the scan reaches it, else the L edges it reaches.
        const double kAngle =
            braggAngle(science::wavelengthForEnergy(energyOfEdge(row.Z, "K")), row.twoD) +
            out.offset;
        std::vector<const char*> shells;
        // The K edge is tried even when it is expected up to half a degree outside the scan: one
        // that ends at 12° still looks for an edge at 12.4°, but at 12.6° the L edges are tried
        // instead.
        if (std::isfinite(kAngle) && kAngle >= lo - 0.5 && kAngle <= hi + 0.5)
            shells = {"K"};
        else
            shells = {"L3", "L2", "L1"};
        for (const char* shell : shells) {
            const double tab = energyOfEdge(row.Z, shell);
            const double at = braggAngle(science::wavelengthForEnergy(tab), row.twoD) + out.offset;
            if (!std::isfinite(at)) continue;
            const bool isK = shell[0] == 'K';
            // An L edge has no such margin and must be expected inside the scan.
            if (!isK && (at < lo || at > hi)) continue;
            search.expected = at;
            // The search for an L edge is kept narrower, since the three L edges of one element
            // can lie close together.
            search.reach = isK ? 1.0 : 0.4;
            MoseleyEdge e;
            e.shell = shell;
            e.step = science::fitStepEdge(search);
            // A failed K edge leaves its reason in the row, as no other shell is tried. A failed L
            // edge is skipped, because the next may still succeed.
            if (!e.step.ok) {
                if (isK) row.problem = e.step.problem;
                continue;
            }
            e.measured = science::edgeEnergy(e.step.angle, e.step.sigma, row.twoD, out.offset);
            lessZeroError(e.measured, in.zeroErrorPm);
            e.tabulatedKeV = tab;
            if (isK) e.screening = science::screeningOf(row.Z, e.measured.energy);
            row.edges.push_back(e);
        }
        if (row.edges.empty() && row.problem.empty()) row.problem = "no edge within reach";
        // Pointers into row.edges, taken after the last push_back, since growing the vector could
        // move its elements.
        const MoseleyEdge *l2 = nullptr, *l3 = nullptr;
        for (const MoseleyEdge& e : row.edges) {
            if (e.shell == "L2") l2 = &e;
            if (e.shell == "L3") l3 = &e;
        }
        if (l2 != nullptr && l3 != nullptr) {
            row.lDoubletScreening =
                science::doubletScreening(row.Z, l2->measured.energy, l3->measured.energy);
            row.lSeparation = l2->measured.energy - l3->measured.energy;
            // Independent errors add in quadrature: 0.03 and 0.04 keV give 0.05 keV.
            row.sigmaLSeparation = std::hypot(l2->measured.sigmaEnergy, l3->measured.sigmaEnergy);
            row.tabulatedLSeparation = l2->tabulatedKeV - l3->tabulatedKeV;
        }
        // Looking at the first edge is enough, because the K edge is searched for alone. The four
        // vectors grow together and must keep equal lengths, as the fits and the graph pair them
        // by index.
        if (row.ok() && row.edges.front().shell == "K") {
            const MoseleyEdge& e = row.edges.front();
            out.Z.push_back(row.Z);
            out.energy.push_back(e.measured.energy);
            out.sigmaEnergy.push_back(e.measured.sigmaEnergy);
            out.tabulatedEnergy.push_back(e.tabulatedKeV);
        }
        out.rows.push_back(row);
    }
    out.measured = science::fitMoseley(out.Z, out.energy, out.sigmaEnergy);
    out.tabulated = science::fitMoseley(out.Z, out.tabulatedEnergy, {});
    return out;
}

// Settles 2d and the offset from the spectrum without the foil, divides the two spectra into a
// transmission curve and fits the step at the K edge there. The curve is returned whether or not
// the step was found.
FoilPairEdge foilPairEdge(const MoseleyScan& attenuated, const MoseleyScan& unattenuated, int Z,
                          const core::ReferenceParams& reference, const FoilPairOptions& options) {
    FoilPairEdge out;
    out.twoD = reference.crystalTwoD;
    if (!reference.crystalSet && !unattenuated.lambda.empty()) {
        const science::ColumnTwoD c = science::columnTwoD(unattenuated.angle, unattenuated.lambda);
        if (c.agrees) out.twoD = c.twoD;
    }
    science::LineSetupInput li;
    li.angle = unattenuated.angle;
    li.rate = unattenuated.rate;
    li.lambda = unattenuated.lambda;
    li.countingTime = unattenuated.countingTime;
    li.anode = reference.anode;
    // Unlike in moseley(), there is no fallback to Cu here: an anode that was not set is passed on
    // as such, and the name reported is the one the line analysis worked with.
    li.anodeSet = reference.anodeSet;
    li.crystal = reference.crystal;
    li.crystalTwoD = out.twoD;
    li.crystalSet = true;
    li.mode = science::LineFitMode::Offset;
    const science::LineSetup setup = science::analyseLineSetup(li);
    if (setup.lines.ok && setup.lines.offsetFitted) {
        out.offset = setup.lines.offset;
        out.sigmaOffset = setup.lines.sigmaOffset;
        out.offsetFromLines = true;
        out.anode = setup.anode;
    }
    // The unattenuated spectrum by angle, for the interpolation.
    std::vector<std::pair<double, double>> open;
    for (std::size_t j = 0; j < unattenuated.angle.size() && j < unattenuated.rate.size(); ++j)
        if (std::isfinite(unattenuated.angle[j]) && std::isfinite(unattenuated.rate[j]))
            open.emplace_back(unattenuated.angle[j], unattenuated.rate[j]);
    std::sort(open.begin(), open.end());
    // The correction grows with the rate: with a constant of 1.001, a rate of 100 becomes 100 ·
    // 1.001^100, about 110.5; a constant of 1 changes nothing. It acts on the rate before the
    // background is subtracted.
    auto corrected = [&](double r) { return r * std::pow(double(options.constantF), r); };
    std::vector<double> angle, t;
    for (std::size_t i = 0; i < attenuated.angle.size() && i < attenuated.rate.size(); ++i) {
        const double a = attenuated.angle[i];
        // The -HUGE_VAL sorts ahead of every rate at the same angle, so this finds the first point
        // at or above `a`, including an exact match.
        const auto hi = std::lower_bound(open.begin(), open.end(), std::make_pair(a, -HUGE_VAL));
        if (hi == open.end()) continue;
        double R = hi->second;
        if (hi->first != a) {
            // Angles below the first open point, like those above the last one, are skipped: the
            // curve is interpolated but not extrapolated.
            if (hi == open.begin()) continue;
            const auto lo = hi - 1;
            // Linear between the neighbours: with 200 at 10.0° and 240 at 10.2°, an angle of 10.1°
            // gives 220.
            R = lo->second + (hi->second - lo->second) * (a - lo->first) / (hi->first - lo->first);
        }
        const double denominator = corrected(R) - options.backgroundUnatt;
        // Written as a negation so that NaN is refused as well as zero and negative values.
        if (!(denominator > 0)) continue;
        const double T = (corrected(attenuated.rate[i]) - options.backgroundAtt) / denominator;
        if (!std::isfinite(T)) continue;
        angle.push_back(a);
        t.push_back(T);
    }
    const double tab = energyOfEdge(Z, "K");
    out.tabulatedPm = science::wavelengthForEnergy(tab);
    science::EdgeSearch search;
    search.angle = angle;
    // The step is fitted to the transmission in place of a rate. No counting time is set, since a
    // ratio of two rates is not a count.
    search.rate = t;
    search.expected = braggAngle(out.tabulatedPm, out.twoD) + out.offset;
    out.step = science::fitStepEdge(search);
    if (out.step.ok) {
        out.measured = science::edgeEnergy(out.step.angle, out.step.sigma, out.twoD, out.offset);
        // The zero error is the substitute for a missing offset; applying it on top of one from
        // the lines would correct twice.
        if (!out.offsetFromLines) lessZeroError(out.measured, options.zeroErrorPm);
    }
    // The vectors are moved out last, as the fit above has finished with them.
    out.angle = std::move(angle);
    out.T = std::move(t);
    return out;
}

}  // namespace analysis
