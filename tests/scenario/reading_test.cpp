// Reading a spectrum as the user meets it in the running program: every
// failure of the reader shows its messages in order, and what the Leer box
// leaves behind afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"

namespace {

using kvtest::contains;

std::string lines(int from, int to) {
    std::string s;
    for (int k = from; k <= to; ++k) {
        s += std::to_string(k) + ".5 " + std::to_string(10 * k) + " " + std::to_string(30 + k) +
             ".25\r\n";
    }
    return s;
}

struct Case {
    const char* what;
    const char* file;  // contents of BAD.DAT ("" : no such file)
    const char* typed;
    std::vector<const char*> messages;  // in the order they appear
    bool asksAgain;                     // the name dialog stays open
    int loaded;
    int count;
};

TEST(Reading, FailuresShowTheirMessagesInTheRunningProgram) {
    const std::string truncated = "heading\r\n" + lines(1, 610);
    const std::string good = "heading\r\n" + lines(1, 5);
    const Case cases[] = {
        {"missing file", "", "NOPE.DAT", {" Fichero no encontrado. "}, true, 0, 0},
        {"drive letter",
         "",
         "A:DATOS.DAT",
         {"  La unidad de disco no debe incluirse. "},
         true,
         0,
         0},
        {"two columns",
         "angle rate\r\n10.5 123\r\n11.5 124\r\n",
         "BAD.DAT",
         {"  Fichero con menos de tres columnas. ", "  Fichero con menos de dos puntos. "},
         false,
         0,
         0},
        {"decimal comma",
         "10,5 123 71.1\r\n11,5 124 72.1\r\n",
         "BAD.DAT",
         {"  Fichero con más de tres columnas. ", "  Fichero con menos de dos puntos. "},
         false,
         0,
         0},
        {"incomplete group",
         "10.5 123 71.1\r\n11.5 124 72.1\r\n12.5 125\r\n",
         "BAD.DAT",
         {" Se ha intentado leer más alla del final de un fichero."},
         false,
         0,
         0},
        {"word among the values",
         "10.5 123 71.1\r\n11.5 124 72.1\r\n12.5 abc 73.1\r\n",
         "BAD.DAT",
         {" Type mismatch."},
         false,
         0,
         0},
        {"one point",
         "10.5 123 71.1\r\n",
         "BAD.DAT",
         {"  Fichero con menos de dos puntos. "},
         false,
         0,
         0},
        {"610 points",
         truncated.c_str(),
         "BAD.DAT",
         {" No hay más espacio de memoria. Fichero truncado a 609 puntos."},
         false,
         1,
         609},
        {"good file", good.c_str(), "BAD.DAT", {}, false, 1, 5},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path dir = kvtest::tempDir("reading");
        if (*c.file) kvtest::writeFile(dir / "BAD.DAT", c.file);
        // Fichero, Leer, Espectro atenuado; the name; each message is
        // captured while its box waits, then dismissed.
        std::string script = std::string("F{enter}{enter}") + c.typed + "{enter}";
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            script += kvtest::textShot(dir / ("m" + std::to_string(i))) + " ";
        }
        // After a refused name the dialog asks again: Esc leaves it. Then
        // the Leer box (still open after a failure) is left with Esc.
        script += kvtest::textShot(dir / "after");
        if (c.asksAgain) script += "{esc}";
        script += "{esc}" + kvtest::textShot(dir / "bar");
        auto run = kvtest::runScript(dir, script);

        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_TRUE(
                contains(kvtest::fileRow(dir / ("m" + std::to_string(i)), 15), c.messages[i]))
                << "message " << i << ": " << kvtest::fileRow(dir / ("m" + std::to_string(i)), 15);
        }
        const std::string helpAfter = kvtest::fileRow(dir / "after", 30);
        if (c.asksAgain) {
            EXPECT_TRUE(contains(helpAfter, "Introducir el nombre del fichero con el espectro."))
                << helpAfter;
        } else {
            // Back in the Leer box, its entry highlighted.
            EXPECT_TRUE(contains(helpAfter, "Lectura del espectro atenuado.")) << helpAfter;
        }
        EXPECT_EQ(run->st->attenuated.loaded, c.loaded);
        EXPECT_EQ(run->st->attenuated.count, c.count);
        EXPECT_EQ(run->st->graphState, c.loaded ? core::GRAPH_SPECTRA : core::GRAPH_NONE);
        EXPECT_EQ(run->st->attenuated.fileName, c.loaded ? "BAD.DAT" : "");
        EXPECT_EQ(run->bells(), static_cast<long>(c.messages.size()));
        // Nothing is left open: back on the bar with Fichero highlighted.
        EXPECT_TRUE(contains(kvtest::fileRow(dir / "bar", 30),
                             "Lectura de los espectros y grabación de resultados."));
        EXPECT_TRUE(run->st->saveBuffer1.empty());
        EXPECT_TRUE(run->st->saveBuffer2.empty());
    }
}

}  // namespace
