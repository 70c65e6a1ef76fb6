// The main loop: the menu bar, the pull-down menus with their presets and
// command tables, the one loop that runs them, and what is redrawn when a
// menu closes.
#include "app/main_loop.h"

#include <span>
#include <string>

#include "analysis/commands.h"
#include "app/exit.h"
#include "app/parameters.h"
#include "app/report_mode.h"
#include "core/graph_kinds.h"
#include "files/results_writer.h"
#include "files/spectrum_dialog.h"
#include "graphs/commands.h"
#include "graphs/graph_window.h"
#include "toolkit/menu_screen.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace app {

using core::GRAPH_NONE;
using core::GRAPH_SPECTRA;
using core::MenuMemory;
using core::Menus;
using core::PlotFrame;
using core::ProgramState;

namespace {

using toolkit::MenuOutcome;

bool bothLoaded(const ProgramState& st) {
    return st.attenuated.loaded == 1 && st.unattenuated.loaded == 1;
}
bool anyLoaded(const ProgramState& st) {
    return st.attenuated.loaded == 1 || st.unattenuated.loaded == 1;
}

// --- the menu loop -------------------------------------------------------------

// A pull-down and how it runs.
struct PullDown {
    const toolkit::Menu& menu;
    MenuMemory& mem;
    std::span<const core::CommandRow> commands;
    // Where the screen under it is kept while it is open.
    vga::SavedRect& under;
    // A pull-down of the bar is drawn afresh before every choice; a box of
    // the second level is drawn once and stays as its commands leave it.
    bool drawnOnce = false;
    // Closes after one choice, whatever it was (Fichero).
    bool once = false;
};

const core::CommandRow* findCommand(std::span<const core::CommandRow> commands,
                                    const std::string& key) {
    for (const core::CommandRow& row : commands)
        if (key == row.hotKey) return &row;
    return nullptr;
}

// Opens the pull-down and runs its commands until its current item is -1:
// Esc, Salir, or a command that closes it. A command is refused with its
// message, or run. The screen under the menu is put back afterwards, with
// what a closing command drew left in place. True when a command closed it.
bool runMenu(ProgramState& st, toolkit::Ui& ui, const PullDown& p) {
    toolkit::MenuScreen screen(ui, p.menu.header, p.under);
    bool closedByCommand = false;
    if (p.drawnOnce) screen.draw(p.menu.items);
    do {
        if (!p.drawnOnce) screen.draw(p.menu.items);
        toolkit::runPullDown(ui, p.menu.header, p.menu.items, p.mem.hotKey, p.mem.current);
        if (p.mem.current == -1) break;
        const std::string key = p.mem.hotKey;
        if (key == "S") {
            p.mem.current = -1;
        } else if (const core::CommandRow* row = findCommand(p.commands, key)) {
            if (const char* refusal = row->refusal ? row->refusal(st) : nullptr) {
                refuse(st, ui, refusal);
            } else if (row->run(st, ui) == MenuOutcome::Close) {
                screen.keepPicture();
                p.mem.current = -1;
                closedByCommand = true;
            }
        }
    } while (!p.once && p.mem.current != -1);
    p.mem.current = 1;
    return closedByCommand;
}

// A menu of the bar reopens on the item chosen last, except after Salir.
void presetUnlessSalir(MenuMemory& mem, const char* first) {
    if (mem.hotKey == "S") mem.hotKey = first;
}

// --- Fichero -----------------------------------------------------------------

// One Leer command: a successful read leaves no graph (the Fichero menu
// opens the raw spectra when it closes) and fits the limits to the data.
// The Leer box closes once both spectra are read.
MenuOutcome readInto(ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot) {
    if (!files::readSpectrum(st, ui, slot)) return MenuOutcome::KeepOpen;
    st.graphState = GRAPH_NONE;
    graphs::initLimits(st);
    return bothLoaded(st) ? MenuOutcome::Close : MenuOutcome::KeepOpen;
}

constexpr core::CommandRow kLeerCommands[] = {
    {"a", nullptr,
     [](ProgramState& st, toolkit::Ui& ui) { return readInto(st, ui, st.attenuated); }},
    {"n", nullptr,
     [](ProgramState& st, toolkit::Ui& ui) { return readInto(st, ui, st.unattenuated); }},
};

// The Leer box below the Fichero menu (second level); once it has closed on
// both spectra read it reopens on the attenuated one.
MenuOutcome leerBox(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    if (runMenu(st, ui,
                {.menu = m.boxes().leer,
                 .mem = m.leerMem,
                 .commands = kLeerCommands,
                 .under = st.saveBuffer2,
                 .drawnOnce = true}))
        m.leerMem.hotKey = "a";
    return MenuOutcome::Close;
}

// Grabar: the results file dialog.
MenuOutcome grabar(ProgramState& st, toolkit::Ui& ui) {
    files::saveActiveWindow(st, ui);
    return MenuOutcome::Close;
}

MenuOutcome exportCsv(ProgramState& st, toolkit::Ui& ui) {
    files::exportActiveWindow(st, ui);
    return MenuOutcome::Close;
}

// Informe: the report of everything computed since the start.
MenuOutcome informe(ProgramState& st, toolkit::Ui& ui) {
    files::saveReport(st, ui, reportHead());
    return MenuOutcome::Close;
}

constexpr core::CommandRow kFicheroCommands[] = {
    {"L", nullptr, leerBox},
    {"G", files::saveRefusal, grabar},
    {"E", files::exportRefusal, exportCsv},
    {"I", nullptr, informe},
};

// After the Fichero menu: a spectrum read while no graph is shown opens the
// graph window on the raw spectra, with every derived result marked as not
// computed.
void openSpectraWindow(ProgramState& st, toolkit::Ui& ui) {
    if (!anyLoaded(st) || st.graphState != GRAPH_NONE) return;
    st.graphState = GRAPH_SPECTRA;
    core::clearDoneFlags(st);
    st.plotFrame = PlotFrame{};
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::showGraphWindow(st, ui);
}

// Drawn and run once, always from Leer: any command, Salir or Esc closes it.
void ficheroMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    m.ficheroMem.hotKey = "L";
    runMenu(st, ui,
            {.menu = m.boxes().fichero,
             .mem = m.ficheroMem,
             .commands = kFicheroCommands,
             .under = st.saveBuffer1,
             .once = true});
    openSpectraWindow(st, ui);
}

