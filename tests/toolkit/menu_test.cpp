#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace {

using tktest::Bench;
using tktest::kDown;
using tktest::kEsc;
using tktest::kLeft;
using tktest::kReturn;
using tktest::kRight;
using tktest::kUp;
using toolkit::MenuHeader;
using toolkit::MenuItem;
using toolkit::MenuItems;

MenuItem item(const std::string& title, const std::string& hotKey, int pos) {
    const std::string t = vga::cp(title);
    return {toolkit::fit(t, 21), hotKey, pos, toolkit::fit("Ayuda de" + t, 80)};
}

// The main bar's layout: left 2, right 79, titles of 8, 11, 9, 9 and 6 characters.
struct BarMenu {
    MenuHeader h;
    MenuItems items{MenuItem{},
                    item(" Fichero", "F", 2),
                    item(" Parámetros", "P", 2),
                    item(" Gráficos", "G", 2),
                    item(" Calcular", "C", 2),
                    item(" Salir", "S", 2)};
    BarMenu() {
        h.title = toolkit::fit("", 20);
        h.count = 5, h.row = 2, h.left = 2, h.right = 79, h.titleColour = 6;
    }
};

// A pull-down whose items 2 and 4 are blank separators.
struct PullMenu {
    MenuHeader h;
    MenuItems items{MenuItem{},      item(" Abrir", "a", 2),
                    item("", "", 0), item(" Grabar", "g", 2),
                    item("", "", 0), item(" Zoom", "Z", 2)};
    PullMenu() {
        h.title = toolkit::fit(" Fichero", 20);
        h.count = 5, h.row = 2, h.left = 9, h.right = 30;
    }
};

TEST(MenuBar, TitleColumns) {
    BarMenu m;
    EXPECT_EQ(toolkit::barTitleColumns(m.h, m.items), std::vector<int>({0, 8, 21, 38, 53, 67}));
    // One title of 2 characters, gap 2.5: the column left + 2.5 is rounded
    // as a whole, exact halves to the even column.
    const MenuItems one{MenuItem{}, item(" A", "A", 2)};
    const struct { int left, right, col; } halves[] = {{1, 8, 4}, {2, 9, 4}, {3, 10, 6}};
    for (const auto& c : halves) {
        MenuHeader h = m.h;
        h.count = 1, h.left = c.left, h.right = c.right;
        EXPECT_EQ(toolkit::barTitleColumns(h, one), std::vector<int>({0, c.col})) << c.left;
    }

    Bench b;
    toolkit::drawMenuBar(*b.screen, m.h, m.items, 2);
    // " Gráficos" at column 38 = pixel 296, hot key "G" over its second character.
    EXPECT_TRUE(tktest::showsText(*b.screen, 296, 16, " ", 2, 3));
    EXPECT_TRUE(tktest::showsText(*b.screen, 304, 16, "G", 14, 3));
}

struct RunCase {
    int sel;
    std::string key;
    std::vector<std::string> keys;
    int wantSel;
    std::string wantKey;
    long wantBells;
};

TEST(MenuBar, KeyHandling) {
    const RunCase cases[] = {
        {5, "", {kRight, kReturn}, 1, "F", 0},                       // Right wraps
        {1, "", {kLeft, kReturn}, 5, "S", 0},                        // Left wraps
        {2, "", {kUp, kDown, tktest::ext(73), kReturn}, 2, "P", 0},  // no effect, no sound
        {3, "", {"c"}, 4, "C", 0},                                   // hot key in either case
        {3, "", {"x", "1", kReturn}, 3, "G", 2},                     // no hot key: bell
        {3, "", {kRight, kEsc}, -1, "C", 0},                         // Esc: highlighted hot key
        {0, "", {kReturn}, 1, "F", 0},                               // sel 0 means 1
        {9, "", {kReturn}, 1, "F", 0},                               // out of range
        {2, "S", {kReturn}, 5, "S", 0},                              // key preselects
    };
    for (const RunCase& c : cases) {
        BarMenu m;
        Bench b;
        b.feed(c.keys);
        toolkit::drawMenuBar(*b.screen, m.h, m.items, 2);
        std::string key = c.key;
        int sel = c.sel;
        toolkit::runMenuBar(b.ui, m.h, m.items, key, sel, 1);
        EXPECT_EQ(sel, c.wantSel) << "start " << c.sel << " keys " << c.keys.size();
        EXPECT_EQ(key, c.wantKey) << "start " << c.sel;
        EXPECT_EQ(b.ui.bells, c.wantBells) << "start " << c.sel;
        EXPECT_TRUE(b.platform.keys.empty());
    }
}

