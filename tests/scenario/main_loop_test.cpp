// The main loop as the user meets it: the refusal of every command whose
// precondition fails (message read off row 15 while the box waits), the
// presets of the Leer box, reading both spectra, and what the Fichero menu
// leaves when it closes. States the menus cannot reach yet are set directly
// and the loop is run on them.
#include "app/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"
#include "vga/screen.h"

namespace {

// A spectrum file of n points (CR LF, two heading lines).
std::string spectrumFile(int n, int rateBase) {
    std::string f = "Test spectrum\r\nangle rate lambda\r\n";
    for (int i = 0; i < n; ++i) {
        f += std::to_string(5 + i) + ".0 " + std::to_string(rateBase + 10 * i) + " " +
             std::to_string(35 + i) + ".5\r\n";
    }
    return f;
}

// Drive C: with two spectra and no configuration file (spectra are then
// looked for in the current directory of C:).
struct Drive {
    std::filesystem::path dir = kvtest::tempDir("mainloop");
    Drive() {
        kvtest::writeFile(dir / "ATEN.DAT", spectrumFile(7, 50));
        kvtest::writeFile(dir / "NOATEN.DAT", spectrumFile(5, 200));
    }
    // Script directive writing the screen text to `name` in this folder.
    std::string text(const std::string& name) const { return kvtest::textShot(dir / name); }
    // Text row r (1..30) of a screen-text snapshot.
    std::string row(const std::string& name, int r) const { return kvtest::fileRow(dir / name, r); }
};

using kvtest::contains;

TEST(MainLoop, EveryRefusalWithNothingLoadedShowsItsMessage) {
    struct Case {
        const char* keys;  // from the main bar: menu, then command
        const char* message;
    };
    // In each menu the refused command leaves the menu open, so the next
    // command is typed into it directly; Gráficos and Calcular are left
    // with Esc.
    const Case cases[] = {
        {"FG", "  No hay ninguna ventana gráfica activa."},
        {"GV", "  No hay ventanas gráficas abiertas."},
        {"C", "  No hay ventanas gráficas abiertas."},
        {"I", "  No hay ventanas gráficas abiertas."},
        {"g", "  No hay ventanas gráficas abiertas."},
        {"{esc}CC", "  No se han leido todos los espectros necesarios."},
        {"a", "  No se ha calculado la curva de transmisión."},
        {"L", "  No se ha calculado el coeficiente de atenuación lineal."},
        {"I", "  No se ha leido ningún espectro."},
        {"D", "  No se ha leido ningún espectro."},
        {"B", "  No se ha calculado la curva de transmisión."},
    };
    Drive d;
    std::string script;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        script += cases[i].keys + d.text("m" + std::to_string(i)) + " ";
    }
    script += "{esc}";
    auto run = kvtest::runScript(d.dir, script);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].message);
        EXPECT_TRUE(contains(d.row("m" + std::to_string(i), 15), cases[i].message));
        EXPECT_TRUE(
            contains(d.row("m" + std::to_string(i), 30), "Pulsar cualquier tecla para continuar."));
    }
    EXPECT_EQ(run->bells(), static_cast<long>(std::size(cases)));
    EXPECT_FALSE(run->exited);
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.graphState, core::GRAPH_NONE);
    EXPECT_EQ(
        st.attenuated.loaded + st.unattenuated.loaded + st.transmissionDone + st.attenCoefDone, 0);
    // The menus keep the command chosen last for the next opening.
    EXPECT_EQ(st.menus.graficosMem.hotKey, "g");
    EXPECT_EQ(st.menus.calcularMem.hotKey, "B");
    EXPECT_EQ(st.menus.calcularMem.current, 1);
    EXPECT_TRUE(st.saveBuffer1.empty());
    EXPECT_TRUE(st.saveBuffer2.empty());
}

