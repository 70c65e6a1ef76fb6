// Menu bar and pull-down menus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/ui.h"

namespace toolkit {

struct MenuHeader {
    std::string title;  // 20 characters, blank-padded
    int count = 0, row = 0, left = 0, right = 0;
    int itemColour = 2, selectedColour = 14, hotKeyColour = 14, shadowColour = 1, borderColour = 11,
        titleColour = 14, helpColour = 1, helpBackground = 3, menuBackground = 3,
        selectedBackground = 0;
};

struct MenuItem {
    std::string title;   // 21 characters, blank-padded
    std::string hotKey;  // 1 character (empty for spacers)
    int hotKeyPos = 0;   // 1-based; 0 or less: no hot key
    std::string help;    // 80 characters
    // The key the program knows the entry by when the hot key shown is that
    // of another language; empty: the hot key itself.
    std::string command{};
    const std::string& commandKey() const { return command.empty() ? hotKey : command; }
};

// items[0] is unused; items 1..header.count are the entries.
using MenuItems = std::vector<MenuItem>;

struct Menu {
    MenuHeader header;
    MenuItems items;
};

// Rectangle and save-buffer size (16-bit words) of a pop-up.
struct SaveRect {
    int bufferSize = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Text columns at which the bar titles start (index 1..count).
std::vector<int> barTitleColumns(const MenuHeader& header, const MenuItems& items);

// The bar's outline, corners included (it is drawn in header.borderColour).
struct BarOutline {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
BarOutline menuBarOutline(const MenuHeader& header, int style);
void drawMenuBar(vga::Screen& s, const MenuHeader& header, const MenuItems& items, int style);
void runMenuBar(Ui& ui, const MenuHeader& header, const MenuItems& items, std::string& key,
                int& sel, int style);
void drawPullDown(vga::Screen& s, const MenuHeader& header, const MenuItems& items);
void runPullDown(Ui& ui, const MenuHeader& header, const MenuItems& items, std::string& key,
                 int& sel);
SaveRect pullDownSaveRect(int row, int count, int left, int right, int shadow);

// Depth of the drop shadow every pull-down of the program has.
constexpr int kPullDownShadow = 14;
// The screen under a pull-down of that header, its shadow included.
vga::SavedRect saveUnderPullDown(const vga::Screen& s, const MenuHeader& header);
// Puts a saved rectangle back and shrinks its buffer.
void restoreAndRelease(vga::Screen& s, vga::SavedRect& saved);

}  // namespace toolkit
