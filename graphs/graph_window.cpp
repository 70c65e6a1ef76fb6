// The one graph window: a framed panel in the middle of the screen showing
// the graph that graphState selects, the automatic fit of its limits, and
// the order in which Conmutar gráfica visits the graphs.
#include "graphs/graph_window.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/numtext.h"
#include "graphs/axes.h"
#include "graphs/plot.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace graphs {

namespace {

using core::PointArray;
using core::ProgramState;

constexpr int kCurveMarker = 10;  // filled circles on the points
constexpr int kCurveLine = 0;     // then a line through them
constexpr int kReferenceColour = 2;

int count(std::int16_t n) {
    return std::clamp<int>(n, 0, core::pointCapacity);
}

float at(const PointArray& a, int i) {
    return a[static_cast<std::size_t>(std::clamp(i, 0, core::pointCapacity))];
}

// One series of a graph: points 1..n of (x, y) in a colour.
struct Series {
    const PointArray* x = nullptr;
    const PointArray* y = nullptr;
    int n = 0;
    int colour = 0;
};

// What a graph shows. The reference is the spectrum a computed graph came
// from, drawn under its own vertical scale.
struct Graph {
    std::string title, xLabel, yLabel;  // CP437
    Series series[2];
    int seriesCount = 0;
    Series reference;
    bool hasReference = false;
};

const PointArray& attX(const ProgramState& st) {
    return st.abscissaMode == core::ABSCISSA_ANGLE ? st.store.attAngle : st.store.attLambda;
}
const PointArray& unattX(const ProgramState& st) {
    return st.abscissaMode == core::ABSCISSA_ANGLE ? st.store.unattAngle : st.store.unattLambda;
}
const PointArray& derivX(const ProgramState& st) {
    return st.abscissaMode == core::ABSCISSA_ANGLE ? st.store.derivAngle : st.store.derivLambda;
}
std::string abscissaLabel(const ProgramState& st) {
    return vga::cp(st.abscissaMode == core::ABSCISSA_ANGLE ? "ángulo(º)" : "lambda(pm)");
}

// The graph kinds. Graph 2 writes the shifted abscissas of its reference
// into segX.
Graph describe(ProgramState& st) {
    core::SpectraStore& d = st.store;
    Graph g;
    switch (st.graphState) {
        case core::GRAPH_SPECTRA: {
            const bool att = st.attLoaded == 1, unatt = st.unattLoaded == 1;
            if (att && unatt) {
                g.title = st.unattFileName + " - " + st.attFileName;
            } else {
                g.title = att ? st.attFileName : st.unattFileName;
            }
            g.xLabel = abscissaLabel(st);
            g.yLabel = "R(1/s)";
            if (att) g.series[g.seriesCount++] = {&attX(st), &d.attRate, count(st.attCount), 4};
            if (unatt) {
                g.series[g.seriesCount++] = {&unattX(st), &d.unattRate, count(st.unattCount), 0};
            }
            break;
        }
        case core::GRAPH_TRANSMISSION: {
            g.title = vga::cp("Curva de transmisión - ") + st.attFileName;
            g.xLabel = "lambda(pm)";
            g.yLabel = "T=r'/R'";
            g.series[g.seriesCount++] = {&d.curveLambda, &d.transmission, count(st.curveCount), 4};
            // The attenuated spectrum, shifted like the transmission curve.
            const int n = count(st.attCount);
            for (int i = 1; i <= n; ++i) {
                d.segX[static_cast<std::size_t>(i)] = d.attLambda[static_cast<std::size_t>(i)] -
                                                      st.params.zeroError - st.params.relativeShift;
            }
            g.reference = {&d.segX, &d.attRate, n, kReferenceColour};
            g.hasReference = true;
            break;
        }
        case core::GRAPH_ATTEN_COEF:
            g.title = vga::cp("Coeficiente de atenuación lineal - ") + st.attFileName;
            g.xLabel = "lambda(pm)";
            g.yLabel = "-ln(T)/d";
            g.series[g.seriesCount++] = {&d.curveLambda, &d.attenCoef, count(st.curveCount), 4};
            break;
        case core::GRAPH_LAMBDA_LAW:
            g.title = "Ley lambda cubo - " + st.attFileName;
            g.xLabel = "ln(lambda)";
            g.yLabel = vga::cp("ln(µ)");
            g.series[g.seriesCount++] = {&d.curveLnLambda, &d.lnAttenCoef, count(st.curveCount), 4};
            break;
        case core::GRAPH_DERIVATIVE: {
            const bool ofAtt = st.derivativeSource == 2;
            g.title = "Derivada - " + (ofAtt ? st.attFileName : st.unattFileName);
            g.xLabel = abscissaLabel(st);
            g.yLabel = "dR/dx";
            g.series[g.seriesCount++] = {&derivX(st), &d.derivValue, count(st.derivCount),
                                         ofAtt ? 4 : 0};
            g.reference = {&derivX(st), &d.derivRate, count(st.derivCount), kReferenceColour};
            g.hasReference = true;
            break;
        }
        default:
            break;
    }
    return g;
}

// Top of the reference scale: its largest ordinate among the points inside
// the x range, plus a fifteenth. False when no point lies inside.
bool referenceTop(const Series& r, float xMin, float xMax, float& top) {
    top = -1e38f;
    bool any = false;
    for (int i = 1; i <= r.n; ++i) {
        const float x = at(*r.x, i), y = at(*r.y, i);
        if (xMin <= x && x <= xMax && core::hasValue(y)) {
            any = true;
            if (y > top) top = y;
        }
    }
    top = top + top / 15;
    return any;
}

// The largest (or smallest) of y(1..n) that has a value; start when none.
float largest(const PointArray& y, int n, float start) {
    float m = start;
    for (int i = 1; i <= n; ++i)
        if (core::hasValue(at(y, i)) && at(y, i) > m) m = at(y, i);
    return m;
}
float smallest(const PointArray& y, int n, float start) {
    float m = start;
    for (int i = 1; i <= n; ++i)
        if (core::hasValue(at(y, i)) && at(y, i) < m) m = at(y, i);
    return m;
}

// The first and the last of x(1..n) that have a value (the abscissae of a
// graph rise with the point number); both 0 when none has.
void outerValues(const PointArray& x, int n, float& first, float& last) {
    int i = 1, j = n;
    while (i <= n && !core::hasValue(at(x, i))) ++i;
    while (j >= i && !core::hasValue(at(x, j))) --j;
    first = i <= j ? at(x, i) : 0;
    last = i <= j ? at(x, j) : 0;
}

}  // namespace