TEST(MainLoop, GrabarClosesTheFicheroMenuAfterItsRefusal) {
    Drive d;
    // The first Grabar: no graph. Then one spectrum is read, which opens the
    // raw spectra, and Grabar is refused with the other message.
    auto run = kvtest::runScript(d.dir, "FG " + d.text("after") + "FLaATEN.DAT{enter}{esc}" + "FG" +
                                            d.text("raw") + " " + d.text("closed"));
    EXPECT_EQ(run->st->attenuated.loaded, 1);
    EXPECT_EQ(run->st->graphState, core::GRAPH_SPECTRA);
    EXPECT_TRUE(
        contains(d.row("raw", 15), "  En la ventana activa sólo hay datos sin transformar."));
    // Back on the bar, Fichero highlighted, its help shown.
    for (const char* shot : {"after", "closed"}) {
        EXPECT_TRUE(
            contains(d.row(shot, 30), "Lectura de los espectros y grabación de resultados."))
            << shot;
    }
    EXPECT_EQ(run->st->menus.ficheroMem.current, 1);
}

TEST(MainLoop, LeerBoxReopensOnTheItemChosenLast) {
    Drive d;
    const std::string script =
        // Fichero opens on Leer; Leer on its first item.
        "F" + d.text("fichero") + "L" + d.text("first") +
        // Salir closes both boxes; the box then reopens on Salir.
        "S" + d.text("bar") + "F{enter}" + d.text("salir") +
        // A cancelled read keeps the box open, on the item chosen.
        "a{esc}" + d.text("cancelled") + "{esc}" +
        // One spectrum read in a visit keeps the box open; the next visit
        // opens on it again.
        "F{enter}aATEN.DAT{enter}" + d.text("oneRead") + "{esc}F{enter}" + d.text("again") +
        // Both read: the box closes, and after a read through n it opens on
        // the attenuated spectrum.
        "nNOATEN.DAT{enter}" + d.text("both") + "F{enter}" + d.text("reopened");
    auto run = kvtest::runScript(d.dir, script);

    const std::string aten = " Lectura del espectro atenuado.";
    struct Expect {
        const char* shot;
        std::string help;
    };
    const Expect expects[] = {
        {"fichero", "Lectura de los espectros."},
        {"first", aten},
        {"bar", "Lectura de los espectros y grabación de resultados."},
        {"salir", "Volver al menú Leer."},
        {"cancelled", aten},
        {"oneRead", aten},
        {"again", aten},
        {"both", "Lectura de los espectros y grabación de resultados."},
        {"reopened", aten},
    };
    for (const Expect& e : expects) {
        // The help line starts in column 1: the leading blank is kept.
        EXPECT_EQ(d.row(e.shot, 30).substr(0, e.help.size()), e.help) << e.shot;
    }
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.attenuated.loaded, 1);
    EXPECT_EQ(st.unattenuated.loaded, 1);
}

TEST(MainLoop, BothSpectraReadInOneVisitCloseBothBoxesAndShowTheRawSpectra) {
    // The demo drive itself: reading writes nothing there. The snapshot goes
    // to a folder of its own.
    Drive d;
    auto run = kvtest::runScript(kvtest::demoDir(),
                                 "FLaMO_ZR.DAT{enter}nMO_SIN.DAT{enter}" + d.text("bar"));
    const core::ProgramState& st = *run->st;
    EXPECT_EQ(st.attenuated.loaded, 1);
    EXPECT_EQ(st.unattenuated.loaded, 1);
    EXPECT_EQ(st.attenuated.count, 271);
    EXPECT_EQ(st.unattenuated.count, 271);
    EXPECT_EQ(st.attenuated.fileName, "MO_ZR.DAT");
    EXPECT_EQ(st.unattenuated.fileName, "MO_SIN.DAT");
    EXPECT_EQ(st.graphState, core::GRAPH_SPECTRA);
    EXPECT_EQ(st.transmissionDone + st.attenCoefDone + st.lambdaLawDone + st.derivativeDone, 0);
    EXPECT_EQ(st.menus.leerMem.current, 1);
    EXPECT_EQ(st.menus.ficheroMem.current, 1);
    EXPECT_TRUE(st.saveBuffer1.empty());
    EXPECT_TRUE(st.saveBuffer2.empty());
    // Back on the bar: its help line, not the Leer box's.
    EXPECT_TRUE(contains(d.row("bar", 30), "Lectura de los espectros y grabación de resultados."));
}

