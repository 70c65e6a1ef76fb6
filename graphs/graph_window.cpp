// The one graph window: a framed panel in the middle of the screen showing
// the graph that graphState selects, the automatic fit of its limits, and
// the order in which Conmutar gráfica visits the graphs.
#include "graphs/graph_window.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "graphs/axes.h"
#include "graphs/plot.h"
#include "toolkit/text.h"

namespace graphs {

namespace {

using core::PointArray;
using core::ProgramState;

constexpr int kCurveLine = 0;  // a line through the points of a series

float at(const PointArray& a, int i) {
    return a[static_cast<std::size_t>(std::clamp(i, 0, core::pointCapacity))];
}

// Top of the reference scale: its largest ordinate among the points inside
// the x range, plus a fifteenth. False when no point lies inside.
bool referenceTop(const core::SeriesView& r, float xMin, float xMax, float& top) {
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

// The key of the series' colours and names, in the first corner of the plot
// area where it covers nothing drawn (a margin of 2 pixels round it clear
// too): top right, top left, bottom right, bottom left; none when every
// corner is taken. Inside the plot it uses the series' colours, all below 8,
// as everything drawn there.
void drawKey(vga::Screen& s, const core::GraphView& g, const core::PlotFrame& f, int background) {
    constexpr std::size_t kLongest = 24;
    std::array<std::string, 2> names;
    std::size_t widest = 0;
    int n = 0;
    for (int i = 0; i < g.seriesCount; ++i) {
        const std::string& name = g.keyNames[static_cast<std::size_t>(i)];
        if (name.empty()) return;  // a graph without a key, or a nameless series
        names[static_cast<std::size_t>(i)] = toolkit::cutName(name, kLongest);
        widest = std::max(widest, names[static_cast<std::size_t>(i)].size());
        ++n;
    }
    if (n == 0) return;
    const int w = 22 + 8 * static_cast<int>(widest) + 4, h = 16 * n + 4;
    const auto clear = [&](int x, int y) {
        if (x - 2 <= f.left || y - 2 <= f.top || x + w + 1 >= f.right || y + h + 1 >= f.bottom)
            return false;
        for (int py = y - 2; py <= y + h + 1; ++py)
            for (int px = x - 2; px <= x + w + 1; ++px)
                if (s.pixel(px, py) != background) return false;
        return true;
    };
    const int inset = 4;
    const std::pair<int, int> corners[] = {
        {f.right - inset - w, f.top + inset},
        {f.left + inset, f.top + inset},
        {f.right - inset - w, f.bottom - inset - h},
        {f.left + inset, f.bottom - inset - h},
    };
    for (const auto& [x, y] : corners) {
        if (!clear(x, y)) continue;
        for (int i = 0; i < n; ++i) {
            const int colour = g.series[static_cast<std::size_t>(i)].colour;
            const int ty = y + 2 + 16 * i;
            // A stroke of the line with a point on it, then the name.
            s.fillRect(x + 2, ty + 7, x + 17, ty + 8, colour);
            s.fillRect(x + 8, ty + 5, x + 10, ty + 10, colour);
            s.fillRect(x + 7, ty + 6, x + 11, ty + 9, colour);
            toolkit::drawText(s, x + 22, ty, names[static_cast<std::size_t>(i)], colour,
                              background);
        }
        return;
    }
}

constexpr int kTitleDepth = 5;  // the shadow of the title label

// The text column of a title of `length` characters: centred over the plot,
// left of it when longer.
int titleColumn(int left, int right, int length) {
    return toolkit::floorDiv(left, 8) + 1 + toolkit::floorDiv(right - 8 * length - left, 16);
}

// The label of a title of `length` characters, its shadow included, lies
// between pixel columns `from` and `to`.
bool titleFits(int left, int right, int length, int from, int to) {
    const int x = 8 * (titleColumn(left, right, length) - 1);
    return x - 9 - (kTitleDepth - 1) >= from && x + 8 * (length + 3) <= to;
}

// The title, its file names cut with "~" (toolkit::cutName: their start and
// their end, ":2" included) as far as it takes for the label to lie between
// `from` and `to`; a name shorter than its share keeps its length.
std::string fittedTitle(const core::GraphView& g, int left, int right, int from, int to) {
    const auto fits = [&](std::size_t n) {
        return titleFits(left, right, static_cast<int>(n), from, to);
    };
    if (fits(g.title.size()) || g.titleNames.empty()) return g.title;
    std::size_t most = g.title.size();
    while (most > 0 && !fits(most)) --most;
    std::size_t names = 0;
    for (const std::string& n : g.titleNames) names += n.size();
    const std::size_t between = 3 * (g.titleNames.size() - 1);  // " - "
    const std::size_t start = g.title.size() - names - between;
    std::size_t room = most > start + between ? most - start - between : 0;
    // The shortest names first: each takes its length or an even share.
    std::vector<std::size_t> order(g.titleNames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&g](std::size_t a, std::size_t b) {
        return g.titleNames[a].size() < g.titleNames[b].size();
    });
    std::vector<std::size_t> width(order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const std::size_t share = room / (order.size() - k);
        width[order[k]] = std::min(g.titleNames[order[k]].size(), share);
        room -= width[order[k]];
    }
    std::string title = g.title.substr(0, start);
    for (std::size_t i = 0; i < g.titleNames.size(); ++i)
        title += (i > 0 ? " - " : "") + toolkit::cutName(g.titleNames[i], width[i]);
    return title;
}

}  // namespace

void drawGraphWindow(const ProgramState& st, toolkit::Ui& ui) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr) return;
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

    core::GraphView g;
    core::describe(st, *kind, g);
    // The plots put inverted limits in order in this copy (see drawnLimits).
    core::WindowLimits w = st.limits;
    drawAxes(ui, left, top, right, bottom, w.xMin, w.yMin, w.xMax, w.yMax, g.xLabel, g.yLabel,
             st.plotStyle);

    // The tabulated values first, as a line under the measured points; then
    // each series as its markers, then a line through them; the error
    // flag of an empty window is of no use here (nothing is drawn then).
    const int size = st.config.markerSize;
    std::int16_t error = 0;
    if (g.hasTabulated) {
        const core::SeriesView& t = g.tabulated;
        plotSeries(s, w.xMin, w.xMax, w.yMin, w.yMax, left, right, top, bottom, *t.x, *t.y, t.n,
                   size, t.colour, kCurveLine, error);
    }
    for (int i = 0; i < g.seriesCount; ++i) {
        const core::SeriesView& c = g.series[static_cast<std::size_t>(i)];
        for (int code : {c.marker, kCurveLine}) {
            plotSeries(s, w.xMin, w.xMax, w.yMin, w.yMax, left, right, top, bottom, *c.x, *c.y, c.n,
                       size, c.colour, code, error);
        }
        // Barras de error, for a series with uncertainties: after the
        // markers, whose fill a bar across them would cut short.
        if (st.errorBars && c.dy != nullptr)
            plotErrorBars(s, w.xMin, w.xMax, w.yMin, w.yMax, left, right, top, bottom, *c.x, *c.y,
                          *c.dy, c.n, c.colour);
    }

    // The reference spectrum fills the plot height on its own scale, over
    // the window's x range; its zero shares the row of the curve's zero. A
    // reference with no point in the x range is left out (its scale would
    // be meaningless).
    float refTop = 0;
    if (g.hasReference && referenceTop(g.reference, w.xMin, w.xMax, refTop)) {
        float xMin = w.xMin, xMax = w.xMax;
        float refBottom = 0;
        if (kind->referenceSharesZero) refBottom = w.yMin / w.yMax * refTop;
        if (std::isfinite(refBottom)) {
            plotSeries(s, xMin, xMax, refBottom, refTop, left, right, top, bottom, *g.reference.x,
                       *g.reference.y, g.reference.n, size, g.reference.colour, kCurveLine, error);
        }
    }

    drawKey(s, g, f, st.plotStyle[1]);

    // The title label across the top edge of the panel, inside its inner
    // outline.
    const std::string title = fittedTitle(g, left, right, ox, ox2);
    const int titleCol = titleColumn(left, right, static_cast<int>(title.size()));
    toolkit::drawLabelBox(s, " " + title + " ", row, titleCol, 0, 2, 1, 14, kTitleDepth);
}