TEST(MenuBar, PreselectedEntryIsHighlightedWithItsHelp) {
    BarMenu m;
    Bench b;
    b.feed({kReturn});
    toolkit::drawMenuBar(*b.screen, m.h, m.items, 2);
    std::string key = "S";
    int sel = 2;
    toolkit::runMenuBar(b.ui, m.h, m.items, key, sel, 1);
    const vga::Screen& shown = *b.platform.frames.front();  // before the first key
    EXPECT_TRUE(tktest::showsText(shown, 8 * 66, 16, " Salir", 14, 0));
    EXPECT_TRUE(tktest::showsText(shown, 0, 464, m.items[5].help, 1, 3));
    EXPECT_EQ(sel, 5);
}

// Moving about and coming back leaves exactly the screen of a direct choice:
// removing a highlight restores the entry and its neighbours.
TEST(MenuBar, MovingLeavesNoTraceForBothRunStyles) {
    for (int style : {1, 2}) {
        BarMenu m;
        Bench walk, direct;
        for (Bench* b : {&walk, &direct}) toolkit::drawMenuBar(*b->screen, m.h, m.items, 2);
        walk.feed({kRight, kRight, kRight, kLeft, "x", kReturn});
        direct.feed({kReturn});
        std::string k1, k2;
        int s1 = 1, s2 = 3;
        toolkit::runMenuBar(walk.ui, m.h, m.items, k1, s1, style);
        toolkit::runMenuBar(direct.ui, m.h, m.items, k2, s2, style);
        EXPECT_EQ(s1, 3);
        EXPECT_TRUE(kvtest::samePixels(*walk.screen, *direct.screen)) << "style " << style;
    }
}

TEST(PullDown, KeyHandlingWithSeparators) {
    const RunCase cases[] = {
        {1, "", {kDown, kReturn}, 3, "g", 0},     // skips separator 2
        {5, "", {kDown, kReturn}, 1, "a", 0},     // wraps to 1
        {1, "", {kUp, kReturn}, 5, "Z", 0},       // wraps to 5
        {3, "", {kUp, kUp, kReturn}, 5, "Z", 0},  // 3 -> 1 -> 5
        {1, "", {"g"}, 3, "g", 0},                // returns the stored hot key
        {1, "", {"G"}, 3, "g", 0},
        {5, "", {"z"}, 5, "Z", 0},
        {3, "", {"q", kReturn}, 3, "g", 1},                     // unknown letter rings
        {3, "", {tktest::ext(73), kLeft, kReturn}, 3, "g", 2},  // PgUp, Left ring
        {3, "", {kDown, kEsc}, -1, "Z", 0},
        {1, "g", {kReturn}, 3, "g", 0},  // key preselects
    };
    for (const RunCase& c : cases) {
        PullMenu m;
        Bench b;
        b.feed(c.keys);
        toolkit::drawPullDown(*b.screen, m.h, m.items);
        std::string key = c.key;
        int sel = c.sel;
        toolkit::runPullDown(b.ui, m.h, m.items, key, sel);
        EXPECT_EQ(sel, c.wantSel) << "start " << c.sel << " first key " << c.keys[0].size();
        EXPECT_EQ(key, c.wantKey) << "start " << c.sel;
        EXPECT_EQ(b.ui.bells, c.wantBells) << "start " << c.sel;
    }
}

