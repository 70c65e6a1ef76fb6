/*
 * Carries the set-up of a line analysis between the programme's state and its output. lineSetupOf
 * gathers the unattenuated spectrum and the reference parameters into one input and has
 * science::analyseLineSetup work out the anode, the crystal and 2d. The LineSetup it returns then
 * goes to addSetupRows for the translated rows of the box and to setupNote for the English text of
 * the journal. Both read the same fields, where an empty string or a value that is not finite
 * means there is nothing to report, so a new kind of warning has to be added to each of them.
 */
#include "analysis/line_rows.h"

#include <cmath>
#include <vector>

#include "core/journal.h"

namespace analysis {

namespace {

using science::SetupSource;

// "(de las columnas)" and the like: where a value of the set-up comes from.
std::string sourceWords(const toolkit::Texts* texts, SetupSource from, int columnOrder) {
    switch (from) {
        case SetupSource::User:
            return toolkit::translate(texts, "(elegido por el usuario)");
        case SetupSource::File:
            return toolkit::translate(texts, "(guardado en el fichero)");
        case SetupSource::Columns:
            // The order is named only above 1: a column of order 2 reads "(columna de lambdas de
            // orden 2)". The number and the closing bracket are added outside the translated text.
            if (columnOrder > 1)
                return toolkit::translate(texts, "(columna de lambdas de orden ") +
                       std::to_string(columnOrder) + ")";
            return toolkit::translate(texts, "(de la columna de lambdas)");
        case SetupSource::Lines:
            return toolkit::translate(texts, "(hallado por las líneas)");
        case SetupSource::Fitted:
            return toolkit::translate(texts, "(ajustado a las líneas)");
        case SetupSource::Default:
            return toolkit::translate(texts, "(por defecto)");
    }
    return "";
}

// " Más cercano: Si(111), +0.25 %", or none within 1 %.
std::string nearestRow(const toolkit::Texts* texts, const science::CrystalMatch& m) {
    // Written as a negated <= so that a NaN deviation, for which every comparison is false, also
    // counts as no match. A relative deviation of 0.0025 shows as +0.25 %, while 0.012 gives the
    // row without a crystal.
    if (m.crystal == nullptr || !(std::fabs(m.relative) <= 0.01))
        return toolkit::translate(texts, " Ningún cristal conocido a menos del 1 %");
    return toolkit::translate(texts, " Más cercano: ") + m.crystal->label + ", " +
           formatted("%+.2f %%", 100 * m.relative);
}

// Keeps the same 1 % limit as nearestRow, so that the box and the journal agree on whether a
// crystal is near.
std::string nearestNote(const science::CrystalMatch& m) {
    if (m.crystal == nullptr || !(std::fabs(m.relative) <= 0.01))
        return "no known crystal within 1 %";
    return "nearest " + m.crystal->label + " " + formatted("%+.2f %%", 100 * m.relative);
}

// The percentage keeps its sign, the distance in sigmas does not. A line at 71.5 against a
// tabulated 71.0 with sigma 0.1 gives "+0.70 %, 5.0"; the callers add the word or sign for sigma.
std::string sigmasOff(const science::OffTableLine& l) {
    return formatted("%+.2f %%, ", 100 * (l.lambda / l.tabulated - 1)) +
           formatted("%.1f", std::fabs(l.lambda - l.tabulated) / l.sigma);
}

// As the catalogue gives it, which may pad it for the columns of a box.
std::string boxLineNamePadded(const toolkit::Texts* texts, science::LineName l) {
    switch (l) {
        case science::LineName::KAlpha:
            return toolkit::translate(texts, "K alfa");
        case science::LineName::KAlpha1:
            return toolkit::translate(texts, "K alfa1");
        case science::LineName::KAlpha2:
            return toolkit::translate(texts, "K alfa2");
        case science::LineName::KBeta:
            return toolkit::translate(texts, "K beta");
    }
    return "";
}

}  // namespace

std::string boxLineName(const toolkit::Texts* texts, science::LineName l) {
    // Padding is cut because the name is joined to an order, a comma or a number, where trailing
    // blanks would show as gaps.
    std::string name = boxLineNamePadded(texts, l);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

science::LineSetup lineSetupOf(const core::ProgramState& st, science::LineFitMode mode) {
    const core::Spectrum& s = st.unattenuated;
    std::vector<double> angle, rate, lambda;
    // The spectrum's arrays count from 1, the vectors from 0; pushing all three together keeps
    // angle, rate and wavelength of a point at one index.
    for (int i = 1; i <= s.count; ++i) {
        angle.push_back(s.angle[static_cast<std::size_t>(i)]);
        rate.push_back(s.rate[static_cast<std::size_t>(i)]);
        lambda.push_back(s.lambda[static_cast<std::size_t>(i)]);
    }
    // A text file gives its wavelengths; a measurement file's were worked
    // out from its angles.
    const bool text = s.twoD == 0 && !s.twoDStored;
    science::LineSetupInput in;
    in.angle = angle;
    in.rate = rate;
    // Left empty for a measurement file: wavelengths worked out from the angles already rest on
    // some 2d and are no independent evidence of it.
    if (text) in.lambda = lambda;
    in.countingTime = core::countingTimeOf(st, s);
    // The state and the fits mark a lacking value differently, so core's marker is exchanged for
    // kNoFitValue here.
    in.tubeVoltage = core::hasValue(s.tubeVoltage) ? s.tubeVoltage : science::kNoFitValue;
    // 0 stands for a file that stores no 2d.
    in.storedTwoD = s.twoDStored ? s.twoD : 0;
    const core::ReferenceParams& r = st.reference;
    in.anode = r.anode;
    in.anodeSet = r.anodeSet;
    in.crystal = r.crystal;
    in.crystalTwoD = r.crystalTwoD;
    in.crystalSet = r.crystalSet;
    in.mode = mode;
    return science::analyseLineSetup(in);
}

// Collects all the rows first and cuts them to `room` at the end, so their order is their
// priority: crystal and anode come first, then the warnings, and the scatter and weighting rows
// are the first to go.
void addSetupRows(const toolkit::Texts* texts, const science::LineSetup& s, bool oneOrder,
                  std::size_t room, Results& results) {
    std::vector<std::string> rows;
    const auto say = [texts](const char* utf8) { return toolkit::translate(texts, utf8); };
    // With a fitted 2d, s.crystal is just the nearest known crystal. It is therefore called
    // unnamed here, and nearestRow tells how far off the nearest one is.
    rows.push_back(say(" Cristal: ") +
                   (s.crystal.crystal != nullptr && s.twoDFrom != SetupSource::Fitted
                        ? s.crystal.crystal->label
                        : say("sin nombre")) +
                   " " + sourceWords(texts, s.twoDFrom, s.columnOrder));
    if (s.twoDFrom == SetupSource::Fitted) rows.push_back(nearestRow(texts, s.crystal));
    rows.push_back(say(" Anodo: ") + s.anode + " " + sourceWords(texts, s.anodeFrom, 1));
    if (!s.linesAnode.empty())
        rows.push_back(say(" Aviso: las líneas son del ánodo ") + s.linesAnode);
    if (std::isfinite(s.storedTwoD))
        rows.push_back(say(" Aviso: el fichero guarda 2d = ") + formatted("%.2f pm", s.storedTwoD));
    if (std::isfinite(s.columnsTwoD))
        rows.push_back(say(" Aviso: la columna de lambdas da 2d = ") +
                       formatted("%.2f pm", s.columnsTwoD));
    // The lines may disagree with the crystal without yielding a 2d of their own; then the
    // disagreement alone is reported.
    if (s.misfit) {
        if (std::isfinite(s.linesTwoD)) {
            rows.push_back(say(" Aviso: las líneas dan 2d = ") +
                           valueWithSigma(s.linesTwoD, s.sigmaLinesTwoD) + " pm");
            rows.push_back(nearestRow(texts, s.linesCrystal));
        } else {
            rows.push_back(say(" Aviso: las líneas no casan con el cristal"));
        }
    }
    for (const science::OffTableLine& l : s.offTables) {
        std::string name = boxLineName(texts, l.line);
        // An order of 0 or less is left out of the name.
        if (l.order > 0) name += " (n = " + std::to_string(l.order) + ")";
        rows.push_back(say(" Aviso: ") + name + " " + sigmasOff(l) + " σ" + say(" de las tablas"));
    }
    // With one order the offset stays at 0, so a true offset shows up as shifted wavelengths.
    // These rows give the shifts and the offset that the tabulated lines would imply.
    if (oneOrder && s.implied.ok) {
        rows.push_back(say(" Un solo orden: desplazamiento fijo en 0"));
        std::string gaps;
        // Joins the differences with commas: a line measured at 71.20 and tabulated at 71.07 adds
        // "+0.13" after its name.
        for (const science::FittedLine& f : s.lines.fitted)
            gaps += (gaps.empty() ? "" : ", ") + boxLineName(texts, f.line) + " " +
                    formatted("%+.2f", f.lambda - f.tabulated);
        if (!gaps.empty()) rows.push_back(say(" Medido - tablas: ") + gaps + " pm");
        rows.push_back(say(" Desplazamiento de las tablas: ") +
                       valueWithSigma(s.implied.offset, s.implied.sigmaOffset) + " º");
    }
    const std::string scatter = scatterRow(texts, s.lines.errorScale);
    if (!scatter.empty()) rows.push_back(scatter);
    rows.push_back(weightingRow(texts, s.lines.timed));
    // With eight rows and room for six, the last two are dropped without a sign in the box.
    for (std::size_t k = 0; k < rows.size() && k < room; ++k) results.row(rows[k]);
}

// Unlike the box rows, the note is not translated or cut to a length, so a warning that found no
// room in the box still reaches the journal.
std::string setupNote(const science::LineSetup& s) {
    std::string note =
        "anode " + s.anode + " " + science::setupSourceText(s.anodeFrom) + "; crystal " +
        (s.crystal.crystal != nullptr && s.twoDFrom != SetupSource::Fitted
             ? s.crystal.crystal->label
             : std::string("unnamed")) +
        ", 2d " + core::roundTripText(s.twoD) + " pm " + science::setupSourceText(s.twoDFrom);
    if (s.twoDFrom == SetupSource::Columns && s.columnOrder > 1)
        note += " of order " + std::to_string(s.columnOrder);
    if (s.twoDFrom == SetupSource::Fitted) note += ", " + nearestNote(s.crystal);
    if (!s.linesAnode.empty()) note += "; warning: the lines are of the anode " + s.linesAnode;
    if (std::isfinite(s.storedTwoD))
        note += "; warning: the file stores 2d " + core::roundTripText(s.storedTwoD) + " pm";
    if (std::isfinite(s.columnsTwoD))
        note += "; warning: the wavelength column gives 2d " + core::roundTripText(s.columnsTwoD) +
                " pm";
    if (s.misfit) {
        note += "; warning: the lines do not fit the crystal";
        if (std::isfinite(s.linesTwoD))
            note += ", they give 2d " + core::roundTripText(s.linesTwoD) + " +- " +
                    core::roundTripText(s.sigmaLinesTwoD) + " pm, " + nearestNote(s.linesCrystal);
    }
    for (const science::OffTableLine& l : s.offTables)
        note += std::string("; warning: ") + science::lineNameText(l.line) +
                (l.order > 0 ? " of order " + std::to_string(l.order) : std::string()) + " " +
                sigmasOff(l) + " sigma from the table";
    // Decided by the fit itself, where addSetupRows goes by the caller's `oneOrder`.
    if (!s.lines.offsetFitted && s.implied.ok)
        note += "; one order: the offset held at 0, the tabulated lines give " +
                core::roundTripText(s.implied.offset) + " +- " +
                core::roundTripText(s.implied.sigmaOffset) + " deg";
    const std::string scatter = scatterNote(s.lines.errorScale);
    if (!scatter.empty()) note += "; " + scatter;
    return note + "; " + weightingNote(s.lines.timed);
}

}  // namespace analysis
