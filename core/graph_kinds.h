// The graph kinds, one row each: what the graph shows (title, axis labels,
// series and reference), how its limits are fitted, what Grabar and
// Exportar CSV write, where Conmutar gráfica goes next, which kinds are
// worked out from it and which parameter changes make it invalid. The
// graph window, the results writer, the Calcular and Parámetros commands
// read the rows; a new kind is one row plus the data it shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/state.h"

namespace core {

// The plot code of the points of a series: filled circles (a line through
// them follows).
constexpr int kFilledCircles = 10;

// One series of a graph: points 1..n of (x, y) in a colour, with the
// uncertainty dy of y when it has one.
struct SeriesView {
    PointsRef x, y, dy;
    int n = 0;
    int colour = 0;
    int marker = kFilledCircles;
};

// What a graph shows now. It is filled in place: the reference may point
// into `referenceX`.
struct GraphView {
    std::string title, xLabel, yLabel;  // CP437
    // The file names that end the title, " - " between them (CP437).
    std::vector<std::string> titleNames;
    std::array<SeriesView, 2> series{};
    int seriesCount = 0;
    // The spectrum a computed graph came from, drawn as a line on its own
    // vertical scale.
    SeriesView reference;
    bool hasReference = false;
    // Values of the tables to compare the series with, drawn as a line under
    // them on the same scale; the limits are fitted to the series alone.
    SeriesView tabulated;
    bool hasTabulated = false;
    PointArray referenceX{};  // abscissae worked out for the reference
    // The key of the series: the name of each (CP437) in its colour; the
    // graph window draws it where it covers nothing (none: no key).
    std::array<std::string, 2> keyNames{};

    GraphView() = default;
    GraphView(const GraphView&) = delete;
    GraphView& operator=(const GraphView&) = delete;
    void add(const SeriesView& s) { series[static_cast<std::size_t>(seriesCount++)] = s; }
};

// Whose file names follow the title text.
enum class TitleNames {
    LoadedSpectra,  // the unattenuated and the attenuated one, those loaded
    Attenuated,     // the attenuated spectrum's
    CurveSpectrum,  // the spectrum the derivative came from
    DuaneHuntFile,  // the measurement file of the Duane-Hunt limits
    None,           // no file: the title alone
};

// The data range of a graph, before the margins.
struct DataRange {
    float xMin = 1e38f, xMax = -1e38f, yMin = 1e38f, yMax = -1e38f;
};

// Where the y range of a graph starts.
enum class YBase {
    Zero,  // at 0, the data only setting the top
    Data,  // at the lowest value less a fifteenth of the range
};

// What Grabar writes: one line for each point 1..n at which the columns
// named in `required` (bit k for column k) have a value.
struct SavedColumns {
    std::array<PointsRef, 3> column{};
    int columns = 0;
    int n = 0;
    unsigned required = 0;
};

// The names of the columns of Exportar CSV (UTF-8, the same in every
// language): for each series its abscissa, its values and, when a point has
// one, their sigmas ("sigma " and the values' name). A series the view
// names (its key) has its name after the abscissa's and the values' names.
struct CsvColumns {
    const char* x = nullptr;  // nullptr: the abscissa in force, "lambda (pm)" or "angle (deg)"
    const char* y = nullptr;  // nullptr: the y axis label as drawn
    // The unit of the values and their sigmas, in brackets after their
    // names, over an abscissa in pm and in degrees (nullptr: the first;
    // both nullptr: none).
    const char* unit = nullptr;
    const char* unitOverAngle = nullptr;
};

// The reference parameters of Parámetros (core::ReferenceParams).
enum class Reference : std::uint8_t { None, Absorber, Density, Crystal, Anode };

// A parameter of the Parámetros menu: one of the numbers of AnalysisParams,
// or a reference parameter.
struct Parameter {
    float AnalysisParams::*number = nullptr;
    Reference reference = Reference::None;

