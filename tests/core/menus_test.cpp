// The menu records filled at start-up: texts with their blanks and fixed
// widths, hot keys, positions, geometry, and the Espectro choice texts.
#include "core/menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "toolkit/text.h"
#include "vga/cp437.h"

namespace {

// Gives each test freshly built menus, so that one test's changes can't reach another. The state
// is created by the member initializer, before the constructor body fills its menus.
struct Built {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    Built() { core::buildMenus(st->menus); }
};

// Maps the short names in the case tables to the menu records. A name not listed here ends up at
// the Espectro box, so a new menu needs a line of its own before the last return.
const toolkit::Menu& menuNamed(const core::Menus& m, const std::string& name) {
    if (name == "main") return m.mainBar;
    if (name == "fileName") return m.boxes().fileName;
    if (name == "fichero") return m.boxes().fichero;
    if (name == "leer") return m.boxes().leer;
    if (name == "parametros") return m.boxes().parametros;
    if (name == "paramEntry") return m.boxes().paramEntry;
    if (name == "graficos") return m.boxes().graficos;
    if (name == "calcular") return m.boxes().calcular;
    if (name == "abscisa") return m.boxes().abscisa;
    return m.boxes().espectro;
}

TEST(Menus, HeadersHaveTheirGeometryTitlesAndColours) {
    // These values vary from menu to menu. The colours compared with plain numbers in the loop are
    // the same for all ten.
    struct Case {
        const char* menu;
        const char* title;  // UTF-8, before padding
        int count, row, left, right, titleColour;
    };
    const Case cases[] = {
        {"main", "", 5, 2, 2, 79, 6},
        {"fileName", " Nombre del Fichero", 1, 6, 16, 34, 14},
        // Fichero, Parámetros, Gráficos and Calcular have new entries above Salir.
        {"fichero", " Fichero", 9, 2, 8, 16, 14},
        {"leer", " Leer", 5, 4, 10, 30, 14},
        {"parametros", " Parámetros", 21, 2, 20, 38, 14},
        {"paramEntry", " ", 1, 6, 24, 42, 14},
        {"graficos", " Gráficos", 11, 2, 38, 56, 14},
        {"calcular", " Calcular", 20, 2, 53, 69, 14},
        {"abscisa", " Abscisa", 3, 17, 34, 41, 14},
        {"espectro", " Espectro", 3, 6, 55, 69, 14},
    };
    Built b;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        const toolkit::Menu& m = menuNamed(b.st->menus, c.menu);
        const toolkit::MenuHeader& h = m.header;
        // The title is converted to code page 437 before it is padded. The á of "Parámetros" takes
        // two bytes in UTF-8 but one there, so only after the conversion do 20 bytes mean 20
        // columns.
        EXPECT_EQ(h.title, toolkit::fit(vga::cp(c.title), 20));
        EXPECT_EQ(h.title.size(), 20u);
        EXPECT_EQ(h.count, c.count);
        EXPECT_EQ(h.row, c.row);
        EXPECT_EQ(h.left, c.left);
        EXPECT_EQ(h.right, c.right);
        EXPECT_EQ(h.titleColour, c.titleColour);
        EXPECT_EQ(h.itemColour, 2);
        EXPECT_EQ(h.selectedColour, 14);
        EXPECT_EQ(h.hotKeyColour, 14);
        EXPECT_EQ(h.shadowColour, 1);
        EXPECT_EQ(h.borderColour, 11);
        EXPECT_EQ(h.helpColour, 1);
        EXPECT_EQ(h.helpBackground, 3);
        EXPECT_EQ(h.menuBackground, 3);
        EXPECT_EQ(h.selectedBackground, 0);
        // Index 0 unused, then one record per item.
        EXPECT_EQ(m.items.size(), static_cast<std::size_t>(c.count) + 1);
    }
}

