// The rows of the graph kinds and what they show.
#include "core/graph_kinds.h"

#include <algorithm>

#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace core {

namespace {

// The first colour also draws the lone computed curves, and showMoseley takes the second for the
// tabulated edges, so a change of either reaches further than the two spectra.
constexpr int kAttenuatedColour = 4, kUnattenuatedColour = 0, kReferenceColour = 2,
              kTabulatedColour = 3;

// Limits a stored point count to what a PointArray can hold, so loops over 1..n stay inside it; a
// negative count becomes 0, which makes those loops do nothing.
int count(std::int16_t n) {
    return std::clamp<int>(n, 0, pointCapacity);
}

// Reads a point with the index held to 0..pointCapacity. Points are numbered from 1, so slot 0 is
// reached only by an index of 0 or less, as when fitSpectra asks for the last point of a spectrum
// with count 0.
float at(const PointArray& a, int i) {
    return a[static_cast<std::size_t>(std::clamp(i, 0, pointCapacity))];
}

// The series is given the addresses of the curve's arrays, so the curve has to outlive the view
// that holds it.
SeriesView curveSeries(const Curve& c, int colour) {
    return {&c.x, &c.y, &c.dy, count(c.count), colour};
}

// --- what each kind shows ------------------------------------------------------

void showSpectra(const ProgramState& st, GraphView& v) {
    const Spectrum &att = st.attenuated, &unatt = st.unattenuated;
    if (att.loaded == 1) {
        // The name has to be stored before add(), which raises seriesCount: both then land in the
        // same slot. With both spectra loaded the attenuated one has slot 0 and the other slot 1;
        // an unattenuated spectrum alone gets slot 0.
        v.keyNames[static_cast<std::size_t>(v.seriesCount)] = att.fileName;
        v.add({&abscissae(st, att), &att.rate, nullptr, count(att.count), kAttenuatedColour});
    }
    if (unatt.loaded == 1) {
        v.keyNames[static_cast<std::size_t>(v.seriesCount)] = unatt.fileName;
        v.add(
            {&abscissae(st, unatt), &unatt.rate, nullptr, count(unatt.count), kUnattenuatedColour});
    }
}

void showTransmission(const ProgramState& st, GraphView& v) {
    v.add(curveSeries(st.curves.transmission, kAttenuatedColour));
    // The attenuated spectrum, shifted like the transmission curve.
    const Spectrum& att = st.attenuated;
    const int n = count(att.count);
    // The shifts are subtracted from lambda whatever the abscissa mode, as this graph has
    // wavelengths for its axis. A point at 71.0 with a zero error of 0.5 and a relative shift of
    // 0.25 is drawn at 70.25.
    for (int i = 1; i <= n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        v.referenceX[k] = att.lambda[k] - st.params.zeroError - st.params.relativeShift;
    }
    // The abscissae lie in the view itself and the rates in the program state, so both must stay
    // in place while the reference is in use.
    v.reference = {&v.referenceX, &att.rate, nullptr, n, kReferenceColour};
    v.hasReference = true;
}

void showAttenCoef(const ProgramState& st, GraphView& v) {
    v.add(curveSeries(st.curves.attenCoef, kAttenuatedColour));
    // The absorber's tabulated mu at the same wavelengths, when one is set.
    const Curve& table = st.curves.attenCoefTable;
    if (table.count > 0) {
        v.tabulated = {&table.x, &table.y, nullptr, count(table.count), kTabulatedColour};
        v.hasTabulated = true;
    }
}

void showLambdaLaw(const ProgramState& st, GraphView& v) {
    v.add(curveSeries(st.curves.lambdaLaw, kAttenuatedColour));
}

void showDerivative(const ProgramState& st, GraphView& v) {
    // The derivative's values pair by point number with the spectrum they came from, so the x
    // values are taken from that spectrum. A switch between wavelength and angle therefore picks
    // another array here; the stored derivative values are not touched.
    const Curve& d = st.curves.derivative;
    const Spectrum& from = st.curves.derivativeOf;
    // The derivative's own count also limits the reference, so the two are drawn over the same
    // points.
    const int n = count(d.count);
    const int colour = d.from == FROM_ATTENUATED ? kAttenuatedColour : kUnattenuatedColour;
    v.add({&abscissae(st, from), &d.y, &d.dy, n, colour});
    v.reference = {&abscissae(st, from), &from.rate, nullptr, n, kReferenceColour};
    v.hasReference = true;
}

// The limits and, as the line under them, the fitted lambda_min = k / U + l0.
void showDuaneHunt(const ProgramState& st, GraphView& v) {
    v.add(curveSeries(st.curves.duaneHunt, kAttenuatedColour));
    const Curve& line = st.curves.duaneHuntLine;
    if (line.count > 0) {
        v.tabulated = {&line.x, &line.y, nullptr, count(line.count), kTabulatedColour};
        v.hasTabulated = true;
    }
}

// Moseley: the measured edges, the tabulated ones in their own colour, and
// the fitted line under them.
void showMoseley(const ProgramState& st, GraphView& v) {
    v.add(curveSeries(st.curves.moseley, kAttenuatedColour));
    // The view has room for two series and add() does not check it. The measured and the tabulated
    // edges use both slots, which is why the fitted line goes into `tabulated`.
    if (st.curves.moseleyTable.count > 0)
        v.add(curveSeries(st.curves.moseleyTable, kUnattenuatedColour));
    const Curve& line = st.curves.moseleyLine;
    if (line.count > 0) {
        v.tabulated = {&line.x, &line.y, nullptr, count(line.count), kTabulatedColour};
        v.hasTabulated = true;
    }
}

// --- how the limits are fitted ---------------------------------------------------

// The x range from the first and last point of each spectrum (the files
// list them in increasing order), the y range from 0 to the largest rate.
DataRange fitSpectra(const ProgramState& st, const GraphView&) {
    // Gives -1e38 when no point has a value, so that such a spectrum never raises the top set by
    // the other one.
    const auto largest = [](const PointArray& y, int n) {
        float m = -1e38f;
        for (int i = 1; i <= n; ++i)
            if (hasValue(at(y, i)) && at(y, i) > m) m = at(y, i);
        return m;
    };
    DataRange r;
    const Spectrum &att = st.attenuated, &unatt = st.unattenuated;
    float a1 = 0, a2 = 0, attTop = -1e38f;
    if (att.loaded == 1) {
        const int n = count(att.count);
        a1 = at(abscissae(st, att), 1);
        a2 = at(abscissae(st, att), n);
        attTop = largest(att.rate, n);
    }
    // The unattenuated spectrum sets the range outright, and the attenuated one then widens it;
    // the order matters, because these assignments would discard limits set earlier.
    if (unatt.loaded == 1) {
        const int n = count(unatt.count);
        r.xMin = at(abscissae(st, unatt), 1);
        r.xMax = at(abscissae(st, unatt), n);
        r.yMin = 0;
        r.yMax = largest(unatt.rate, n);
    }
    // DataRange starts inverted (minimum 1e38, maximum -1e38), so with this spectrum alone its
    // limits replace the start values. With both, x from 30 to 90 and a top of 500 widened by x
    // from 40 to 100 and a top of 200 gives x 30 to 100 and y 0 to 500. With neither loaded the
    // range comes back inverted.
    if (att.loaded == 1) {
        if (a2 > r.xMax) r.xMax = a2;
        if (a1 < r.xMin) r.xMin = a1;
        if (attTop > r.yMax) r.yMax = attTop;
        if (0 < r.yMin) r.yMin = 0;
    }
    return r;
}

// --- what Grabar writes -----------------------------------------------------------

SavedColumns curveColumns(const Curve& c) {
    // The mask asks for bits 0 and 1, so a line is written only for points where both x and y have
    // a value.
    return {{&c.x, &c.y, nullptr}, 2, c.count, 0b11};
}
SavedColumns savedTransmission(const ProgramState& st) {
    return curveColumns(st.curves.transmission);
}
SavedColumns savedAttenCoef(const ProgramState& st) {
    return curveColumns(st.curves.attenCoef);
}
SavedColumns savedLambdaLaw(const ProgramState& st) {
    return curveColumns(st.curves.lambdaLaw);
}
SavedColumns savedDuaneHunt(const ProgramState& st) {
    const Curve& c = st.curves.duaneHunt;
    // Three columns but still only x and y required: a point without an uncertainty is written all
    // the same.
    return {{&c.x, &c.y, &c.dy}, 3, c.count, 0b11};
}
SavedColumns savedMoseley(const ProgramState& st) {
    const Curve& c = st.curves.moseley;
    return {{&c.x, &c.y, &c.dy}, 3, c.count, 0b11};
}
// Wavelength, angle and derivative; a point is left out only when its
// derivative has no value.
SavedColumns savedDerivative(const ProgramState& st) {
    const Spectrum& from = st.curves.derivativeOf;
    const Curve& d = st.curves.derivative;
    // Wavelength and angle are both written, whichever of them is the abscissa in force.
    return {{&from.lambda, &from.angle, &d.y}, 3, d.count, 0b100};
}

// --- the rows ---------------------------------------------------------------------

using P = AnalysisParams;
constexpr Parameters kTransmissionInputs{&P::backgroundAtt, &P::backgroundUnatt, &P::zeroError,
                                         &P::relativeShift, &P::constantF};
// The transmission inputs plus the thickness. A new thickness thus leaves the transmission curve
// valid and makes only the coefficient and the lambda law stale.
constexpr Parameters kCoefficientInputs{&P::backgroundAtt, &P::backgroundUnatt,
                                        &P::zeroError,     &P::relativeShift,
                                        &P::constantF,     &P::absorberThickness};
// The absorber's tabulated mu, drawn under the measured one.
constexpr Parameters kTabulatedInputs{Reference::Absorber, Reference::Density};

// Rows are found by id, so their order carries no meaning. Following `shownInstead` must end at
// GRAPH_NONE or at a kind the parameter does not affect, or invalidateGraphs would not stop. The
// derivative can be reached through `next` from several kinds but is a dependent of none, since it
// is worked out from a spectrum.
const GraphKind kRows[] = {
    {.id = GRAPH_SPECTRA,
     .title = "",
     .titleNames = TitleNames::LoadedSpectra,
     .xLabel = nullptr,
     .yLabel = "R(1/s)",
     .show = showSpectra,
     .referenceSharesZero = false,
     .fit = fitSpectra,
     .yBase = YBase::Zero,
     .saved = nullptr,
     .csv = {.x = nullptr, .y = "rate", .unit = "1/s"},
     .next = {GRAPH_TRANSMISSION, GRAPH_DERIVATIVE},
     .done = nullptr,
     .dependents = {},
     .invalidatedBy = {},
     .shownInstead = GRAPH_NONE,
     .redrawnBy = {}},
    {.id = GRAPH_TRANSMISSION,
     .title = "Curva de transmisión - ",
     .titleNames = TitleNames::Attenuated,
     .xLabel = "lambda(pm)",
     .yLabel = "T=r'/R'",
     .show = showTransmission,
     .referenceSharesZero = false,
     .fit = nullptr,
     .yBase = YBase::Zero,
     .saved = savedTransmission,
     .csv = {.x = "lambda (pm)", .y = "T"},
     .next = {GRAPH_ATTEN_COEF, GRAPH_DERIVATIVE},
     .done = &ProgramState::transmissionDone,
     .dependents = {GRAPH_ATTEN_COEF},
     .invalidatedBy = kTransmissionInputs,
     .shownInstead = GRAPH_SPECTRA,
     .redrawnBy = {}},
    {.id = GRAPH_ATTEN_COEF,
     .title = "Coeficiente de atenuación lineal - ",
     .titleNames = TitleNames::Attenuated,
     .xLabel = "lambda(pm)",
     .yLabel = "-ln(T)/d",
     .show = showAttenCoef,
     .referenceSharesZero = false,
     .fit = nullptr,
     .yBase = YBase::Data,
     .saved = savedAttenCoef,
     .csv = {.x = "lambda (pm)", .y = "mu", .unit = "1/cm"},
     .next = {GRAPH_LAMBDA_LAW, GRAPH_DERIVATIVE},
     .done = &ProgramState::attenCoefDone,
     .dependents = {GRAPH_LAMBDA_LAW},
     .invalidatedBy = kCoefficientInputs,
     .shownInstead = GRAPH_TRANSMISSION,
     .redrawnBy = kTabulatedInputs},
    {.id = GRAPH_LAMBDA_LAW,
     .title = "Ley lambda cubo - ",
     .titleNames = TitleNames::Attenuated,
     .xLabel = "ln(lambda)",
     .yLabel = "ln(µ)",
     .show = showLambdaLaw,
     .referenceSharesZero = false,
     .fit = nullptr,
     .yBase = YBase::Data,
     .saved = savedLambdaLaw,
     .csv = {.x = "ln(lambda/pm)", .y = "ln(mu*cm)"},
     .next = {GRAPH_DERIVATIVE, GRAPH_NONE},
     .done = &ProgramState::lambdaLawDone,
     .dependents = {},
     .invalidatedBy = kCoefficientInputs,
     .shownInstead = GRAPH_ATTEN_COEF,
     .redrawnBy = {}},
    {.id = GRAPH_DERIVATIVE,
     .title = "Derivada - ",
     .titleNames = TitleNames::CurveSpectrum,
     .xLabel = nullptr,
     .yLabel = "dR/dx",
     .show = showDerivative,
     .referenceSharesZero = true,
     .fit = nullptr,
     .yBase = YBase::Data,
     .saved = savedDerivative,
     .csv = {.x = nullptr, .y = "dR/dx", .unit = "1/(s*pm)", .unitOverAngle = "1/(s*deg)"},
     .next = {GRAPH_NONE, GRAPH_NONE},
     .done = &ProgramState::derivativeDone,
     .dependents = {},
     .invalidatedBy = {},  // not even by F, which its rates are corrected with
     .shownInstead = GRAPH_NONE,
     .redrawnBy = {}},
    {.id = GRAPH_DUANE_HUNT,
     .title = "Duane-Hunt - ",
     .titleNames = TitleNames::DuaneHuntFile,
     .xLabel = "1/U(1/kV)",
     .yLabel = "lmin(pm)",
     .show = showDuaneHunt,
     .referenceSharesZero = false,
     .fit = nullptr,
     .yBase = YBase::Data,
     .saved = savedDuaneHunt,
     .csv = {.x = "1/U(1/kV)", .y = "lmin(pm)"},
     .next = {GRAPH_NONE, GRAPH_NONE},
     .done = &ProgramState::duaneHuntDone,
     .dependents = {},
     .invalidatedBy = {},  // read from its own file, with no parameter
     .shownInstead = GRAPH_NONE,
     .redrawnBy = {}},
    {.id = GRAPH_MOSELEY,
     .title = "Moseley",
     .titleNames = TitleNames::None,
     .xLabel = "Z",
     .yLabel = "√E(√eV)",
     .show = showMoseley,
     .referenceSharesZero = false,
     .fit = nullptr,
     .yBase = YBase::Data,
     .saved = savedMoseley,
     .csv = {.x = "Z", .y = "sqrt(E/eV)"},
     .next = {GRAPH_NONE, GRAPH_NONE},
     .done = &ProgramState::moseleyDone,
     .dependents = {},
     .invalidatedBy = {},  // read from its own files
     .shownInstead = GRAPH_NONE,
     .redrawnBy = {}},
};

// Holds a span over kRows and no copy of the rows, so kRows has to live as long as the program.
const GraphKindTable kProgramKinds{kRows};

}  // namespace

