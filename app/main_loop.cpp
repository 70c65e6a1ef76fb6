// The main loop: the menu bar, the four pull-down menus with their presets,
// the precondition of every command with its refusal message, and what is
// redrawn when a menu closes.
#include "app/main_loop.h"

#include "analysis/commands.h"
#include "app/exit.h"
#include "app/parameters.h"
#include "files/results_writer.h"
#include "files/spectrum_dialog.h"
#include "graphs/commands.h"
#include "graphs/graph_window.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace core {
namespace {

// --- the commands of the menus ----------------------------------------------
// Each is only called once its precondition holds.

// Grabar, with a transformed graph shown: the results file dialog.
void runSaveDialog(ProgramState& st, toolkit::Ui& ui) {
    files::saveActiveWindow(st, ui);
}

// Gráficos V, C, I, g with a graph window open.
void runGraphCommand(ProgramState& st, toolkit::Ui& ui, const std::string& key) {
    if (key == "g") {
        graphs::switchGraphCommand(st, ui);
    } else if (key == "I") {
        graphs::resetLimitsCommand(st, ui);
    } else if (key == "C") {
        graphs::cursorCommand(st, ui);
    } else if (key == "V") {
        graphs::windowCommand(st, ui);
    }
}

// Calcular I, D, C, B, a, L with their preconditions met.
void runAnalysisCommand(ProgramState& st, toolkit::Ui& ui, const std::string& key) {
    if (key == "I")
        analysis::integratePeak(st, ui);
    else if (key == "D")
        analysis::computeDerivative(st, ui);
    else if (key == "C")
        analysis::computeTransmission(st, ui);
    else if (key == "B")
        analysis::evaluateAbsorptionEdge(st, ui);
    else if (key == "a")
        analysis::computeAttenuationCoefficient(st, ui);
    else if (key == "L")
        analysis::checkLambdaLaw(st, ui);
}

// --- helpers ---------------------------------------------------------------

void draw(vga::Screen& s, const toolkit::Menu& menu) {
    toolkit::drawPullDown(s, menu.header, menu.items);
}

void run(toolkit::Ui& ui, const toolkit::Menu& menu, MenuMemory& mem) {
    toolkit::runPullDown(ui, menu.header, menu.items, mem.hotKey, mem.current);
}

// A menu reopens on the item chosen last, except after Salir.
void presetUnlessSalir(MenuMemory& mem, const char* first) {
    if (mem.hotKey == "S") mem.hotKey = first;
}

bool bothLoaded(const ProgramState& st) {
    return st.attLoaded == 1 && st.unattLoaded == 1;
}
bool anyLoaded(const ProgramState& st) {
    return st.attLoaded == 1 || st.unattLoaded == 1;
}

// --- Fichero -----------------------------------------------------------------

// One Leer command: a successful read leaves no graph (the Fichero menu
// opens the raw spectra when it closes) and fits the limits to the data.
bool readInto(ProgramState& st, toolkit::Ui& ui, files::SpectrumSlot slot) {
    if (!files::readSpectrum(st, ui, slot)) return false;
    st.graphState = GRAPH_NONE;
    graphs::initLimits(st);
    return true;
}

// The Leer box below the Fichero menu (second level).
void leerBox(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    vga::Screen& s = ui.screen;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, m.leer.header);
    draw(s, m.leer);
    do {
        run(ui, m.leer, m.leerMem);
        if (m.leerMem.current == -1) break;
        const std::string key = m.leerMem.hotKey;
        if (key == "a") {
            if (readInto(st, ui, files::attenuatedSlot(st)) && bothLoaded(st)) {
                m.leerMem.current = -1;
                m.ficheroMem.current = -1;
            }
        } else if (key == "n") {
            if (readInto(st, ui, files::unattenuatedSlot(st)) && bothLoaded(st)) {
                m.leerMem.current = -1;
                m.ficheroMem.current = -1;
                m.leerMem.hotKey = "a";
            }
        } else if (key == "S") {
            m.leerMem.current = -1;
            m.ficheroMem.current = -1;
        }
    } while (m.leerMem.current != -1);
    m.leerMem.current = 1;
    toolkit::restoreAndRelease(s, st.saveBuffer2);
}

void grabar(ProgramState& st, toolkit::Ui& ui) {
    if (st.graphState == GRAPH_NONE) {
        refuse(st, ui, "  No hay ninguna ventana gráfica activa.");
    } else if (st.graphState == GRAPH_SPECTRA) {
        refuse(st, ui, "  En la ventana activa sólo hay datos sin transformar.");
    } else {
        runSaveDialog(st, ui);
    }
}

