#include "graphs/commands.h"

#include "graphs/cursor.h"
#include "graphs/graph_window.h"
#include "toolkit/menu_screen.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace graphs {

namespace {

constexpr int kOverlayColour = 8;

// The frame common to Cursor and Ventana: the menu off, the keys on the
// help line, the interaction; when it ends well, the window redrawn on a
// clean work area and the menu closed over it.
template <class Interaction>
toolkit::MenuOutcome overlayCommand(core::ProgramState& st, toolkit::Ui& ui,
                                    const std::string& help, Interaction&& interact) {
    toolkit::takeMenuOff(ui);
    toolkit::drawText(ui.screen, 0, 464, help, 1, 3);
    interact(ui, st.limits, st.plotFrame, kOverlayColour, st.lastError);
    if (st.lastError != 0 || st.graphState < core::GRAPH_SPECTRA)
        return toolkit::MenuOutcome::KeepOpen;
    st.plotFrame = core::PlotFrame{};
    ui.screen.fillRect(1, 51, 638, 463, 0);
    showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace

toolkit::MenuOutcome cursorCommand(core::ProgramState& st, toolkit::Ui& ui) {
    return overlayCommand(
        st, ui,
        toolkit::fit(toolkit::say(ui.texts, "Pulsar: (flechas. -> mover, 1-9 -> paso.  "), 80),
        graphCursor);
}

toolkit::MenuOutcome windowCommand(core::ProgramState& st, toolkit::Ui& ui) {
    // 76 characters: the end of the line before stays.
    return overlayCommand(
        st, ui,
        toolkit::say(
            ui.texts,
            "Pulsar: (Ctrl)+flechas. Av.Pág., Re.Pág. -> mover; 1-9 -> paso; Return, Esc."),
        adjustLimits);
}

toolkit::MenuOutcome switchGraphCommand(core::ProgramState& st, toolkit::Ui& ui) {
    st.graphState = nextGraph(st);
    initLimits(st);  // also when the graph stays: a zoom is undone
    toolkit::takeMenuOff(ui);
    showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

toolkit::MenuOutcome errorBarsCommand(core::ProgramState& st, toolkit::Ui& ui) {
    st.errorBars = !st.errorBars;
    ui.platform.showStatus(
        toolkit::translate(ui.texts, st.errorBars ? "Barras de error: sí" : "Barras de error: no"));
    toolkit::takeMenuOff(ui);
    showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

toolkit::MenuOutcome resetLimitsCommand(core::ProgramState& st, toolkit::Ui& ui) {
    initLimits(st);
    toolkit::takeMenuOff(ui);
    showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace graphs