TEST(Menus, ItemRecordsKeepTheirBlanksAndFieldWidths) {
    struct Case {
        const char* menu;
        int index;
        const char* text;  // UTF-8 as shown, without the padding
        const char* hotKey;
        // Counted from 1 in the converted title, with the leading blank as the first character. In
        // " Líneas" the n is at 4, because í is a single character in code page 437.
        int pos;
        const char* help;
    };
    const Case cases[] = {
        {"main", 1, " Fichero", "F", 2, "Lectura de los espectros y grabación de resultados."},
        {"main", 5, " Salir", "S", 2, "Salir a DOS."},
        {"leer", 1, " Espectro atenuado", "a", 11, " Lectura del espectro atenuado."},
        {"leer", 5, " Salir", "S", 2, "Volver al menú Leer."},
        {"parametros", 3, " Fondo Esp. No Aten.", "N", 13,
         "Lectura del fondo (1/s) del espectro no atenuado."},
        {"parametros", 13, " Abscisa espectros", "b", 3,
         "Elegir lambda o ángulo como abscisa de los espectros"},
        {"graficos", 7, " Conmutar gráfica", "g", 11, "Cambiar la ventana gráfica activa."},
        {"graficos", 3, " Cursor", "C", 2,
         "Cursor sobre la ventana gráfica activa. Para variar la resolución pulsar: 1-9."},
        // No spacer between 5 and 6, nor between 8 and 9.
        {"calcular", 6, " Borde absorción", "B", 2, "Evaluación gráfica del borde de absorción."},
        {"calcular", 8, " Coef. atenuación", "a", 8,
         "Evaluación del coeficiente de atenuación lineal."},
        {"calcular", 9, " Ley lambda 3", "L", 2,
         "Comprobación de la ley lambda cubo (µ = Ck * lambda^S)."},
        {"abscisa", 3, " Lambda", "L", 2, "Dibuja los espectros en función de lambda."},
        // The entries added above Salir.
        {"parametros", 15, " Absorbente", "r", 6,
         "Material del absorbente: símbolo o fórmula química (Zr, Cu, Al, NaCl...)."},
        {"parametros", 18, " Anodo", "o", 4,
         "Elemento del ánodo del tubo (líneas K para Calibrar)."},
        {"calcular", 11, " Espesor", "E", 2,
         "Espesor de la lámina: -ln T = µ d con µ de las tablas del absorbente."},
        {"calcular", 12, " Calibrar", "r", 7,
         "Error de cero a partir de las líneas K del ánodo en el espectro no atenuado."},
        {"calcular", 14, " Duane-Hunt", "H", 8,
         "Constante de Planck a partir de los límites de un fichero de varias tensiones."},
        {"calcular", 15, " Líneas", "n", 4,
         "Líneas del ánodo en todos los órdenes: desplazamiento angular y lambdas, o 2d."},
        {"calcular", 16, " Tiempo muerto", "T", 2,
         "Tiempo muerto del contador: la transmisión en las líneas K frente a las tablas."},
        {"calcular", 17, " Moseley", "M", 2,
         "Ley de Moseley: bordes K de varios absorbentes, apantallamiento y Rydberg."},
        {"calcular", 18, " Beer-Lambert", "-", 6,
         "Coeficiente de atenuación µ de una serie de espesores: ln N = ln N0 - µ d."},
        {"calcular", 20, " Salir", "S", 2, "Volver al menú principal."},
        // The entries added above Salir, and Salir below them.
        {"fichero", 5, " Exportar", "E", 2,
         "Grabar la gráfica activa como CSV, con los nombres, las unidades y las sigmas."},
        {"fichero", 7, " Informe", "I", 2,
         "Grabar el informe de laboratorio de todo lo calculado (HTML)."},
        {"fichero", 9, " Salir", "S", 2, "Volver al menú principal."},
        {"parametros", 19, " Tiempo de medida", "T", 2,
         "Tiempo de medida por punto (s) de los espectros que no lo traen; 0: desconocido."},
        {"parametros", 21, " Salir", "S", 2, "Volver al menú principal."},
        {"graficos", 9, " Barras de error", "B", 2,
         "Dibujar o quitar las barras de error (más/menos sigma) de las gráficas."},
        {"graficos", 11, " Salir", "S", 2, "Volver al menú principal."},
        {"espectro", 3, " 2 ", "2", 2, "Espectro atenuado."},
    };
    Built b;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.index));
        // at() throws on an index past the end, so a menu that has lost entries fails here instead
        // of reading beyond its records.
        const toolkit::MenuItem& it = menuNamed(b.st->menus, c.menu).items.at(c.index);
        // The lengths are checked on their own because the comparisons below build their expected
        // texts with the same fit() and would not show a wrong width by themselves.
        EXPECT_EQ(it.title.size(), 21u);
        EXPECT_EQ(it.help.size(), 80u);
        EXPECT_EQ(it.title, toolkit::fit(vga::cp(c.text), 21));
        EXPECT_EQ(it.help, toolkit::fit(vga::cp(c.help), 80));
        EXPECT_EQ(it.hotKey, c.hotKey);
        EXPECT_EQ(it.hotKeyPos, c.pos);
    }
    // The hot key is the character shown at its position.
    const toolkit::MenuItem& aten = b.st->menus.boxes().leer.items[1];
    // The position counts from 1 and the string from 0: position 11 in " Espectro atenuado" is
    // index 10, the small a of the second word.
    EXPECT_EQ(aten.title[static_cast<std::size_t>(aten.hotKeyPos) - 1], 'a');
}

