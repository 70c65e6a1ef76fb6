#include "toolkit/menu_screen.h"

#include <gtest/gtest.h>

#include "fake_platform.h"
#include "toolkit/text.h"

namespace {

using tktest::Bench;

// A pull-down over columns 9..30 from row 2, three items.
struct Menu {
    toolkit::MenuHeader h;
    toolkit::MenuItems items{toolkit::MenuItem{},
                             {toolkit::fit(" Uno", 21), "U", 2, toolkit::fit("", 80)},
                             {toolkit::fit(" Dos", 21), "D", 2, toolkit::fit("", 80)},
                             {toolkit::fit(" Tres", 21), "T", 2, toolkit::fit("", 80)}};
    Menu() {
        h.title = toolkit::fit(" Menu", 20);
        h.count = 3, h.row = 2, h.left = 9, h.right = 30;
    }
};

// A picture with something in every part the menu covers.
void picture(vga::Screen& s) {
    for (int y = 0; y < vga::kHeight; y += 8) s.fillRect(0, y, vga::kWidth - 1, y + 3, 1 + y % 5);
}

// What a command draws where the menu lies.
void commandDrawing(vga::Screen& s) {
    s.fillRect(60, 20, 200, 90, 12);
}

TEST(MenuScreen, TakingTheMenuOffPutsBackTheKeptPicture) {
    Bench b, original, drawn;
    picture(*b.screen);
    picture(*original.screen);
    picture(*drawn.screen);
    commandDrawing(*drawn.screen);
    Menu m;
    vga::SavedRect under;
    {
        toolkit::MenuScreen menu(b.ui, m.h, under);
        menu.draw(m.items);
        EXPECT_FALSE(kvtest::samePixels(*b.screen, *original.screen));
        toolkit::takeMenuOff(b.ui);
        EXPECT_TRUE(kvtest::samePixels(*b.screen, *original.screen));
        // What a command draws where the menu lay goes when it takes the
        // menu off again ...
        commandDrawing(*b.screen);
        toolkit::takeMenuOff(b.ui);
        EXPECT_TRUE(kvtest::samePixels(*b.screen, *original.screen));
        // ... unless it was kept as the new picture.
        commandDrawing(*b.screen);
        toolkit::keepMenuPicture(b.ui);
        b.screen->fillRect(100, 40, 120, 60, 9);
        toolkit::takeMenuOff(b.ui);
        EXPECT_TRUE(kvtest::samePixels(*b.screen, *drawn.screen));
        // Drawn again and closed without keeping: the last kept picture.
        menu.draw(m.items);
        EXPECT_FALSE(under.empty());
    }
    EXPECT_TRUE(kvtest::samePixels(*b.screen, *drawn.screen));
    EXPECT_TRUE(under.empty());
    EXPECT_EQ(b.ui.openMenu, nullptr);
}

TEST(MenuScreen, ClosingOverANewPictureKeepsIt) {
    Menu m;
    // The command draws outside the menu with the menu on the screen, or
    // anywhere after taking it off; either way the menu closes over its
    // picture.
    for (bool takesOff : {false, true}) {
        SCOPED_TRACE(takesOff);
        Bench b, expected;
        picture(*b.screen);
        picture(*expected.screen);
        vga::SavedRect under;
        {
            toolkit::MenuScreen menu(b.ui, m.h, under);
            menu.draw(m.items);
            if (takesOff) {
                toolkit::takeMenuOff(b.ui);
                commandDrawing(*b.screen);
                commandDrawing(*expected.screen);
            } else {
                b.screen->fillRect(400, 300, 500, 400, 12);
                expected.screen->fillRect(400, 300, 500, 400, 12);
            }
            menu.keepPicture();
        }
        EXPECT_TRUE(kvtest::samePixels(*b.screen, *expected.screen));
        EXPECT_TRUE(under.empty());
    }
}

TEST(MenuScreen, ABoxOpenedFromAMenuIsTheOneTakenOffUntilItCloses) {
    Bench b;
    picture(*b.screen);
    Menu outer, inner;
    inner.h.row = 6, inner.h.left = 20, inner.h.right = 40;
    vga::SavedRect underOuter, underInner;
    toolkit::takeMenuOff(b.ui);  // no menu open: nothing happens
    toolkit::MenuScreen first(b.ui, outer.h, underOuter);
    first.draw(outer.items);
    {
        toolkit::MenuScreen second(b.ui, inner.h, underInner);
        second.draw(inner.items);
        EXPECT_EQ(b.ui.openMenu, &second);
    }
    EXPECT_EQ(b.ui.openMenu, &first);
    // The outer menu is whole again, and taking it off gives the picture.
    toolkit::takeMenuOff(b.ui);
    Bench expected;
    picture(*expected.screen);
    EXPECT_TRUE(kvtest::samePixels(*b.screen, *expected.screen));
}

}  // namespace
