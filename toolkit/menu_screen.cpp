/*
 * Open menus form a stack: each constructor saves its screen area and puts itself in ui.openMenu,
 * and each destructor puts the previous menu back, so menus must close in reverse order of
 * opening.
 */
#include "toolkit/menu_screen.h"

#include <exception>

namespace toolkit {

MenuScreen::MenuScreen(Ui& ui, const MenuHeader& header, vga::SavedRect& under)
    : ui_(ui),
      header_(header),
      under_(under),
      outer_(ui.openMenu),
      exceptionsAtOpen_(std::uncaught_exceptions()) {
    under_ = saveUnderPullDown(ui_.screen, header_);
    ui_.openMenu = this;
}

MenuScreen::~MenuScreen() {
    // Compared with the count at opening, so that a menu opened during unwinding still restores
    // the screen.
    if (std::uncaught_exceptions() == exceptionsAtOpen_) restoreAndRelease(ui_.screen, under_);
    ui_.openMenu = outer_;
}

void MenuScreen::draw(const MenuItems& items) {
    drawPullDown(ui_.screen, header_, items);
    shown_ = true;
}

void MenuScreen::takeOff() {
    if (!under_.empty()) ui_.screen.putRect(under_);
    shown_ = false;
}

void MenuScreen::keepPicture() {
    // Otherwise the menu's own pixels would be saved as the background.
    if (shown_) takeOff();
    under_ = saveUnderPullDown(ui_.screen, header_);
}

void takeMenuOff(Ui& ui) {
    if (ui.openMenu != nullptr) ui.openMenu->takeOff();
}

void keepMenuPicture(Ui& ui) {
    if (ui.openMenu != nullptr) ui.openMenu->keepPicture();
}

}  // namespace toolkit
