#include "files/graph_figure.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/graph_kinds.h"
#include "files/svg_figure.h"
#include "vga/cp437.h"

namespace files {

namespace {

// What the report calls each kind and its axes (Spanish; the abscissa of
// the spectra and the derivative is the one in force).
struct FigureText {
    std::int16_t kind;
    const char* title;
    const char* xLabel;  // nullptr: the abscissa in force
    const char* yLabel;
    const char* yLabelOverAngle;  // nullptr: yLabel
    // The view's tabulated line is the fit (Duane-Hunt, Moseley).
    bool tabulatedIsFit;
};

constexpr FigureText kFigureTexts[] = {
    {core::GRAPH_SPECTRA, "Espectros", nullptr, "R (1/s)", nullptr, false},
    {core::GRAPH_TRANSMISSION, "Curva de transmisión", "λ (pm)", "T = r'/R'", nullptr, false},
    {core::GRAPH_ATTEN_COEF, "Coeficiente de atenuación lineal", "λ (pm)", "µ (1/cm)", nullptr,
     false},
    {core::GRAPH_LAMBDA_LAW, "Ley lambda cubo", "ln(λ/pm)", "ln(µ·cm)", nullptr, false},
    {core::GRAPH_DERIVATIVE, "Derivada", nullptr, "dR/dλ (1/(s·pm))", "dR/dθ (1/(s·°))", false},
    {core::GRAPH_DUANE_HUNT, "Duane-Hunt", "1/U (1/kV)", "λmin (pm)", nullptr, true},
    {core::GRAPH_MOSELEY, "Moseley", "Z", "√E (√eV)", nullptr, true},
};

std::vector<core::ReportPoint> pointsOf(const core::SeriesView& s) {
    std::vector<core::ReportPoint> out;
    if (s.x == nullptr || s.y == nullptr) return out;
    for (int i = 1; i <= s.n && i <= core::pointCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const float x = (*s.x)[k], y = (*s.y)[k];
        if (!core::hasValue(x) || !core::hasValue(y)) continue;
        const float dy = s.dy != nullptr ? (*s.dy)[k] : core::noValue;
        out.push_back({x, y, core::hasValue(dy) ? static_cast<double>(dy) : std::nan("")});
    }
    return out;
}

}  // namespace

core::ReportFigure graphFigure(const core::ProgramState& st, std::int16_t id) {
    core::ReportFigure f;
    const core::GraphKind* kind = core::findKind(st, id);
    if (kind == nullptr) return f;
    core::GraphView view;
    core::describe(st, *kind, view);
    const FigureText* text = nullptr;
    for (const FigureText& t : kFigureTexts)
        if (t.kind == id) text = &t;
    const bool angle = st.abscissaMode == core::ABSCISSA_ANGLE;
    const char* inForce = angle ? "ángulo (°)" : "λ (pm)";
    if (text != nullptr) {
        f.title = text->title;
        f.xLabel = text->xLabel != nullptr ? text->xLabel : inForce;
        f.yLabel = angle && text->yLabelOverAngle != nullptr ? text->yLabelOverAngle : text->yLabel;
    } else {
        // A kind the report does not know: its own texts.
        f.title = kind->title;
        f.xLabel = kind->xLabel != nullptr ? kind->xLabel : inForce;
        f.yLabel = kind->yLabel;
    }
    for (const std::string& name : view.titleNames)
        f.names += (f.names.empty() ? "" : " - ") + vga::toUtf8(name);
    const bool spectra = id == core::GRAPH_SPECTRA;
    for (int k = 0; k < view.seriesCount; ++k) {
        const core::SeriesView& s = view.series[static_cast<std::size_t>(k)];
        core::ReportSeries r;
        r.name = vga::toUtf8(view.keyNames[static_cast<std::size_t>(k)]);
        // The spectra are drawn as lines with small marks; a second series
        // of a computed graph (Moseley's tables) as the tables.
        r.style = spectra  ? core::SeriesStyle::Other
                  : k == 0 ? core::SeriesStyle::Data
                           : core::SeriesStyle::Tabulated;
        r.points = pointsOf(s);
        f.series.push_back(std::move(r));
    }
    if (view.hasTabulated) {
        core::ReportSeries r;
        r.style = text != nullptr && text->tabulatedIsFit ? core::SeriesStyle::Fit
                                                          : core::SeriesStyle::Tabulated;
        r.points = pointsOf(view.tabulated);
        for (core::ReportPoint& p : r.points) p.sigma = std::nan("");
        f.series.push_back(std::move(r));
    }
    // The spectra with the unattenuated one first, as it is read first
    // (a measurement file's first series).
    if (spectra && f.series.size() == 2 && st.unattenuated.loaded == 1 && st.attenuated.loaded == 1)
        std::swap(f.series[0], f.series[1]);
    if (view.hasReference) {
        core::ReportSeries r;
        r.style = core::SeriesStyle::Reference;
        // A spectrum on a scale of its own, which the axis does not give.
        r.name = id == core::GRAPH_TRANSMISSION ? "espectro atenuado (escala propia)"
                                                : "espectro (escala propia)";
        r.points = pointsOf(view.reference);
        f.series.push_back(std::move(r));
    }
    return f;
}

core::ReportFigure graphFigure(const core::ProgramState& st) {
    return graphFigure(st, st.graphState);
}

std::string graphSvg(const core::ProgramState& st) {
    core::ReportFigure f = graphFigure(st);
    // A fit drawn as a line: its residuals under it.
    const auto data = std::find_if(
        f.series.begin(), f.series.end(),
        [](const core::ReportSeries& s) { return s.style == core::SeriesStyle::Data; });
    const auto fit =
        std::find_if(f.series.begin(), f.series.end(),
                     [](const core::ReportSeries& s) { return s.style == core::SeriesStyle::Fit; });
    if (data != f.series.end() && fit != f.series.end())
        f.residuals = core::residualsAgainst(data->points, fit->points, std::nan(""), std::nan(""));
    return svgFigure(f, st.texts.empty() ? nullptr : &st.texts, true);
}

bool namesSvg(const std::string& typed) {
    if (typed.size() < 4) return false;
    std::string end = typed.substr(typed.size() - 4);
    for (char& c : end) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return end == ".SVG";
}

}  // namespace files
