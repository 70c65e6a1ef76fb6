#include "analysis/command_steps.h"

#include <string>

#include "core/errors.h"
#include "core/menus.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "toolkit/menu.h"

namespace analysis {

void restoreUnderMenu(core::ProgramState& st, toolkit::Ui& ui) {
    if (!st.saveBuffer1.empty()) ui.screen.putRect(st.saveBuffer1);
}

void captureUnderMenu(core::ProgramState& st, toolkit::Ui& ui) {
    st.saveBuffer1 = toolkit::saveUnderPullDown(ui.screen, st.menus.calcular.header);
}

void closeCalcularMenu(core::ProgramState& st) {
    st.menus.calcularMem.current = -1;
}

void showNewGraph(core::ProgramState& st, toolkit::Ui& ui) {
    restoreUnderMenu(st, ui);
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::initLimits(st);
    graphs::showGraphWindow(st, ui);
    captureUnderMenu(st, ui);
    closeCalcularMenu(st);
}

void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   int n, PointList& list) {
    const core::WindowLimits& w = st.limits;
    int count = 0;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const float xi = x[i], yi = y[i];
        if (!core::hasValue(xi) || !core::hasValue(yi)) continue;
        if (w.xMin <= xi && xi <= w.xMax && w.yMin <= yi && yi <= w.yMax) {
            ++count;
            list.x[count] = xi;
            list.y[count] = yi;
        }
    }
    list.count = count;
    st.workCount = static_cast<std::int16_t>(count);
}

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

    core::fillSpectrumChoice(st);
    const toolkit::Menu& box = st.menus.espectro;
    vga::Screen& s = ui.screen;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, box.header);
    toolkit::drawPullDown(s, box.header, box.items);
    std::string key;
    int selected = 1;
    int choice = 0;
    for (;;) {
        toolkit::runPullDown(ui, box.header, box.items, key, selected);
        if (selected == -1) break;
        if (key == "1" || key == "2") {
            choice = key == "1" ? 1 : 2;
            break;
        }
    }
    toolkit::restoreAndRelease(s, st.saveBuffer2);
    return choice;
}

void endCommand(core::ProgramState& st, toolkit::Ui& ui) {
    closeCalcularMenu(st);
    core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
    restoreUnderMenu(st, ui);
    graphs::showGraphWindow(st, ui);
    captureUnderMenu(st, ui);
}

}  // namespace analysis
