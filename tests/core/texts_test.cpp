// The English catalogue and the menus built in it: every entry of the
// source has its translation, hot keys unique in each menu, Spanish left
// exactly as it was without a catalogue, and the .mo reader.
#include "toolkit/texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "core/menus.h"
#include "tests/support/harness.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace {

// The catalogue comes from the build tree, so it has to be compiled before these tests run.
const std::filesystem::path kEnglishMo =
    std::filesystem::path(KV_BINARY_DIR) / "locale/en/LC_MESSAGES/kelvano.mo";

toolkit::Texts english() {
    toolkit::Texts t;
    // EXPECT, because ASSERT needs a function that returns void: if loading fails, the caller
    // still goes on with whatever t holds.
    EXPECT_TRUE(t.loadMo(kvtest::readFile(kEnglishMo))) << kEnglishMo;
    return t;
}

// The order is the same for any Menus, so index i names the same menu in two lists and the tests
// can compare them side by side. The pointers lead into m, which has to outlive the list.
std::vector<const toolkit::Menu*> allMenus(const core::Menus& m) {
    return {&m.mainBar,          &m.boxes().fichero,  &m.boxes().leer,    &m.boxes().parametros,
            &m.boxes().graficos, &m.boxes().calcular, &m.boxes().abscisa, &m.boxes().espectro};
}

TEST(Texts, ReadsTheCompiledCatalogueAndRefusesOtherBytes) {
    const toolkit::Texts t = english();
    ASSERT_NE(t.find(" Fichero"), nullptr);
    // The entry keeps the & that marks the hot key; translate takes it out, so " &File" is shown
    // as " File".
    EXPECT_EQ(*t.find(" Fichero"), " &File");
    EXPECT_EQ(toolkit::translate(&t, " Fichero"), " File");
    EXPECT_EQ(toolkit::translate(&t, "not in it"), "not in it");
    EXPECT_EQ(toolkit::say(nullptr, "Año"), vga::cp("Año"));
    toolkit::Texts bad;
    EXPECT_FALSE(bad.loadMo("not a catalogue at all"));
    const std::string mo = kvtest::readFile(kEnglishMo);
    // Both refusals go to the same object, which must still be empty afterwards: half a file may
    // leave no entries behind.
    EXPECT_FALSE(bad.loadMo(mo.substr(0, mo.size() / 2)));  // cut short
    EXPECT_TRUE(bad.empty());
}

TEST(Texts, SpanishMenusAreTheSameWithoutACatalogue) {
    core::Menus plain, none;
    core::buildMenus(plain);
    const toolkit::Texts empty;
    core::buildMenus(none, &empty);
    const auto a = allMenus(plain), b = allMenus(none);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->header.title, b[i]->header.title);
        ASSERT_EQ(a[i]->items.size(), b[i]->items.size());
        // Items count from 1, so slot 0 is left out.
        for (std::size_t k = 1; k < a[i]->items.size(); ++k) {
            EXPECT_EQ(a[i]->items[k].title, b[i]->items[k].title);
            EXPECT_EQ(a[i]->items[k].hotKey, b[i]->items[k].hotKey);
            EXPECT_EQ(a[i]->items[k].hotKeyPos, b[i]->items[k].hotKeyPos);
            EXPECT_EQ(a[i]->items[k].help, b[i]->items[k].help);
            // Without a catalogue the key shown and the key that stands for the command are the
            // same; in the English menus below they may part.
            EXPECT_EQ(a[i]->items[k].commandKey(), a[i]->items[k].hotKey);
        }
    }
}