// Skipping blank items stops at item 1 moving up and at item count moving
// down; only the next key wraps.
TEST(PullDown, BlankSkippingNeverPassesTheEnds) {
    const struct {
        int blank, sel;
        std::vector<std::string> keys;
        int wantSel;
        std::string wantKey;
    } cases[] = {
        {1, 2, {kUp, kUp, kReturn}, 3, "c"},      // 2 -> blank 1 -> 3
        {3, 2, {kDown, kDown, kReturn}, 1, "a"},  // 2 -> blank 3 -> 1
    };
    for (const auto& c : cases) {
        MenuHeader h;
        h.title = toolkit::fit(" Lista", 20);
        h.count = 3, h.row = 2, h.left = 9, h.right = 30;
        MenuItems items{MenuItem{}, item(" a", "a", 2), item(" b", "b", 2), item(" c", "c", 2)};
        items[static_cast<std::size_t>(c.blank)] = item("", "", 0);
        Bench b;
        b.feed(c.keys);
        toolkit::drawPullDown(*b.screen, h, items);
        std::string key;
        int sel = c.sel;
        toolkit::runPullDown(b.ui, h, items, key, sel);
        EXPECT_EQ(sel, c.wantSel) << "blank " << c.blank << " keys " << c.keys.size();
        EXPECT_EQ(key, c.wantKey) << "blank " << c.blank;
        EXPECT_EQ(b.ui.bells, 0);
    }
}

TEST(PullDown, DrawingAndMovingLeaveNoTrace) {
    PullMenu m;
    Bench walk, direct, dense, denseDirect;
    for (Bench* b : {&walk, &direct}) toolkit::drawPullDown(*b->screen, m.h, m.items);
    // Title on row 2, items from row 3 at column 9, hot keys over character 2.
    EXPECT_TRUE(tktest::showsText(*direct.screen, 64, 16, " Fichero", 14, 3));
    EXPECT_TRUE(tktest::showsText(*direct.screen, 64, 48, " ", 2, 3));
    EXPECT_TRUE(tktest::showsText(*direct.screen, 72, 80, "g", 14, 3));
    walk.feed({kDown, kDown, kUp, kReturn});
    direct.feed({kReturn});
    std::string k1, k2;
    int s1 = 1, s2 = 3;
    toolkit::runPullDown(walk.ui, m.h, m.items, k1, s1);
    toolkit::runPullDown(direct.ui, m.h, m.items, k2, s2);
    EXPECT_EQ(s1, 3);
    EXPECT_TRUE(kvtest::samePixels(*walk.screen, *direct.screen));
    EXPECT_TRUE(tktest::showsText(*walk.screen, 64, 80, " Grabar", 14, 0));
    EXPECT_TRUE(tktest::showsText(*walk.screen, 0, 464, m.items[3].help, 1, 3));

    // Without separators the cleared highlight reaches into the neighbours'
    // rows, which must be drawn again.
    m.items[2] = item(" Borrar", "B", 2);
    m.items[4] = item(" Mover", "M", 3);
    for (Bench* b : {&dense, &denseDirect}) toolkit::drawPullDown(*b->screen, m.h, m.items);
    dense.feed({kDown, kDown, kDown, kUp, kUp, kUp, kDown, kReturn});
    denseDirect.feed({kReturn});
    s1 = 1, s2 = 2;
    k1.clear(), k2.clear();
    toolkit::runPullDown(dense.ui, m.h, m.items, k1, s1);
    toolkit::runPullDown(denseDirect.ui, m.h, m.items, k2, s2);
    EXPECT_EQ(k1, "B");
    EXPECT_TRUE(kvtest::samePixels(*dense.screen, *denseDirect.screen));
}

TEST(PullDown, SaveRectCoversBoxAndShadow) {
    const toolkit::SaveRect r = toolkit::pullDownSaveRect(2, 9, 38, 56, 14);
    EXPECT_EQ(std::vector<int>({r.x1, r.y1, r.x2, r.y2}), std::vector<int>({273, 8, 465, 214}));
}

}  // namespace