    constexpr Parameter() = default;
    constexpr Parameter(float AnalysisParams::*n) : number(n) {}  // NOLINT: implicit
    constexpr Parameter(Reference r) : reference(r) {}            // NOLINT: implicit
    friend constexpr bool operator==(const Parameter&, const Parameter&) = default;
};
// A set of parameters; the slots left over hold Parameter{}, which is none.
using Parameters = std::array<Parameter, 8>;

// Whether the set holds the parameter.
bool contains(const Parameters& set, Parameter p);

// The values of every parameter at one moment, to tell which changed since.
struct ParameterValues {
    AnalysisParams params;
    ReferenceParams reference;
};
ParameterValues parameterValues(const ProgramState& st);
// Whether the parameter's value is not what it was (a value and none
// differ; two with no value are the same).
bool changed(const ParameterValues& before, const ProgramState& st, Parameter p);

struct GraphKind {
    std::int16_t id;    // the graphState that selects it
    const char* title;  // UTF-8; the file names follow
    TitleNames titleNames;
    const char* xLabel;  // UTF-8; nullptr: the abscissa in force
    const char* yLabel;  // UTF-8
    // The series and the reference, into the view.
    void (*show)(const ProgramState& st, GraphView& view);
    // The reference's zero on the row of the curve's zero (else at the
    // bottom of the plot).
    bool referenceSharesZero;
    // The data range; nullptr: fitSeries.
    DataRange (*fit)(const ProgramState& st, const GraphView& view);
    YBase yBase;
    // nullptr: there is nothing to write (the data are not transformed), and
    // Grabar is refused.
    SavedColumns (*saved)(const ProgramState& st);
    CsvColumns csv;
    // Conmutar gráfica: the first of these kinds that has been computed,
    // else the spectra (0: no kind).
    std::array<std::int16_t, 2> next;
    // The flag of the command that computed it; nullptr: always there.
    std::int16_t ProgramState::*done;
    // The kinds worked out from it (0: none): when it is computed again they
    // are computed no longer, and the kinds worked out from them in turn.
    std::array<std::int16_t, 2> dependents;
    // A change of any of these parameters makes it invalid: its flag is
    // cleared and, when it is on screen, `shownInstead` takes its place.
    Parameters invalidatedBy;
    std::int16_t shownInstead;
    // What it shows besides its points takes these parameters: after a
    // change it stays valid and, when it is on screen, is drawn again on the
    // same limits once the Parámetros menu closes.
    Parameters redrawnBy;
};

// A set of rows; the program's own is graphKinds().
struct GraphKindTable {
    std::span<const GraphKind> rows;
};
const GraphKindTable& graphKinds();

// The row of graph kind `id` in the table the state uses; nullptr when
// there is none (GRAPH_NONE).
const GraphKind* findKind(const ProgramState& st, std::int16_t id);
// The rows in use.
std::span<const GraphKind> kindsInUse(const ProgramState& st);

// Every kind in use marked as not computed (its done flag cleared).
void clearDoneFlags(ProgramState& st);

// The command of kind `id` has computed it: its done flag is set, and the
// kinds worked out from it, and from those in turn, are marked as not
// computed.
void markComputed(ProgramState& st, std::int16_t id);
// The command of kind `id` computed nothing: its done flag and those of the
// kinds worked out from it are cleared.
void markNotComputed(ProgramState& st, std::int16_t id);

// A change of the parameter makes invalid every graph kind it enters: its
// flag is cleared, and one on screen gives way to the kind shown instead
// (until one is found that is still valid).
void invalidateGraphs(ProgramState& st, Parameter changed);
// invalidateGraphs for every parameter changed since `before`.
void invalidateChanged(ProgramState& st, const ParameterValues& before);
// The kind on screen shows a parameter that changed since `before`
// (its `redrawnBy`).
bool redrawDue(const ProgramState& st, const ParameterValues& before);

// The view of a kind: title, labels, series and reference.
void describe(const ProgramState& st, const GraphKind& kind, GraphView& view);

// The range of the series of the view: x from the first to the last point
// that has an abscissa (the abscissae of a graph rise with the point
// number), y over the points that have both values.
DataRange fitSeries(const ProgramState& st, const GraphView& view);

// The abscissae of a spectrum in the mode in force.
const PointArray& abscissae(const ProgramState& st, const Spectrum& s);

}  // namespace core