void drawGraphWindow(ProgramState& st, toolkit::Ui& ui) {
    if (st.graphState < core::GRAPH_SPECTRA || st.graphState > core::GRAPH_DERIVATIVE) return;
    vga::Screen& s = ui.screen;
    const core::PlotFrame f = st.plotFrame;
    const int left = f.left, top = f.top, right = f.right, bottom = f.bottom;

    // The panel and its inner outline, from the plot frame.
    const int row = toolkit::floorDiv(top, 16);
    const int col = static_cast<int>(std::floor(left / 8.0 - 10));
    const int height = toolkit::floorDiv(bottom - top, 16) + 4;
    const int width = toolkit::floorDiv(right - left, 8) + 14;
    toolkit::drawFrame(s, row, col, width, height, 7, 11, 1, 16, toolkit::FRAME_SHADOW);
    const int ox = 8 * col - 6, oy = 16 * row - 16;
    const int ox2 = ox + 8 * width + 3, oy2 = oy + 16 * height - 2;
    s.drawLine(ox, oy, ox2, oy, 11);
    s.drawLine(ox, oy2, ox2, oy2, 11);
    s.drawLine(ox, oy, ox, oy2, 11);
    s.drawLine(ox2, oy, ox2, oy2, 11);

    Graph g = describe(st);
    core::WindowLimits& w = st.limits;
    drawAxes(ui, left, top, right, bottom, w.xMin, w.yMin, w.xMax, w.yMax, g.xLabel, g.yLabel,
             st.plotStyle);

    // Each series as filled circles, then a line through them; the error
    // flag of an empty window is of no use here (nothing is drawn then).
    const int size = st.config.markerSize;
    std::int16_t error = 0;
    for (int i = 0; i < g.seriesCount; ++i) {
        const Series& c = g.series[i];
        for (int code : {kCurveMarker, kCurveLine}) {
            plotSeries(s, w.xMin, w.xMax, w.yMin, w.yMax, left, right, top, bottom, *c.x, *c.y, c.n,
                       size, c.colour, code, error);
        }
    }

    // The reference spectrum fills the plot height on its own scale, over
    // the window's x range; its zero shares the row of the curve's zero. A
    // reference with no point in the x range is left out (its scale would
    // be meaningless).
    float refTop = 0;
    if (g.hasReference && referenceTop(g.reference, w.xMin, w.xMax, refTop)) {
        float xMin = w.xMin, xMax = w.xMax;
        float refBottom = 0;
        if (st.graphState == core::GRAPH_DERIVATIVE) refBottom = w.yMin / w.yMax * refTop;
        if (std::isfinite(refBottom)) {
            plotSeries(s, xMin, xMax, refBottom, refTop, left, right, top, bottom, *g.reference.x,
                       *g.reference.y, g.reference.n, size, g.reference.colour, kCurveLine, error);
        }
    }

    // The title label across the top edge of the panel.
    const int length = static_cast<int>(g.title.size());
    const int titleCol =
        toolkit::floorDiv(left, 8) + 1 + toolkit::floorDiv(right - 8 * length - left, 16);
    toolkit::drawLabelBox(s, " " + g.title + " ", row, titleCol, 0, 2, 1, 14, 5);
}