// Gives the program's own table even when the state names another one; code that must follow the
// state uses kindsInUse.
const GraphKindTable& graphKinds() {
    return kProgramKinds;
}

std::span<const GraphKind> kindsInUse(const ProgramState& st) {
    // A table set in the state replaces the program's rows entirely; the two are not merged.
    return (st.graphKinds != nullptr ? *st.graphKinds : kProgramKinds).rows;
}

const GraphKind* findKind(const ProgramState& st, std::int16_t id) {
    // GRAPH_NONE also fills the unused slots of `next` and `dependents`, so it is answered here
    // without a search.
    if (id == GRAPH_NONE) return nullptr;
    for (const GraphKind& k : kindsInUse(st))
        if (k.id == id) return &k;
    return nullptr;
}

void clearDoneFlags(ProgramState& st) {
    // A kind without a flag, such as the spectra, counts as always there and is passed over.
    for (const GraphKind& k : kindsInUse(st))
        if (k.done != nullptr) st.*(k.done) = 0;
}

namespace {

// Clears the done flags of the kinds worked out from `kind`, and of those
// worked out from them; `depth` stops a table whose dependents go round.
void clearDependents(ProgramState& st, const GraphKind& kind, int depth = 0) {
    // A chain without a loop cannot have more steps than there are rows, so the limit cuts nothing
    // short. Two kinds that name each other in a table of two rows are handled at depths 0, 1 and
    // 2, and the call at depth 3 returns.
    if (depth > static_cast<int>(kindsInUse(st).size())) return;
    for (std::int16_t id : kind.dependents) {
        const GraphKind* dependent = findKind(st, id);
        // Skips the unused slots (GRAPH_NONE) and ids that have no row in the table in use.
        if (dependent == nullptr) continue;
        if (dependent->done != nullptr) st.*(dependent->done) = 0;
        clearDependents(st, *dependent, depth + 1);
    }
}

// Writes the kind's own flag and clears everything worked out from it, whether the computation
// succeeded or not, because the older results no longer match. After the attenuation coefficient
// is computed its flag is 1 and that of the lambda law 0, while the transmission keeps its flag.
// An id without a row changes nothing.
void setComputed(ProgramState& st, std::int16_t id, std::int16_t done) {
    const GraphKind* kind = findKind(st, id);
    if (kind == nullptr) return;
    if (kind->done != nullptr) st.*(kind->done) = done;
    clearDependents(st, *kind);
}

// Every parameter, the numbers first.
constexpr Parameter kEveryParameter[] = {
    &P::backgroundUnatt, &P::backgroundAtt,     &P::zeroError,    &P::constantF,
    &P::relativeShift,   &P::absorberThickness, &P::countingTime, Reference::Absorber,
    Reference::Density,  Reference::Crystal,    Reference::Anode,
};

// The comparison is exact, with no tolerance, so any edit that alters the stored float counts as a
// change.
bool sameValue(float a, float b) {
    return a == b || (!hasValue(a) && !hasValue(b));
}

}  // namespace