// Every text of the menus is translated; the hot key shown is the letter
// under it, unique in its menu in either case; the command key is the
// Spanish one.
TEST(Texts, EnglishMenusAreCompleteWithHotKeysOfTheirOwn) {
    const toolkit::Texts t = english();
    core::Menus es, en;
    core::buildMenus(es);
    core::buildMenus(en, &t);
    const auto a = allMenus(es), b = allMenus(en);
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(vga::toUtf8(a[i]->header.title));
        // The catalogue is looked up by UTF-8 text without trailing blanks, while a menu title is
        // CP437 and may be padded, hence rtrim and then toUtf8.
        const std::string title = toolkit::rtrim(a[i]->header.title);
        if (!title.empty()) {
            EXPECT_NE(t.find(vga::toUtf8(title)), nullptr) << "no translation";
        }
        std::set<char> keys;
        for (std::size_t k = 1; k < a[i]->items.size(); ++k) {
            const toolkit::MenuItem &s = a[i]->items[k], &e = b[i]->items[k];
            // Items without a hot key position are passed over, so their texts go unchecked here.
            if (s.hotKeyPos <= 0) continue;
            const std::string text = toolkit::rtrim(s.title);
            SCOPED_TRACE(vga::toUtf8(text));
            if (text.size() > 3) {  // " 1 ": a file name follows
                EXPECT_NE(t.find(vga::toUtf8(text)), nullptr) << "no translation";
            }
            EXPECT_NE(t.find(vga::toUtf8(toolkit::rtrim(s.help))), nullptr) << "help";
            ASSERT_EQ(e.hotKey.size(), 1u);
            // The position counts from 1: in " File" the F is at position 2, which is index 1 for
            // substr.
            EXPECT_EQ(e.title.substr(static_cast<std::size_t>(e.hotKeyPos - 1), 1), e.hotKey);
            // insert reports false for a letter already in the set; upper case first, so that f
            // and F count as one key.
            EXPECT_TRUE(keys.insert(static_cast<char>(std::toupper(e.hotKey[0]))).second)
                << "hot key " << e.hotKey << " twice";
            // The letter shown may differ by language but the command key does not, so code that
            // acts on commandKey works alike in both.
            EXPECT_EQ(e.commandKey(), s.hotKey);
            EXPECT_LE(toolkit::rtrim(e.title).size(), 21u);
        }
    }
}

TEST(Texts, ResultRowsByTheirLabelsAndPhrases) {
    const toolkit::Texts t = english();
    struct Case {
        const char *spanish, *english;
    };
    // Measured values such as 68.89 pm must come through unchanged while the words around them are
    // translated.
    const Case cases[] = {
        {" Bordes K más cercanos:", " Nearest K edges:"},  // the whole row
        {" Intensidad = 19558 ± 140 (1/s*pm)", " Intensity = 19558 ± 140 (1/s*pm)"},  // its start
        {" K Zr tablas: 68.89 pm, medido - tablas: -2.71 pm",  // labels and phrases inside
         " K Zr tables: 68.89 pm, measured - tables: -2.71 pm"},
        {" S  = 3.02 ± 0.05", " S  = 3.02 ± 0.05"},                          // nothing to translate
        {" Error nº 99 no identificado.", " Error no. 99 (unidentified)."},  // start and end
        {" Aviso: pasa de 2·lambda min = 63.4 pm: el 2º orden sube T.",
         " Warning: beyond 2·lambda min = 63.4 pm: the second order raises T."},
        {" serie  U(kV)  lambda min(pm)   e U lambda min / c",
         " series U(kV)  lambda min(pm)   e U lambda min / c"},
        {"     2   24.0  (sin fondo antes de la subida)",  // a phrase in brackets
         "     2   24.0  (no background before the rise)"},
        {" h = (7.30 ± 0.25) E-34 J s  (tablas 6.626)",  // ... before a number
         " h = (7.30 ± 0.25) E-34 J s  (tables 6.626)"},
        {" Anodo Mo, 2d ajustado = 565.23 ± 0.23 pm", " Anode Mo, fitted 2d = 565.23 ± 0.23 pm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spanish);
        // The row goes in as CP437 and comes back to UTF-8 for the comparison; with no catalogue
        // it has to pass through byte for byte.
        EXPECT_EQ(vga::toUtf8(toolkit::sayRow(&t, vga::cp(c.spanish))), c.english);
        EXPECT_EQ(toolkit::sayRow(nullptr, vga::cp(c.spanish)), vga::cp(c.spanish));
    }
}

}  // namespace
