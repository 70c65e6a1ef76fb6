#include "graphs/commands.h"

#include "graphs/graph_window.h"
#include "toolkit/menu.h"

namespace graphs {

namespace {

// The screen under the Gráficos menu back in place; the saved copy is kept,
// since a command that fails leaves the menu open over it again.
void takeMenuOff(core::ProgramState& st, toolkit::Ui& ui) {
    if (!st.saveBuffer1.empty()) ui.screen.putRect(st.saveBuffer1);
}

// The picture under the menu saved anew and the menu closed, so that
// closing it keeps what the command drew.
void closeMenuOverNewPicture(core::ProgramState& st, toolkit::Ui& ui) {
    st.saveBuffer1 = toolkit::saveUnderPullDown(ui.screen, st.menus.graficos.header);
    st.menus.graficosMem.current = -1;
}

}  // namespace

void switchGraphCommand(core::ProgramState& st, toolkit::Ui& ui) {
    st.graphState = nextGraph(st);
    initLimits(st);  // also when the graph stays: a zoom is undone
    takeMenuOff(st, ui);
    drawGraphWindow(st, ui);
    closeMenuOverNewPicture(st, ui);
}

void resetLimitsCommand(core::ProgramState& st, toolkit::Ui& ui) {
    initLimits(st);
    takeMenuOff(st, ui);
    drawGraphWindow(st, ui);
    closeMenuOverNewPicture(st, ui);
}

}  // namespace graphs