void markComputed(ProgramState& st, std::int16_t id) {
    setComputed(st, id, 1);
}

void markNotComputed(ProgramState& st, std::int16_t id) {
    setComputed(st, id, 0);
}

bool contains(const Parameters& set, Parameter p) {
    // Unused slots of a set hold Parameter{}, so without the first test "no parameter" would be
    // found in every set that has a slot left over.
    return p != Parameter{} && std::find(set.begin(), set.end(), p) != set.end();
}

ParameterValues parameterValues(const ProgramState& st) {
    // Copies the values, so edits made to the state afterwards do not reach them; it has to be
    // taken before the edits that are to be detected.
    return {st.params, st.reference};
}

bool changed(const ParameterValues& before, const ProgramState& st, Parameter p) {
    // The same member pointer is applied to the old and the new numbers. When it is set, the
    // `reference` field is not looked at.
    if (p.number != nullptr) return !sameValue(before.params.*(p.number), st.params.*(p.number));
    const ReferenceParams &was = before.reference, &now = st.reference;
    switch (p.reference) {
        case Reference::Absorber:
            return was.absorber != now.absorber;
        case Reference::Density:
            return !sameValue(was.density, now.density);
        case Reference::Crystal:
            return was.crystal != now.crystal || was.crystalTwoD != now.crystalTwoD;
        case Reference::Anode:
            return was.anode != now.anode;
        case Reference::None:
            break;
    }
    // Reached for Parameter{}, which therefore never counts as changed.
    return false;
}