TEST(MainLoop, EscOnTheBarAsksTheExitQuestion) {
    Drive d;
    auto run = kvtest::runScript(
        d.dir, "{right}{esc}" + d.text("question") + "n" + d.text("back") + "S" + d.text("again"));
    EXPECT_TRUE(contains(d.row("question", 15), "¿Salir del programa? (S/N)......."));
    EXPECT_TRUE(contains(d.row("again", 15), "¿Salir del programa? (S/N)......."));
    // Cancelled: back on the entry highlighted when Esc was pressed.
    EXPECT_TRUE(contains(d.row("back", 30), "Entrada de los parámetros del cálculo."));
    EXPECT_FALSE(run->exited);
}

// --- the dispatch run directly on a prepared state --------------------------

// The main loop on a state set by the test, keys from a script; each {text}
// directive records the screen text at that moment.
struct Direct : kvtest::Direct {
    using kvtest::Direct::Direct;
    // Runs the loop until the script is used up; true when it ended through
    // the exit question.
    bool runLoop() {
        try {
            app::runMainLoop(*st, *ui);
            return true;
        } catch (const platform::ProgramEnd&) {
            return false;
        }
    }
};

TEST(MainLoopDispatch, CalcularPreconditionsInTheirOrder) {
    const std::string transmission = "  No se ha calculado la curva de transmisión.";
    const std::string drawFirst =
        "  Antes de pulsar esta opción hay que dibujar la curva de transmisión.";
    struct Case {
        const char* name;
        std::int16_t att, unatt, transmissionDone, attenCoefDone, graphState;
        const char* key;
        std::string message;
    };
    const Case cases[] = {
        {"C with one spectrum", 1, 0, 0, 0, 1, "C",
         "  No se han leido todos los espectros necesarios."},
        {"C with the other one", 0, 1, 0, 0, 1, "C",
         "  No se han leido todos los espectros necesarios."},
        {"a without transmission", 1, 1, 0, 0, 1, "a", transmission},
        {"L without coefficient", 1, 1, 1, 0, 2, "L",
         "  No se ha calculado el coeficiente de atenuación lineal."},
        {"B: transmission checked first", 1, 1, 0, 0, 5, "B", transmission},
        {"B with the derivative shown", 1, 1, 1, 0, 5, "B", drawFirst},
        {"B with the raw spectra shown", 1, 1, 1, 0, 1, "B", drawFirst},
        {"B with the coefficient shown", 1, 1, 1, 1, 3, "B", drawFirst},
        {"B with the ln-ln plot shown", 1, 1, 1, 1, 4, "B", drawFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d(std::string("C") + c.key + "{text m} ");
        d.st->attenuated.loaded = c.att;
        d.st->unattenuated.loaded = c.unatt;
        d.st->transmissionDone = c.transmissionDone;
        d.st->attenCoefDone = c.attenCoefDone;
        d.st->graphState = c.graphState;
        EXPECT_FALSE(d.runLoop());
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 15), c.message)) << d.row(0, 15);
        EXPECT_EQ(d.ui->bells, 1);
        // Refused: nothing changed, and the menu is still open.
        EXPECT_EQ(d.st->graphState, c.graphState);
        EXPECT_EQ(d.st->transmissionDone, c.transmissionDone);
        EXPECT_NE(d.st->menus.calcularMem.current, -1);
    }
}

TEST(MainLoopDispatch, GrabarRefusalDependsOnTheGraphShown) {
    struct Case {
        std::int16_t graphState;
        const char* message;
    };
    const Case cases[] = {
        {core::GRAPH_NONE, "  No hay ninguna ventana gráfica activa."},
        {core::GRAPH_SPECTRA, "  En la ventana activa sólo hay datos sin transformar."},
    };
    for (const Case& c : cases) {
        Direct d("FG{text m} ");
        d.st->graphState = c.graphState;
        d.runLoop();
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 15), c.message)) << d.row(0, 15);
        EXPECT_EQ(d.st->graphState, c.graphState);
    }
}

