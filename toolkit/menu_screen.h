// The screen under an open pull-down menu while its commands run. The menu
// loop saves it when the menu opens and puts it back when the menu closes; a
// command that draws on what lies under the menu takes the menu off first,
// and tells the loop by its outcome whether the menu stays open or closes
// over the picture the command left. A command that goes on after drawing a
// new picture (a selection on a new graph) keeps that picture as the one
// under the menu, which taking the menu off puts back from then on.
#pragma once

#include "toolkit/menu.h"
#include "toolkit/ui.h"
#include "vga/screen.h"

namespace toolkit {

// What a menu command leaves to its menu.
enum class MenuOutcome {
    KeepOpen,  // the menu is drawn again and waits for the next choice
    Close,     // the menu closes, keeping what is on the screen now
};

class MenuScreen {
  public:
    // Saves the screen under a pull-down of `header` into `under` (which
    // the caller keeps, so that it can be inspected) and makes this the
    // menu a command takes off; the one opened before comes back when this
    // one closes.
    MenuScreen(Ui& ui, const MenuHeader& header, vga::SavedRect& under);
    // Closes: the saved screen put back and its buffer released; when the
    // run ends under it (an exception such as platform::ProgramEnd passing
    // through), the screen is left as it is.
    ~MenuScreen();
    MenuScreen(const MenuScreen&) = delete;
    MenuScreen& operator=(const MenuScreen&) = delete;

    // Draws the menu over the saved screen.
    void draw(const MenuItems& items);
    // Puts the saved screen back where the menu is, whatever is drawn there
    // now; the copy stays, for the menu may be drawn again over it.
    void takeOff();
    // The menu off (when it is still on the screen) and what is on the
    // screen now saved in its place, so that taking the menu off or closing
    // it keeps the picture a command drew.
    void keepPicture();

  private:
    Ui& ui_;
    const MenuHeader& header_;
    vga::SavedRect& under_;
    MenuScreen* outer_;
    int exceptionsAtOpen_;
    bool shown_ = false;
};

// What a command calls before it draws where the open menu may lie: the
// menu comes off the screen, and with it anything drawn over the saved
// picture there. Without an open menu (a command run on its own) nothing
// happens.
void takeMenuOff(Ui& ui);
// What a command calls after drawing a whole new picture when it is not
// done yet: that picture is the one under the menu from now on. Without an
// open menu nothing happens.
void keepMenuPicture(Ui& ui);

}  // namespace toolkit