// After the Fichero menu: a spectrum read while no graph is shown opens the
// graph window on the raw spectra, with every derived result marked as not
// computed.
void openSpectraWindow(ProgramState& st, toolkit::Ui& ui) {
    if (!anyLoaded(st) || st.graphState != GRAPH_NONE) return;
    st.graphState = GRAPH_SPECTRA;
    st.transmissionDone = 0;
    st.attenCoefDone = 0;
    st.lambdaLawDone = 0;
    st.derivativeDone = 0;
    st.plotFrame = PlotFrame{};
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::drawGraphWindow(st, ui);
}

void ficheroMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    vga::Screen& s = ui.screen;
    st.saveBuffer1 = toolkit::saveUnderPullDown(s, m.fichero.header);
    m.ficheroMem.hotKey = "L";
    // Drawn and run once: any command, Salir or Esc closes it.
    draw(s, m.fichero);
    run(ui, m.fichero, m.ficheroMem);
    if (m.ficheroMem.current != -1) {
        const std::string key = m.ficheroMem.hotKey;
        if (key == "L") {
            leerBox(st, ui);
        } else if (key == "G") {
            grabar(st, ui);
        }
    }
    toolkit::restoreAndRelease(s, st.saveBuffer1);
    m.ficheroMem.current = 1;
    openSpectraWindow(st, ui);
}

// --- Parámetros, Gráficos, Calcular -------------------------------------------

// Opens a pull-down of the bar and runs it until its current item is -1 (Esc,
// Salir, or a command that closes it); onKey handles every other hot key.
// The screen under the menu is put back afterwards.
template <class OnKey>
void loopMenu(ProgramState& st, toolkit::Ui& ui, const toolkit::Menu& menu, MenuMemory& mem,
              const char* firstAfterSalir, OnKey&& onKey) {
    vga::Screen& s = ui.screen;
    presetUnlessSalir(mem, firstAfterSalir);
    st.saveBuffer1 = toolkit::saveUnderPullDown(s, menu.header);
    do {
        draw(s, menu);
        run(ui, menu, mem);
        if (mem.current == -1) break;
        const std::string key = mem.hotKey;
        if (key == "S") {
            mem.current = -1;
        } else {
            onKey(key);
        }
    } while (mem.current != -1);
    toolkit::restoreAndRelease(s, st.saveBuffer1);
    mem.current = 1;
}

bool isNumericParameterKey(const std::string& key) {
    return key.size() == 1 && std::string("ANEDCG").find(key[0]) != std::string::npos;
}

void parametrosMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    const std::int16_t graphBefore = st.graphState;
    const std::int16_t abscissaBefore = st.abscissaMode;
    loopMenu(st, ui, m.parametros, m.parametrosMem, "A", [&](const std::string& key) {
        if (isNumericParameterKey(key)) {
            enterParameter(st, ui, key[0]);
        } else if (key == "b") {
            if (chooseAbscissa(st, ui)) m.parametrosMem.current = -1;
        }
    });
    // Nothing is recomputed: the window is refitted and redrawn when what it
    // shows, or its abscissa, changed.
    if (st.graphState != GRAPH_NONE &&
        (st.graphState != graphBefore || st.abscissaMode != abscissaBefore)) {
        graphs::initLimits(st);
        graphs::drawGraphWindow(st, ui);
    }
}

void graficosMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    loopMenu(st, ui, m.graficos, m.graficosMem, "V", [&](const std::string& key) {
        if (key == "V" || key == "C" || key == "I" || key == "g") {
            if (st.graphState == GRAPH_NONE) {
                refuse(st, ui, "  No hay ventanas gráficas abiertas.");
            } else {
                runGraphCommand(st, ui, key);
            }
        }
    });
}

// The refusal message of a Calcular command, or nullptr when it may run.
const char* calcularRefusal(const ProgramState& st, const std::string& key) {
    if (key == "C") {
        if (!bothLoaded(st)) return "  No se han leido todos los espectros necesarios.";
    } else if (key == "a") {
        if (st.transmissionDone != 1) return "  No se ha calculado la curva de transmisión.";
    } else if (key == "L") {
        if (st.attenCoefDone != 1) {
            return "  No se ha calculado el coeficiente de atenuación lineal.";
        }
    } else if (key == "I" || key == "D") {
        if (!anyLoaded(st)) return "  No se ha leido ningún espectro.";
    } else if (key == "B") {
        if (st.transmissionDone != 1) return "  No se ha calculado la curva de transmisión.";
        if (st.graphState != GRAPH_TRANSMISSION) {
            return "  Antes de pulsar esta opción hay que dibujar la curva de transmisión.";
        }
    }
    return nullptr;
}

void calcularMenu(ProgramState& st, toolkit::Ui& ui) {
    Menus& m = st.menus;
    loopMenu(st, ui, m.calcular, m.calcularMem, "C", [&](const std::string& key) {
        if (key == "I" || key == "D" || key == "C" || key == "B" || key == "a" || key == "L") {
            if (const char* message = calcularRefusal(st, key)) {
                refuse(st, ui, message);
            } else {
                runAnalysisCommand(st, ui, key);
            }
        }
    });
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

}  // namespace core