TEST(MainLoopDispatch, MenusReopenOnTheLastItemOrAfterSalirOnTheirFirstCommand) {
    struct Case {
        const char* keys;  // from the bar; the snapshot is taken at the reopening
        const char* help;  // help line of the item highlighted then
    };
    // A refused command is answered with a blank and the menu left with Esc.
    const Case cases[] = {
        {"GSG", "Ajuste de los límites del dibujo."},
        {"GI {esc}G", "Inicialización de los límites de la gráfica."},
        {"CSC", "Calcula la curva de transmisión; T = (r * F^r - f2)/(R * F^R - f1)."},
        {"CD {esc}C", "Calcula la derivada del espectro de rayos X."},
        {"PSP", "Lectura del fondo (1/s) del espectro atenuado."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Direct d(std::string(c.keys) + "{text m}{esc}");
        d.runLoop();
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_TRUE(contains(d.row(0, 30), c.help)) << d.row(0, 30);
    }
}

TEST(MainLoopDispatch, FicheroOpensTheRawSpectraOnlyWhenNoGraphIsShown) {
    struct Case {
        const char* name;
        std::int16_t att, unatt, graphBefore, graphAfter, doneAfter;
    };
    // Every derived result is marked as done before Fichero is opened and
    // left with Esc.
    const Case cases[] = {
        {"spectrum read, no graph", 1, 0, core::GRAPH_NONE, core::GRAPH_SPECTRA, 0},
        {"the other spectrum read, no graph", 0, 1, core::GRAPH_NONE, core::GRAPH_SPECTRA, 0},
        {"nothing read", 0, 0, core::GRAPH_NONE, core::GRAPH_NONE, 1},
        {"transmission shown", 1, 1, core::GRAPH_TRANSMISSION, core::GRAPH_TRANSMISSION, 1},
        {"derivative shown", 1, 0, core::GRAPH_DERIVATIVE, core::GRAPH_DERIVATIVE, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Direct d("F{esc}");
        core::ProgramState& st = *d.st;
        st.attenuated.loaded = c.att;
        st.unattenuated.loaded = c.unatt;
        st.graphState = c.graphBefore;
        st.transmissionDone = st.attenCoefDone = st.lambdaLawDone = st.derivativeDone = 1;
        st.plotFrame = core::PlotFrame{10, 20, 30, 40};
        d.runLoop();
        EXPECT_EQ(st.graphState, c.graphAfter);
        for (std::int16_t done :
             {st.transmissionDone, st.attenCoefDone, st.lambdaLawDone, st.derivativeDone})
            EXPECT_EQ(done, c.doneAfter);
        // Opening the window sets the plot frame to its standard place.
        const bool opened = c.graphAfter != c.graphBefore;
        EXPECT_EQ(st.plotFrame.left, opened ? 120 : 10);
        EXPECT_EQ(st.plotFrame.bottom, opened ? 395 : 40);
    }
}

TEST(MainLoopDispatch, MenusRestoreTheScreenTheyCover) {
    // Each menu opened and left with Esc: the frame is as before.
    for (const char* menu : {"F", "P", "G", "C"}) {
        Direct d(std::string(menu) + "{esc}");
        // Something to cover: a pattern over the whole work area.
        for (int y = 41; y < 464; y += 7) d.screen->fillRect(0, y, 639, y + 2, (y / 7) % 16);
        std::vector<std::uint8_t> before = d.frame();
        before.resize(vga::kWidth * 464);
        d.runLoop();
        const std::vector<std::uint8_t> after = d.frame();
        std::size_t changed = 0;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // The bar (rows 0..50) shows the highlight; compare the rest.
            if (i / vga::kWidth > 50 && before[i] != after[i]) ++changed;
        }
        EXPECT_EQ(changed, 0u) << menu;
        EXPECT_TRUE(d.st->saveBuffer1.empty()) << menu;
    }
}

}  // namespace