void invalidateGraphs(ProgramState& st, Parameter changed) {
    // Inside this function `changed` is the parameter and hides the function of that name.
    const auto stale = [changed](const GraphKind& k) { return contains(k.invalidatedBy, changed); };
    // Walks from the kind on screen to the first one the parameter does not affect. With the
    // lambda law shown, a new thickness leads over the coefficient, also stale, to the
    // transmission; a new zero error goes on to the spectra, which nothing invalidates. A
    // graphState of GRAPH_NONE ends the walk at once.
    for (const GraphKind* shown = findKind(st, st.graphState); shown != nullptr && stale(*shown);
         shown = findKind(st, shown->shownInstead)) {
        st.graphState = shown->shownInstead;
    }
    // Each kind is judged by its own `invalidatedBy` and dependents are not followed here. A row
    // must therefore also list the inputs of the kinds it is worked out from, as
    // kCoefficientInputs repeats those of the transmission.
    for (const GraphKind& k : kindsInUse(st))
        if (k.done != nullptr && stale(k)) st.*(k.done) = 0;
}

void invalidateChanged(ProgramState& st, const ParameterValues& before) {
    // Only the parameters listed in kEveryParameter are compared, so a new one has to be added
    // there or its change passes unnoticed.
    for (const Parameter& p : kEveryParameter)
        if (changed(before, st, p)) invalidateGraphs(st, p);
}