void initLimits(ProgramState& st) {
    // With no graph yet, the limits are fitted to the spectra.
    const std::int16_t shown =
        st.graphState == core::GRAPH_NONE ? std::int16_t{core::GRAPH_SPECTRA} : st.graphState;
    const core::GraphKind* kind = core::findKind(st, shown);
    core::DataRange r;
    const bool fromZero = kind != nullptr && kind->yBase == core::YBase::Zero;
    if (kind != nullptr) {
        core::GraphView view;
        core::describe(st, *kind, view);
        r = kind->fit != nullptr ? kind->fit(st, view) : core::fitSeries(st, view);
    }
    float xMin = r.xMin, xMax = r.xMax, yMin = r.yMin, yMax = r.yMax;

    // A computed graph none of whose points holds a value has no y range:
    // it is left empty (nothing but the panel is drawn, and the cursor and
    // the zoom refuse it) instead of spanning the start values.
    if (!fromZero && yMin > yMax) yMin = yMax = 0;

    // Margins, each from the values already changed: about 2 % on either
    // side of x; a kind whose y starts at 0 (the spectra, the
    // transmission) starts there, the others get a fifteenth of their range
    // below; a tenth above. They are
    // worked out in double precision, and a margin that takes a limit
    // beyond the single range is left out (the limit keeps its value), so
    // that data near the ends of that range still give finite limits.
    const auto widen = [](float& limit, double by) { core::roundToSingle(limit + by, limit); };
    widen(xMin, -std::fabs(static_cast<double>(xMax) - xMin) / 50);
    if (!fromZero) {
        widen(yMin, -std::fabs(static_cast<double>(yMax) - yMin) / 15);
    } else {
        yMin = 0;
    }
    widen(xMax, std::fabs(static_cast<double>(xMax) - xMin) / 50);
    widen(yMax, std::fabs(static_cast<double>(yMax) - yMin) / 10);
    st.limits = core::WindowLimits{xMin, xMax, yMin, yMax};
}

std::int16_t nextGraph(const ProgramState& st) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr) return st.graphState;
    for (std::int16_t id : kind->next) {
        const core::GraphKind* next = core::findKind(st, id);
        if (next != nullptr && (next->done == nullptr || st.*(next->done) == 1)) return id;
    }
    return core::GRAPH_SPECTRA;
}

core::WindowLimits drawnLimits(const ProgramState& st) {
    core::WindowLimits w = st.limits;
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr) return w;
    core::GraphView g;
    core::describe(st, *kind, g);
    if (g.seriesCount > 0) {
        if (w.xMax < w.xMin) std::swap(w.xMin, w.xMax);
        if (w.yMin > w.yMax) std::swap(w.yMin, w.yMax);
    }
    return w;
}

void showGraphWindow(ProgramState& st, toolkit::Ui& ui) {
    drawGraphWindow(st, ui);
    st.limits = drawnLimits(st);
}

}  // namespace graphs