TEST(Menus, SpacersAndEntryFramesAreEmptyRecords) {
    Built b;
    const core::Menus& m = b.st->menus;
    // Points into the menus owned by b, which lives until the end of the test.
    struct Slot {
        const toolkit::Menu* menu;
        int index;
    };
    // The last two slots are not gaps between items but the single records of the boxes for a
    // typed entry, which have no text or key of their own either.
    const Slot spacers[] = {
        {&m.boxes().fichero, 2},     {&m.boxes().fichero, 4},  {&m.boxes().fichero, 6},
        {&m.boxes().fichero, 8},     {&m.boxes().leer, 2},     {&m.boxes().parametros, 2},
        {&m.boxes().parametros, 14}, {&m.boxes().graficos, 8}, {&m.boxes().calcular, 7},
        {&m.boxes().calcular, 10},   {&m.boxes().abscisa, 2},  {&m.boxes().fileName, 1},
        {&m.boxes().paramEntry, 1}};
    for (const Slot& s : spacers) {
        const toolkit::MenuItem& it = s.menu->items.at(s.index);
        EXPECT_TRUE(toolkit::rtrim(it.title).empty()) << s.index;
        EXPECT_TRUE(it.hotKey.empty()) << s.index;
        // Zero or less marks a record without a hot key. The uniqueness test below passes over
        // records by this same rule.
        EXPECT_LE(it.hotKeyPos, 0) << s.index;
        EXPECT_TRUE(toolkit::rtrim(it.help).empty()) << s.index;
    }
}

// A pull-down takes a typed letter in either case, so no two items of one
// menu may share a hot key that way, and each hot key is the letter shown
// at its position.
TEST(Menus, HotKeysAreUniqueInEitherCaseAndShownInTheirItems) {
    Built b;
    // The boxes fileName and paramEntry are left out, since their only record has no hot key.
    for (const char* name :
         {"main", "fichero", "leer", "parametros", "graficos", "calcular", "abscisa", "espectro"}) {
        SCOPED_TRACE(name);
        const toolkit::Menu& m = menuNamed(b.st->menus, name);
        std::vector<char> seen;
        // Starts at 1 because record 0 is unused.
        for (std::size_t k = 1; k < m.items.size(); ++k) {
            const toolkit::MenuItem& it = m.items[k];
            if (it.hotKeyPos <= 0) continue;
            ASSERT_EQ(it.hotKey.size(), 1u) << k;
            // Folding to lower case makes "a" and "A" count as the same key. The cast to unsigned
            // char is needed because tolower is undefined for negative values, which a plain char
            // may hold.
            const char key =
                static_cast<char>(std::tolower(static_cast<unsigned char>(it.hotKey[0])));
            EXPECT_EQ(std::count(seen.begin(), seen.end(), key), 0) << it.hotKey << " at " << k;
            seen.push_back(key);
            // The Espectro titles are set from the file names.
            if (std::string(name) != "espectro") {
                // The title is compared with the key as stored, not with the folded one, so the
                // case must agree as well: "N" needs the capital of "No", not the n in "Fondo".
                EXPECT_EQ(it.title[static_cast<std::size_t>(it.hotKeyPos) - 1], it.hotKey[0]) << k;
            }
        }
    }
}