void initLimits(ProgramState& st) {
    const core::SpectraStore& d = st.store;
    float xMin = 1e38f, xMax = -1e38f, yMin = 1e38f, yMax = -1e38f;
    const int state = st.graphState;
    if (state == core::GRAPH_NONE || state == core::GRAPH_SPECTRA) {
        // The x range from the first and last point of each spectrum (the
        // files list them in increasing order), the y range from 0 to the
        // largest rate.
        float a1 = 0, a2 = 0, attTop = -1e38f;
        if (st.attLoaded == 1) {
            const int n = count(st.attCount);
            a1 = at(attX(st), 1);
            a2 = at(attX(st), n);
            attTop = largest(d.attRate, n, -1e38f);
        }
        if (st.unattLoaded == 1) {
            const int n = count(st.unattCount);
            xMin = at(unattX(st), 1);
            xMax = at(unattX(st), n);
            yMin = 0;
            yMax = largest(d.unattRate, n, -1e38f);
        }
        if (st.attLoaded == 1) {
            if (a2 > xMax) xMax = a2;
            if (a1 < xMin) xMin = a1;
            if (attTop > yMax) yMax = attTop;
            if (0 < yMin) yMin = 0;
        }
    } else if (state == core::GRAPH_TRANSMISSION || state == core::GRAPH_ATTEN_COEF) {
        const int n = count(st.curveCount);
        xMin = at(d.curveLambda, 1);
        xMax = at(d.curveLambda, n);
        if (state == core::GRAPH_TRANSMISSION) {
            yMin = 0;
            yMax = largest(d.transmission, n, -1e38f);
        } else {
            yMin = smallest(d.attenCoef, n, 1e38f);
            yMax = largest(d.attenCoef, n, -1e38f);
        }
    } else if (state == core::GRAPH_LAMBDA_LAW) {
        const int n = count(st.curveCount);
        // A wavelength of 0 or below after the corrections has no logarithm:
        // such a point is not drawn and has no part in either range.
        outerValues(d.curveLnLambda, n, xMin, xMax);
        for (int i = 1; i <= n; ++i) {
            const float y = at(d.lnAttenCoef, i);
            if (!core::hasValue(at(d.curveLnLambda, i)) || !core::hasValue(y)) continue;
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    } else if (state == core::GRAPH_DERIVATIVE) {
        const int n = count(st.derivCount);
        xMin = at(derivX(st), 1);
        xMax = at(derivX(st), n);
        yMin = smallest(d.derivValue, n, 1e38f);
        yMax = largest(d.derivValue, n, -1e38f);
    }

    // A computed graph none of whose points holds a value has no y range:
    // it is left empty (nothing but the panel is drawn, and the cursor and
    // the zoom refuse it) instead of spanning the start values.
    if (state > core::GRAPH_TRANSMISSION && yMin > yMax) yMin = yMax = 0;

    // Margins, each from the values already changed: about 2 % on either
    // side of x; the spectra and the transmission start at 0, the other
    // graphs get a fifteenth of their range below; a tenth above. They are
    // worked out in double precision, and a margin that takes a limit
    // beyond the single range is left out (the limit keeps its value), so
    // that data near the ends of that range still give finite limits.
    const auto widen = [](float& limit, double by) { core::roundToSingle(limit + by, limit); };
    widen(xMin, -std::fabs(static_cast<double>(xMax) - xMin) / 50);
    if (state > core::GRAPH_TRANSMISSION) {
        widen(yMin, -std::fabs(static_cast<double>(yMax) - yMin) / 15);
    } else {
        yMin = 0;
    }
    widen(xMax, std::fabs(static_cast<double>(xMax) - xMin) / 50);
    widen(yMax, std::fabs(static_cast<double>(yMax) - yMin) / 10);
    st.limits = core::WindowLimits{xMin, xMax, yMin, yMax};
}

std::int16_t nextGraph(const ProgramState& st) {
    const bool transmission = st.transmissionDone == 1, coef = st.attenCoefDone == 1,
               law = st.lambdaLawDone == 1, derivative = st.derivativeDone == 1;
    switch (st.graphState) {
        case core::GRAPH_SPECTRA:
            if (transmission) return core::GRAPH_TRANSMISSION;
            if (derivative) return core::GRAPH_DERIVATIVE;
            return core::GRAPH_SPECTRA;
        case core::GRAPH_TRANSMISSION:
            if (coef) return core::GRAPH_ATTEN_COEF;
            if (derivative) return core::GRAPH_DERIVATIVE;
            return core::GRAPH_SPECTRA;
        case core::GRAPH_ATTEN_COEF:
            if (law) return core::GRAPH_LAMBDA_LAW;
            if (derivative) return core::GRAPH_DERIVATIVE;
            return core::GRAPH_SPECTRA;
        case core::GRAPH_LAMBDA_LAW:
            return derivative ? core::GRAPH_DERIVATIVE : core::GRAPH_SPECTRA;
        case core::GRAPH_DERIVATIVE:
            return core::GRAPH_SPECTRA;
        default:
            return st.graphState;
    }
}

}  // namespace graphs
