// A pull-down choice that may hold more entries than fit on the screen.
#pragma once

#include "toolkit/menu.h"
#include "toolkit/ui.h"

namespace toolkit {

// Draws a pull-down of `header` whose `header.count` rows show a window of
// the entries items[1..n] (no spacers), and lets the user choose one; the
// window scrolls with the highlight, and arrows at the right edge of the
// box tell that more entries lie above or below. Keys as in a pull-down: Up
// and Down move (wrapping round), a hot key in either case chooses its
// entry, Return the highlighted one, Esc leaves; PgUp, PgDn, Home and End
// move by a page or to the ends; any other key sounds the bell. `sel` is the
// entry highlighted first. Returns the chosen entry, or -1 for Esc.
// The caller saves the screen under the box and puts it back.
int runChoiceList(Ui& ui, const MenuHeader& header, const MenuItems& items, int sel);

}  // namespace toolkit
