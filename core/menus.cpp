// The contents of every menu. The texts are written here in UTF-8 and stored
// in code page 437, padded or cut to their fixed field widths: titles 20
// characters, item texts 21, help texts 80.
#include "core/menus.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "toolkit/text.h"
#include "vga/cp437.h"

namespace core {
namespace {

// Widths count bytes of code page 437, where a character is one byte, so they are also screen
// columns. The longest item text, " Espectro no atenuado", fills its 21 exactly; one more letter
// would be cut.
constexpr std::size_t kTitleWidth = 20;
constexpr std::size_t kItemWidth = 21;
constexpr std::size_t kHelpWidth = 80;

// One row of an item table; a row with an empty text is a spacer.
struct ItemRow {
    const char* text;  // UTF-8
    // The key as the Spanish table names it. It also identifies the command when a translation
    // shows another key (see makeItem).
    const char* hotKey;
    // Position of the key's letter in text, counted from 1 in characters and not in UTF-8 bytes,
    // the leading blank included: in " Líneas" the n is at 4, although í takes two bytes.
    int hotKeyPos;
    const char* help;  // UTF-8
};

// The help is empty too, and it has to be: makeItem leaves a record blank only when both text and
// help are empty.
constexpr ItemRow kSpacer{"", "", 0, ""};

// Geometry of a header; the colours are those every menu of the program
// shares (the menu bar differs only in its title colour, never shown).
struct HeaderRow {
    const char* title;  // UTF-8
    // count is the number of records with the spacers included, and it must match the table:
    // Fichero has 5 entries and 4 spacers, hence 9.
    int count, row, left, right, titleColour;
};

// A text (UTF-8) in code page 437, cut or padded to `width`, made once.
std::string field(std::string_view utf8, std::size_t width) {
    std::string out;
    out.reserve(std::max(width, utf8.size()));
    // Converted before the resize, so that the width applies to characters on the screen and no
    // two-byte letter is cut in half. " Gráficos" is 10 bytes in UTF-8 but 9 here, and gets 11
    // blanks to reach 20.
    vga::appendCp(out, utf8);
    out.resize(width, ' ');
    return out;
}

// The Spanish of a text of the tables, without its context (as
// toolkit::say gives it without a catalogue).
std::string_view spanish(std::string_view utf8) {
    // Drops all up to and including each \4 in turn, so what follows the last one remains; a text
    // without the mark comes back whole. The result is a view into the argument and lives no
    // longer than it.
    for (std::size_t mark; (mark = utf8.find('\4')) != std::string_view::npos;)
        utf8.remove_prefix(mark + 1);
    return utf8;
}

// Turns a table row into a menu record by one of two routes: straight from the Spanish when there
// is no catalogue, else through the catalogue's text, key and key position, which must be taken
// together because a translated word may have its key elsewhere.
toolkit::MenuItem makeItem(const ItemRow& entry, const toolkit::Texts* texts) {
    toolkit::MenuItem item;
    // Spacers stay empty: no text, no hot key, no help.
    if (entry.text[0] == '\0' && entry.help[0] == '\0') return item;
    if (texts == nullptr) {
        item.title = field(entry.text, kItemWidth);
        item.hotKey = vga::cp(entry.hotKey);
        item.hotKeyPos = entry.hotKeyPos;
        // Set only when the stored key is not the table's, which without a catalogue takes a key
        // that the conversion to code page 437 changes. For the plain ASCII keys command keeps its
        // default.
        if (item.hotKey != entry.hotKey) item.command = entry.hotKey;
        item.help = field(spanish(entry.help), kHelpWidth);
        return item;
    }
    const toolkit::EntryText e =
        toolkit::entryText(texts, entry.text, entry.hotKey, entry.hotKeyPos);
    item.title = field(e.text, kItemWidth);
    item.hotKey = vga::cp(e.hotKey);
    item.hotKeyPos = e.hotKeyPos;
    // A translated key no longer tells which entry was chosen, so the table's key is kept beside
    // it: if S were shown as Q, hotKey would be "Q" and command "S".
    if (item.hotKey != entry.hotKey) item.command = entry.hotKey;
    // What say returns is only fitted, whereas the entry's text and key above still go through the
    // conversion from UTF-8.
    item.help = toolkit::fit(toolkit::say(texts, entry.help), kHelpWidth);
    return item;
}

void fill(toolkit::Menu& menu, const HeaderRow& h, std::initializer_list<ItemRow> items,
          const toolkit::Texts* texts) {
    toolkit::MenuHeader& header = menu.header;
    // Back to the defaults first, so that a menu filled a second time keeps nothing of its former
    // header.
    header = toolkit::MenuHeader{};
    header.title = texts == nullptr ? field(spanish(h.title), kTitleWidth)
                                    : toolkit::fit(toolkit::say(texts, h.title), kTitleWidth);
    header.count = h.count;
    header.row = h.row;
    header.left = h.left;
    header.right = h.right;
    header.itemColour = 2;
    header.selectedColour = 14;
    header.hotKeyColour = 14;
    header.shadowColour = 1;
    header.borderColour = 11;
    header.titleColour = h.titleColour;
    header.helpColour = 1;
    header.helpBackground = 3;
    header.menuBackground = 3;
    header.selectedBackground = 0;

    // Index 0 is never used; records 1..count follow the table, and any
    // record the table leaves out stays a spacer.
    menu.items.assign(static_cast<std::size_t>(h.count) + 1, toolkit::MenuItem{});
    std::size_t k = 1;
    for (const ItemRow& entry : items) {
        // Rows beyond count are dropped without notice. A row added to a table needs a larger
        // count in its header, or the last row, often Salir, disappears.
        if (k >= menu.items.size()) break;
        menu.items[k++] = makeItem(entry, texts);
    }
}

const char* const kBackToMain = "Volver al menú principal.";

}  // namespace

// Fills the menu bar at once and leaves the boxes to the first call of Menus::boxes. Call it again
// to change the language; a null texts gives the Spanish of the tables.
void buildMenus(Menus& menus, const toolkit::Texts* texts) {
    const auto fill = [texts](toolkit::Menu& menu, const HeaderRow& h,
                              std::initializer_list<ItemRow> items) {
        // Qualified because the lambda has the same name and hides the function.
        core::fill(menu, h, items, texts);
    };
    fill(menus.mainBar, {"", 5, 2, 2, 79, 6},
         {
             {" Fichero", "F", 2, "Lectura de los espectros y grabación de resultados."},
             {" Parámetros", "P", 2, "Entrada de los parámetros del cálculo."},
             {" Gráficos", "G", 2, "Actualización de los gráficos."},
             {" Calcular", "C", 2, "Cálculos con los espectros de rayos X."},
             {" Salir", "S", 2, "Salir a DOS."},
         });
    // Only the pointer is kept, and boxes() reads through it later, so the catalogue must still
    // exist when the boxes are built.
    menus.texts = texts;
    // Discards boxes made in the former language; without this boxes() would go on returning them.
    // References obtained from boxes() before this point are no longer valid.
    menus.built.reset();
}

// Builds all the boxes on the first call after buildMenus and returns the same ones afterwards.
// Callers get them writable, so a title changed by one of them stays changed until buildMenus runs
// again.
MenuBoxes& Menus::boxes() const {
    if (built) return *built;
    MenuBoxes& menus = built.emplace();
    const toolkit::Texts* const language = texts;
    const auto fill = [language](toolkit::Menu& menu, const HeaderRow& h,
                                 std::initializer_list<ItemRow> items) {
        core::fill(menu, h, items, language);
    };

    // A frame for the file name entry: one empty record.
    fill(menus.fileName, {" Nombre del Fichero", 1, 6, 16, 34, 14}, {kSpacer});

    fill(menus.fichero, {" Fichero", 9, 2, 8, 16, 14},
         {
             {" Leer", "L", 2, "Lectura de los espectros."},
             kSpacer,
             {" Grabar", "G", 2, "Grabar los datos de la ventana activa."},
             kSpacer,
             {" Exportar", "E", 2,
              "Grabar la gráfica activa como CSV, con los nombres, las unidades y las sigmas."},
             kSpacer,
             {" Informe", "I", 2, "Grabar el informe de laboratorio de todo lo calculado (HTML)."},
             kSpacer,
             {" Salir", "S", 2, kBackToMain},
         });

    fill(menus.leer, {" Leer", 5, 4, 10, 30, 14},
         {
             {" Espectro atenuado", "a", 11, " Lectura del espectro atenuado."},
             kSpacer,
             {" Espectro no atenuado", "n", 11, "Lectura del espectro no atenuado."},
             kSpacer,
             {" Salir", "S", 2, "Volver al menú Leer."},
         });

    // Where an initial is already used in this box, the entry takes a later letter and its
    // position: Absorbente has r at 6 because A belongs to Fondo Esp. Aten., and Cristal has l at
    // 8 because C is Constante F.
    fill(menus.parametros, {" Parámetros", 21, 2, 20, 38, 14},
         {
             {" Fondo Esp. Aten.", "A", 13, "Lectura del fondo (1/s) del espectro atenuado."},
             kSpacer,
             {" Fondo Esp. No Aten.", "N", 13, "Lectura del fondo (1/s) del espectro no atenuado."},
             kSpacer,
             {" Error de cero", "E", 2,
              "Error de cero espectro no atenuado (desplazamiento del espectro)."},
             kSpacer,
             {" Desplaz. relativo", "D", 2,
              "Lectura del desplazamiento relativo entre los dos espectros."},
             kSpacer,
             {" Constante F", "C", 2,
              "Lectura de la constante para corregir el efecto del tiempo muerto del "
              "detector."},
             kSpacer,
             {" Grosor absorbente", "G", 2, "Lectura del grosor del absorbente."},
             kSpacer,
             {" Abscisa espectros", "b", 3, "Elegir lambda o ángulo como abscisa de los espectros"},
             kSpacer,
             {" Absorbente", "r", 6,
              "Material del absorbente: símbolo o fórmula química (Zr, Cu, Al, NaCl...)."},
             {" Densidad", "i", 6, "Densidad del absorbente (g/cm3)."},
             {" Cristal", "l", 8, "Cristal analizador: da 2d a los ficheros .xry que no lo dan."},
             {" Anodo", "o", 4, "Elemento del ánodo del tubo (líneas K para Calibrar)."},
             {" Tiempo de medida", "T", 2,
              "Tiempo de medida por punto (s) de los espectros que no lo traen; 0: desconocido."},
             kSpacer,
             {" Salir", "S", 2, kBackToMain},
         });

    // The panel behind the numeric entries; title and row are replaced for
    // each parameter.
    fill(menus.paramEntry, {" ", 1, 6, 24, 42, 14}, {kSpacer});

    fill(menus.graficos, {" Gráficos", 11, 2, 38, 56, 14},
         {
             {" Ventana", "V", 2, "Ajuste de los límites del dibujo."},
             kSpacer,
             {" Cursor", "C", 2,
              "Cursor sobre la ventana gráfica activa. Para variar la resolución pulsar: 1-9."},
             kSpacer,
             {" Inicializar límites", "I", 2, "Inicialización de los límites de la gráfica."},
             kSpacer,
             {" Conmutar gráfica", "g", 11, "Cambiar la ventana gráfica activa."},
             kSpacer,
             {" Barras de error", "B", 2,
              "Dibujar o quitar las barras de error (más/menos sigma) de las gráficas."},
             kSpacer,
             {" Salir", "S", 2, kBackToMain},
         });

    // Twenty records, 14 entries and 6 spacers. Beer-Lambert answers to its hyphen, at position 6,
    // as B is Borde absorción.
    fill(menus.calcular, {" Calcular", 20, 2, 53, 69, 14},
         {
             {" Intens. picos", "I", 2, "Calcula la intensidad de los picos de difracción."},
             kSpacer,
             {" Derivada", "D", 2, "Calcula la derivada del espectro de rayos X."},
             kSpacer,
             {" Curva transmisión", "C", 2,
              "Calcula la curva de transmisión; T = (r * F^r - f2)/(R * F^R - f1)."},
             {" Borde absorción", "B", 2, "Evaluación gráfica del borde de absorción."},
             kSpacer,
             {" Coef. atenuación", "a", 8, "Evaluación del coeficiente de atenuación lineal."},
             {" Ley lambda 3", "L", 2, "Comprobación de la ley lambda cubo (µ = Ck * lambda^S)."},
             kSpacer,
             {" Espesor", "E", 2,
              "Espesor de la lámina: -ln T = µ d con µ de las tablas del absorbente."},
             {" Calibrar", "r", 7,
              "Error de cero a partir de las líneas K del ánodo en el espectro no atenuado."},
             kSpacer,
             {" Duane-Hunt", "H", 8,
              "Constante de Planck a partir de los límites de un fichero de varias tensiones."},
             {" Líneas", "n", 4,
              "Líneas del ánodo en todos los órdenes: desplazamiento angular y lambdas, o 2d."},
             {" Tiempo muerto", "T", 2,
              "Tiempo muerto del contador: la transmisión en las líneas K frente a las tablas."},
             {" Moseley", "M", 2,
              "Ley de Moseley: bordes K de varios absorbentes, apantallamiento y Rydberg."},
             {" Beer-Lambert", "-", 6,
              "Coeficiente de atenuación µ de una serie de espesores: ln N = ln N0 - µ d."},
             kSpacer,
             {" Salir", "S", 2, kBackToMain},
         });

    fill(menus.abscisa, {" Abscisa", 3, 17, 34, 41, 14},
         {
             {" Angulo", "A", 2, "Dibuja los espectros en función del ángulo."},
             kSpacer,
             {" Lambda", "L", 2, "Dibuja los espectros en función de lambda."},
         });

    // Item texts are set from the file names just before each opening.
    fill(menus.espectro, {" Espectro", 3, 6, 55, 69, 14},
         {
             {" 1 ", "1", 2, "Espectro no atenuado."},
             kSpacer,
             {" 2 ", "2", 2, "Espectro atenuado."},
         });
    return menus;
}

// Run it after the file names change and before the box opens. Only the titles are replaced; the
// keys 1 and 2 and the help texts stay as built.
void fillSpectrumChoice(ProgramState& st) {
    toolkit::MenuItems& items = st.menus.boxes().espectro.items;
    // Indexes 1 and 3 are used below, which takes four records: the unused 0, the two entries and
    // the spacer between them.
    if (items.size() < 4) return;  // menus not built
    // The names are stored in code page 437 already.
    items[1].title = toolkit::fit(" 1 " + st.unattenuated.fileName, kItemWidth);
    items[3].title = toolkit::fit(" 2 " + st.attenuated.fileName, kItemWidth);
}

}  // namespace core