// --- Parámetros, Gráficos, Calcular -------------------------------------------

// A numeric parameter: its entry box; the menu stays open.
template <char Key>
MenuOutcome parameterEntry(ProgramState& st, toolkit::Ui& ui) {
    enterParameter(st, ui, Key);
    return MenuOutcome::KeepOpen;
}

// Abscisa espectros: a choice closes the menu, whether or not the mode
// changed.
MenuOutcome abscissaChoice(ProgramState& st, toolkit::Ui& ui) {
    return chooseAbscissa(st, ui) ? MenuOutcome::Close : MenuOutcome::KeepOpen;
}

// An entry of what the measured values are compared with; the menu stays
// open.
template <void (*Enter)(ProgramState&, toolkit::Ui&)>
MenuOutcome referenceEntry(ProgramState& st, toolkit::Ui& ui) {
    Enter(st, ui);
    return MenuOutcome::KeepOpen;
}

constexpr core::CommandRow kParametrosCommands[] = {
    {"A", nullptr, parameterEntry<'A'>},
    {"N", nullptr, parameterEntry<'N'>},
    {"E", nullptr, parameterEntry<'E'>},
    {"D", nullptr, parameterEntry<'D'>},
    {"C", nullptr, parameterEntry<'C'>},
    {"G", nullptr, parameterEntry<'G'>},
    {"b", nullptr, abscissaChoice},
    {"r", nullptr, referenceEntry<enterAbsorber>},
    {"i", nullptr, referenceEntry<enterDensity>},
    {"l", nullptr, referenceEntry<chooseCrystal>},
    {"o", nullptr, referenceEntry<enterAnode>},
    {"T", nullptr, parameterEntry<'T'>},
};

void parametrosMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    const std::int16_t graphBefore = st.graphState;
    const std::int16_t abscissaBefore = st.abscissaMode;
    const core::ParameterValues before = core::parameterValues(st);
    presetUnlessSalir(m.parametrosMem, "A");
    runMenu(st, ui, {m.boxes().parametros, m.parametrosMem, kParametrosCommands, st.saveBuffer1});
    // Nothing is recomputed: the window is refitted and redrawn when what it
    // shows, or its abscissa, changed; a graph that shows a parameter that
    // changed (the absorber's tabulated curve) is redrawn on the same
    // limits; with the error bars on, a new counting time redraws the graph
    // with its new bars.
    if (st.graphState != GRAPH_NONE &&
        (st.graphState != graphBefore || st.abscissaMode != abscissaBefore)) {
        graphs::initLimits(st);
        graphs::showGraphWindow(st, ui);
    } else if (core::redrawDue(st, before)) {
        ui.screen.fillRect(1, 51, 638, 463, 0);
        graphs::showGraphWindow(st, ui);
    } else if (st.graphState != GRAPH_NONE && st.errorBars &&
               core::changed(before, st, &core::AnalysisParams::countingTime)) {
        graphs::showGraphWindow(st, ui);
    }
}

void graficosMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    presetUnlessSalir(m.graficosMem, "V");
    runMenu(st, ui, {m.boxes().graficos, m.graficosMem, graphs::kGraficosCommands, st.saveBuffer1});
}

void calcularMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    presetUnlessSalir(m.calcularMem, "C");
    runMenu(st, ui,
            {m.boxes().calcular, m.calcularMem, analysis::kCalcularCommands, st.saveBuffer1});
}

}  // namespace

void refuse(ProgramState&, toolkit::Ui& ui, const char* utf8Message) {
    toolkit::showMessage(ui, vga::cp(utf8Message));
}

void runMainLoop(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    for (;;) {
        toolkit::runMenuBar(ui, m.mainBar.header, m.mainBar.items, m.mainMem.hotKey,
                            m.mainMem.current, 1);
        // Salir, or Esc anywhere on the bar: the exit question.
        if (m.mainMem.hotKey == "S" || m.mainMem.current == -1) {
            if (exitConfirmation(st, ui)) return;
            continue;
        }
        const std::string& key = m.mainMem.hotKey;
        if (key == "F") {
            ficheroMenu(st, ui);
        } else if (key == "P") {
            parametrosMenu(st, ui);
        } else if (key == "G") {
            graficosMenu(st, ui);
        } else if (key == "C") {
            calcularMenu(st, ui);
        }
    }
}

}  // namespace app
