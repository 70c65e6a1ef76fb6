#include "graphs/commands.h"

#include "graphs/cursor.h"
#include "graphs/graph_window.h"
#include "toolkit/menu.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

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

constexpr int kOverlayColour = 8;

// The frame common to Cursor and Ventana: the menu off, the keys on the
// help line, the interaction; when it ends well, the window redrawn on a
// clean work area and the menu closed over it.
template <class Interaction>
void overlayCommand(core::ProgramState& st, toolkit::Ui& ui, const std::string& help,
                    Interaction&& interact) {
    takeMenuOff(st, ui);
    toolkit::drawText(ui.screen, 0, 464, help, 1, 3);
    interact(ui, st.limits, st.plotFrame, kOverlayColour, st.lastError);
    if (st.lastError != 0 || st.graphState < core::GRAPH_SPECTRA) return;  // the menu stays
    st.plotFrame = core::PlotFrame{};
    ui.screen.fillRect(1, 51, 638, 463, 0);
    showGraphWindow(st, ui);
    closeMenuOverNewPicture(st, ui);
}

}  // namespace

void cursorCommand(core::ProgramState& st, toolkit::Ui& ui) {
    overlayCommand(st, ui, toolkit::fit(vga::cp("Pulsar: (flechas. -> mover, 1-9 -> paso.  "), 80),
                   graphCursor);
}

void windowCommand(core::ProgramState& st, toolkit::Ui& ui) {
    // 76 characters: the end of the line before stays.
    overlayCommand(
        st, ui,
        vga::cp("Pulsar: (Ctrl)+flechas. Av.Pág., Re.Pág. -> mover; 1-9 -> paso; Return, Esc."),
        adjustLimits);
}

void switchGraphCommand(core::ProgramState& st, toolkit::Ui& ui) {
    st.graphState = nextGraph(st);
    initLimits(st);  // also when the graph stays: a zoom is undone
    takeMenuOff(st, ui);
    showGraphWindow(st, ui);
    closeMenuOverNewPicture(st, ui);
}

void resetLimitsCommand(core::ProgramState& st, toolkit::Ui& ui) {
    initLimits(st);
    takeMenuOff(st, ui);
    showGraphWindow(st, ui);
    closeMenuOverNewPicture(st, ui);
}

}  // namespace graphs