bool redrawDue(const ProgramState& st, const ParameterValues& before) {
    const GraphKind* shown = findKind(st, st.graphState);
    if (shown == nullptr) return false;
    // In the program's own table only the attenuation coefficient names parameters here, so a new
    // absorber or density asks for a redraw of that graph and of no other.
    for (const Parameter& p : shown->redrawnBy)
        if (p != Parameter{} && changed(before, st, p)) return true;
    return false;
}

const PointArray& abscissae(const ProgramState& st, const Spectrum& s) {
    // Any mode other than ABSCISSA_ANGLE gives the wavelengths. The result refers to the
    // spectrum's own array.
    return st.abscissaMode == ABSCISSA_ANGLE ? s.angle : s.lambda;
}

// Title and labels are replaced, but the series are added to those the view already holds, and its
// count and flags are not reset, so each call needs a fresh view.
void describe(const ProgramState& st, const GraphKind& kind, GraphView& view) {
    view.title = toolkit::say(&st.texts, kind.title);
    std::vector<std::string>& names = view.titleNames;
    names.clear();
    switch (kind.titleNames) {
        case TitleNames::LoadedSpectra: {
            const bool att = st.attenuated.loaded == 1, unatt = st.unattenuated.loaded == 1;
            if (att && unatt) {
                names = {st.unattenuated.fileName, st.attenuated.fileName};
            } else {
                // Also reached with neither spectrum loaded; the unattenuated file name is then
                // used as it stands.
                names = {att ? st.attenuated.fileName : st.unattenuated.fileName};
            }
            break;
        }
        case TitleNames::Attenuated:
            names = {st.attenuated.fileName};
            break;
        case TitleNames::DuaneHuntFile: {
            // Two files by name; more, the first and the last.
            const std::vector<std::string>& f = st.curves.duaneHuntFiles;
            // An empty list adds no names, and the other branch has at least three, so front() and
            // back() are distinct entries. Files a, b, c and d give "a - ... - d".
            if (f.size() <= 2)
                names = f;
            else
                names = {f.front(), "...", f.back()};
            break;
        }
        case TitleNames::None:
            break;
        case TitleNames::CurveSpectrum:
            names = {st.curves.derivative.from == FROM_ATTENUATED ? st.attenuated.fileName
                                                                  : st.unattenuated.fileName};
            break;
    }
    // The separator goes only between names, because the title texts that take names already end
    // in " - " or are empty.
    for (std::size_t i = 0; i < names.size(); ++i) view.title += (i > 0 ? " - " : "") + names[i];
    const bool angle = st.abscissaMode == ABSCISSA_ANGLE;
    view.xLabel = toolkit::say(&st.texts, kind.xLabel != nullptr ? kind.xLabel
                                          : angle                ? "ángulo(º)"
                                                                 : "lambda(pm)");
    view.yLabel = toolkit::say(&st.texts, kind.yLabel);
    // Comes last and fills in the series, the key names, the reference and the tabulated line;
    // fitSeries can be used on the view only after this.
    kind.show(st, view);
}