TEST(Menus, LongTextsAreCutToTheirFields) {
    Built b;
    // The longest help of the program has 79 characters and still fits.
    const std::string help =
        vga::cp("Lectura de la constante para corregir el efecto del tiempo muerto del detector.");
    // 79 characters in a field of 80 leave a single blank at the end.
    EXPECT_EQ(b.st->menus.boxes().parametros.items[9].help, help + " ");
    // " Espectro no atenuado" fills the 21-character field exactly.
    EXPECT_EQ(b.st->menus.boxes().leer.items[3].title, " Espectro no atenuado");
}

TEST(Menus, SpectrumChoiceShowsBothFileNamesCutTo21) {
    Built b;
    core::ProgramState& st = *b.st;
    // The unattenuated spectrum belongs to record 1 and the attenuated one to record 3, with a
    // record between them that the test leaves alone.
    st.unattenuated.fileName = "SINFILT.DAT";
    st.attenuated.fileName = "A_VERY_LONG_NAME_OF_A_SPECTRUM.DAT";
    core::fillSpectrumChoice(st);
    EXPECT_EQ(st.menus.boxes().espectro.items[1].title, toolkit::fit(" 1 SINFILT.DAT", 21));
    // The prefix " 2 " takes three of the 21 characters, which leaves 18 for the name:
    // "A_VERY_LONG_NAME_O".
    EXPECT_EQ(st.menus.boxes().espectro.items[3].title, " 2 A_VERY_LONG_NAME_O");
    // Hot keys and help are not touched.
    EXPECT_EQ(st.menus.boxes().espectro.items[1].hotKey, "1");
    // This is still the help that buildMenus gave the record; filling in the names changes the
    // titles alone.
    EXPECT_EQ(toolkit::rtrim(st.menus.boxes().espectro.items[3].help), "Espectro atenuado.");

    // A second fill with shorter names leaves nothing of the first.
    st.attenuated.fileName = "B.DAT";
    core::fillSpectrumChoice(st);
    EXPECT_EQ(st.menus.boxes().espectro.items[3].title, toolkit::fit(" 2 B.DAT", 21));
}

}  // namespace

// Unlike the test above, this one compares the keys exactly as stored, so "a" and "A" would pass
// as different. It does check the Espectro titles, which still hold the texts from buildMenus
// because no file names have been filled in.
TEST(Menus, NoTwoItemsOfAMenuShareAHotKey) {
    Built b;
    const core::Menus& m = b.st->menus;
    // A list of pointers, so that the menus are looked at in place and not copied.
    for (const toolkit::Menu* menu : std::initializer_list<const toolkit::Menu*>{
             &m.mainBar, &m.boxes().fichero, &m.boxes().leer, &m.boxes().parametros,
             &m.boxes().graficos, &m.boxes().calcular, &m.boxes().abscisa, &m.boxes().espectro}) {
        std::set<std::string> keys;
        for (const toolkit::MenuItem& it : menu->items) {
            // Passes over the unused record 0 and the spacers. It also guards the substr below,
            // where a position of 0 minus 1 would wrap to a huge index and throw.
            if (it.hotKey.empty()) continue;
            // insert() reports false in second when the key is already in the set, which is how a
            // repeated key shows up.
            EXPECT_TRUE(keys.insert(it.hotKey).second) << menu->header.title << ": " << it.hotKey;
            // The hot key is the character shown at its position.
            EXPECT_EQ(it.title.substr(static_cast<std::size_t>(it.hotKeyPos) - 1, 1), it.hotKey)
                << it.title;
        }
    }
}
