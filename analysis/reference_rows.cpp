// Measured results beside the tables, in the result boxes and the journal.
#include "analysis/reference_rows.h"

#include <cmath>
#include <cstdio>

#include "analysis/commands.h"
#include "science/reference_data.h"

namespace analysis {

namespace {

// Cuts the text to 47 characters, since snprintf never writes past the buffer and ends it with a
// null.
std::string fixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}
// Writes the sign for positive values too, so a difference shows its direction: 0.214 at two
// decimals gives "+0.21".
std::string signedFixed(double v, int decimals) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%+.*f", decimals, v);
    return buf;
}

}  // namespace

// Adds both the row and the journal line or neither: an absent or unreadable absorber, a missing
// density or a non-finite slope leaves the results as they were. The row rounds the slope to three
// decimals, while the journal entry gets the unrounded value.
void addTabulatedExponent(const core::ProgramState& st, Results& results,
                          std::span<const double> lambdasPm) {
    const core::ReferenceParams& r = st.reference;
    if (r.absorber.empty() || !core::hasValue(r.density)) return;
    const science::AbsorberParse parsed = science::parseAbsorber(r.absorber);
    if (!parsed.absorber) return;
    const double n = science::tabulatedExponent(*parsed.absorber, r.density, lambdasPm);
    if (!std::isfinite(n)) return;
    results.row(" S tablas (" + r.absorber + ") = " + fixed(n, 3));
    results.record({"exponent_table", n, std::numeric_limits<double>::quiet_NaN(), "",
                    "slope of ln(rho mu/rho) on ln lambda of the tables for " + r.absorber +
                        " at the wavelengths of the fit"});
}

// Works in one of two ways. A readable absorber gives a row and a journal line per listed edge,
// and a measured edge that is not finite only drops the differences. Otherwise the measured edge
// itself is looked up among the K edges, which needs a finite value.
void addTabulatedEdges(const core::ProgramState& st, Results& results, double measured, double low,
                       double high) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const core::ReferenceParams& r = st.reference;
    const science::AbsorberParse parsed =
        r.absorber.empty() ? science::AbsorberParse{} : science::parseAbsorber(r.absorber);
    if (parsed.absorber) {
        for (int Z : parsed.absorber->elements) {
            const std::string symbol = science::elementSymbol(Z);
            for (const science::Edge& e : science::absorptionEdges(Z)) {
                const bool k = std::string(e.shell) == "K";
                // Both limits count as inside: in a scan from 60 to 68.89 pm, an edge at 68.89 pm
                // still gets its difference.
                const bool inScan = low <= e.lambda && e.lambda <= high;
                // K edges are listed wherever they lie; edges of other shells only when the scan
                // covers them.
                if (!k && !inScan) continue;
                std::string row = " " + std::string(e.shell) + " " + symbol +
                                  " tablas: " + fixed(e.lambda, 2) + " pm";
                std::string note = symbol + " " + e.shell + " edge of the tables";
                if (!inScan) {
                    // No edge measured in a scan can be this one.
                    row += ", fuera del barrido";
                    note += "; outside the scan from " + fixed(low, 2) + " to " + fixed(high, 2) +
                            " pm, no edge measured";
                } else if (std::isfinite(measured)) {
                    // Positive when the measured edge lies at the longer wavelength: 69.10 against
                    // 68.89 pm gives "+0.21 pm". The note keeps the difference in round-trip text
                    // instead of two decimals.
                    row += ", medido - tablas: " + signedFixed(measured - e.lambda, 2) + " pm";
                    note +=
                        "; measured - table = " + core::roundTripText(measured - e.lambda) + " pm";
                }
                results.row(row);
                // The entry's value is the table's wavelength; the difference from the measurement
                // is found only in the note.
                results.record({"lambda_K_table", e.lambda, nan, "pm", note});
            }
        }
        // A readable absorber ends here even if none of its edges was listed, so the nearest-edge
        // guess never mixes with its rows.
        return;
    }
    if (!std::isfinite(measured)) return;
    const std::vector<science::NearEdge> near = science::nearestKEdges(measured, 3);
    // Leaves before the heading is added, so it can't stand without a list below it.
    if (near.empty()) return;
    std::string row = " ";
    for (std::size_t i = 0; i < near.size(); ++i) row += (i == 0 ? " " : ", ") + near[i].label();
    results.row(" Bordes K más cercanos:");
    results.row(row);
}

// Only a readable absorber with no edge inside the limits gives false. An absent or unreadable one
// can't rule anything out, so the answer is then true.
bool absorberEdgeInScan(const core::ProgramState& st, double low, double high) {
    const core::ReferenceParams& r = st.reference;
    if (r.absorber.empty()) return true;
    const science::AbsorberParse parsed = science::parseAbsorber(r.absorber);
    if (!parsed.absorber) return true;
    for (int Z : parsed.absorber->elements)
        for (const science::Edge& e : science::absorptionEdges(Z))
            if (low <= e.lambda && e.lambda <= high) return true;
    return false;
}

void addSecondOrderWarning(const core::ProgramState& st, Results& results, double lambdaFrom,
                           double lambdaTo) {
    const std::string w = secondOrderWarning(st, lambdaFrom, lambdaTo);
    // An empty text means there is nothing to warn about.
    if (w.empty()) return;
    results.warn(w, "warning: the stretch reaches past 2 lambda min = " +
                        formatted("%.1f", 2 * science::lambdaMinForVoltage(tubeVoltage(st))) +
                        " pm, where the second order raises T");
}

void addStretchWarnings(const core::ProgramState& st, Results& results, double lambdaFrom,
                        double lambdaTo, std::span<const double> T, bool edges) {
    addSecondOrderWarning(st, results, lambdaFrom, lambdaTo);
    if (auto w = belowLimitWarning(st, lambdaFrom, lambdaTo)) results.warn(w->row, w->note);
    if (auto w = lowTransmissionWarning(T)) results.warn(w->row, w->note);
    // The edge check can add several rows, one per warning, where each check above adds at most
    // one.
    if (edges)
        for (const StretchWarning& w : edgeWarnings(st, lambdaFrom, lambdaTo))
            results.warn(w.row, w.note);
}

// Call this after the results in 1/cm have been recorded: it edits the entries already there, and
// later ones would miss the note. A second call would append the words again.
void addDefaultThicknessRow(const core::ProgramState& st, Results& results) {
    // Tests whether a thickness was entered, not its value, so typing the default number also
    // suppresses the row.
    if (st.params.thicknessEntered) return;
    const std::string G = core::roundTripText(st.params.absorberThickness);
    results.row(" G = " + G + " cm por defecto (Parámetros, Grosor).");
    for (core::JournalEntry& e : results.entries)
        if (e.unit == "1/cm")
            e.note +=
                "; G = " + G + " cm by default, never entered (Parámetros, Grosor absorbente)";
}

}  // namespace analysis