// The state is not used; the parameter keeps the signature equal to that of GraphKind::fit, for
// which this function stands in when the row has nullptr.
DataRange fitSeries(const ProgramState&, const GraphView& view) {
    DataRange r;
    for (int k = 0; k < view.seriesCount; ++k) {
        const SeriesView& s = view.series[static_cast<std::size_t>(k)];
        // The first and the last abscissa with a value; both 0 when none has.
        int i = 1, j = s.n;
        while (i <= s.n && !hasValue(at(*s.x, i))) ++i;
        while (j >= i && !hasValue(at(*s.x, j))) --j;
        // With five points of which the first and the fifth lack an abscissa, i stops at 2 and j
        // at 4. When none has one, i ends at n + 1 and j stays at n, so i <= j fails and both
        // limits are 0.
        const float first = i <= j ? at(*s.x, i) : 0, last = i <= j ? at(*s.x, j) : 0;
        r.xMin = k == 0 ? first : std::min(r.xMin, first);
        r.xMax = k == 0 ? last : std::max(r.xMax, last);
        for (int p = 1; p <= s.n; ++p) {
            const float y = at(*s.y, p);
            // A point needs both values to count: of (1, 5), (2, none) and (none, 9) only the
            // first does, and y runs from 5 to 5. If no point qualifies, yMin stays at 1e38 and
            // yMax at -1e38, and the caller gets an inverted y range.
            if (!hasValue(at(*s.x, p)) || !hasValue(y)) continue;
            r.yMin = std::min(r.yMin, y);
            r.yMax = std::max(r.yMax, y);
        }
    }
    return r;
}

}  // namespace core
