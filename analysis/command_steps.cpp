/*
 * Shared steps that select points from the state's curves and put graphs and menus on the screen.
 * The buildWorkList overloads filter a curve through the window limits into a PointList, which
 * segmentOf can cut to two points and plotPoints draws in the same limits. Point arrays count from
 * 1, so index 0 is not filled. The functions that show a graph take the menu off before drawing,
 * and what they draw is governed by the program state.
 */
#include "analysis/command_steps.h"

#include <string>

#include "core/errors.h"
#include "core/graph_kinds.h"
#include "core/menus.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "toolkit/menu.h"

namespace analysis {

void showNewGraph(core::ProgramState& st, toolkit::Ui& ui) {
    toolkit::takeMenuOff(ui);
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
    // Kept last, so that the picture under the menu already holds the new graph.
    toolkit::keepMenuPicture(ui);
}

void showExperimentGraph(core::ProgramState& st, toolkit::Ui& ui, std::int16_t kind,
                         bool computed) {
    if (computed)
        core::markComputed(st, kind);
    else
        core::markNotComputed(st, kind);
    toolkit::takeMenuOff(ui);
    // With no point to show, graphState and the limits stay those of the graph before.
    if (!computed) return;
    // Set ahead of initLimits and showGraphWindow, which are given only the state and learn the
    // kind of graph from it.
    st.graphState = kind;
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
}

void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   int n, PointList& list) {
    buildWorkList(st, x, y, nullptr, n, list);
}

void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   const core::PointArray* dy, int n, PointList& list) {
    const core::WindowLimits& w = st.limits;
    // Clears uncertainties left by an earlier use of the list; x and y beyond count are not
    // cleared, so readers must stop at count.
    list.dy = core::noValues();
    int count = 0;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const float xi = x[i], yi = y[i];
        if (!core::hasValue(xi) || !core::hasValue(yi)) continue;
        if (w.xMin <= xi && xi <= w.xMax && w.yMin <= yi && yi <= w.yMax) {
            // Raised before storing, so the first accepted point lands at 1. If only points 2 and
            // 4 of a curve pass, they become 1 and 2, and count is 2.
            ++count;
            list.x[count] = xi;
            list.y[count] = yi;
            if (dy != nullptr) list.dy[static_cast<std::size_t>(count)] = (*dy)[i];
        }
    }
    list.count = count;
    // Each call overwrites workCount, so it describes the list built last.
    st.workCount = static_cast<std::int16_t>(count);
}

void buildTransmissionList(core::ProgramState& st, PointList& work) {
    const core::Curve& t = st.curves.transmission;
    buildWorkList(st, t.x, t.y, &t.dy.array(), t.count, work);
}

// The indices are not checked: both must lie within the list. The order i, j is kept even when i
// is the larger, and dy stays without values.
PointList segmentOf(const PointList& list, int i, int j) {
    PointList s;
    s.x[1] = list.x[i];
    s.y[1] = list.y[i];
    s.x[2] = list.x[j];
    s.y[2] = list.y[j];
    s.count = 2;
    return s;
}

void plotPoints(core::ProgramState& st, toolkit::Ui& ui, const PointList& points, int colour,
                int code) {
    core::WindowLimits& w = st.limits;  // put in order, as for every plot
    const core::PlotFrame& f = st.plotFrame;
    std::int16_t error = 0;
    graphs::plotSeries(ui.screen, w.xMin, w.xMax, w.yMin, w.yMax, f.left, f.right, f.top, f.bottom,
                       points.x, points.y, points.count, st.config.markerSize, colour, code, error);
}

int chooseSpectrum(core::ProgramState& st, toolkit::Ui& ui) {
    const bool att = st.attenuated.loaded == 1, unatt = st.unattenuated.loaded == 1;
    if (!att || !unatt) return unatt ? 1 : att ? 2 : 0;

    // Must precede the use of the box below, whose header and items are read from the state's
    // menus.
    core::fillSpectrumChoice(st);
    const toolkit::Menu& box = st.menus.boxes().espectro;
    vga::Screen& s = ui.screen;
    vga::SavedRect under = toolkit::saveUnderPullDown(s, box.header);
    toolkit::drawPullDown(s, box.header, box.items);
    std::string key;
    int selected = 1;
    int choice = 0;
    // Any key other than 1 or 2 runs the box again with the selection as it was left; -1 leaves
    // with choice still 0. Both ways out reach the restore below.
    for (;;) {
        toolkit::runPullDown(ui, box.header, box.items, key, selected);
        if (selected == -1) break;
        if (key == "1" || key == "2") {
            choice = key == "1" ? 1 : 2;
            break;
        }
    }
    toolkit::restoreAndRelease(s, under);
    return choice;
}

// Unlike showNewGraph it does not call initLimits, so the graph comes back in the window limits in
// force.
toolkit::MenuOutcome endCommand(core::ProgramState& st, toolkit::Ui& ui) {
    core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
    toolkit::takeMenuOff(ui);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
