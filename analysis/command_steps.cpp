#include "analysis/command_steps.h"

#include <string>

#include "core/errors.h"
#include "core/menus.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "toolkit/menu.h"

namespace analysis {

void showNewGraph(core::ProgramState& st, toolkit::Ui& ui) {
    toolkit::takeMenuOff(ui);
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::initLimits(st);
    graphs::drawGraphWindow(st, ui);
}

void buildWorkList(core::ProgramState& st, const core::PointArray& x, const core::PointArray& y,
                   int n) {
    const core::WindowLimits& w = st.limits;
    int count = 0;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const float xi = x[i], yi = y[i];
        if (!core::hasValue(xi) || !core::hasValue(yi)) continue;
        if (w.xMin <= xi && xi <= w.xMax && w.yMin <= yi && yi <= w.yMax) {
            ++count;
            st.store.workX[count] = xi;
            st.store.workY[count] = yi;
        }
    }
    st.workCount = static_cast<std::int16_t>(count);
}

void segmentOf(core::ProgramState& st, int i, int j) {
    core::SpectraStore& d = st.store;
    d.segX[1] = d.workX[i];
    d.segY[1] = d.workY[i];
    d.segX[2] = d.workX[j];
    d.segY[2] = d.workY[j];
}

void plotSegments(core::ProgramState& st, toolkit::Ui& ui, int n, int colour, int code) {
    core::WindowLimits& w = st.limits;  // put in order, as for every plot
    const core::PlotFrame& f = st.plotFrame;
    std::int16_t error = 0;
    graphs::plotSeries(ui.screen, w.xMin, w.xMax, w.yMin, w.yMax, f.left, f.right, f.top, f.bottom,
                       st.store.segX, st.store.segY, n, st.config.markerSize, colour, code, error);
}

int chooseSpectrum(core::ProgramState& st, toolkit::Ui& ui) {
    const bool att = st.attLoaded == 1, unatt = st.unattLoaded == 1;
    if (!att || !unatt) return unatt ? 1 : att ? 2 : 0;

    core::fillSpectrumChoice(st);
    const toolkit::Menu& box = st.menus.espectro;
    vga::Screen& s = ui.screen;
    vga::SavedRect under = toolkit::saveUnderPullDown(s, box.header);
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
    toolkit::restoreAndRelease(s, under);
    return choice;
}

toolkit::MenuOutcome endCommand(core::ProgramState& st, toolkit::Ui& ui) {
    core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
    toolkit::takeMenuOff(ui);
    graphs::drawGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
