// A pull-down choice that may hold more entries than fit on the screen.
#pragma once

#include <string>
#include <vector>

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

// The same list over names (code page 437, names[k - 1] for entry k), where
// typing jumps instead of choosing: the characters typed since the last move
// by another key are looked for at the start of the names, without regard
// to case, and the first name that starts so is highlighted; a character
// that continues no name starts the search afresh, and one that starts no
// name sounds the bell. Backspace takes the last typed character back.
// Return chooses the highlighted entry, Esc leaves (-1).
int runTypeAheadList(Ui& ui, const MenuHeader& header, const MenuItems& items,
                     const std::vector<std::string>& names, int sel);

// The type-ahead list where Ins or the space bar marks and unmarks the
// highlighted entry (a check mark in its first column); `marks` gets one
// flag per entry, marks[k - 1] for entry k. Return gives the highlighted
// entry as before; the caller takes the marked ones with it.
int runMarkingList(Ui& ui, const MenuHeader& header, const MenuItems& items,
                   const std::vector<std::string>& names, int sel, std::vector<bool>& marks);

}  // namespace toolkit
