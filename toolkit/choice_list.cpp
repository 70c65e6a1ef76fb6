// The scrolling choice list: a pull-down box over a window of the entries.
#include "toolkit/choice_list.h"

#include <algorithm>

#include "platform/platform.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int kHighlightDepth = 5;
const std::string kMoreAbove(1, '\x18');  // arrows of the code page
const std::string kMoreBelow(1, '\x19');

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

class ChoiceList {
  public:
    ChoiceList(Ui& ui, const MenuHeader& header, const MenuItems& items)
        : ui_(ui), h_(header), items_(items), n_(static_cast<int>(items.size()) - 1) {
        rows_ = std::clamp(header.count, 1, std::max(1, n_));
        h_.count = rows_;
    }

    int run(int sel) {
        if (n_ < 1) return -1;
        sel = std::clamp(sel, 1, n_);
        scrollTo(sel);
        drawAll();
        highlight(sel);
        for (;;) {
            const std::string k = ui_.waitKey();
            int next = sel, chosen = 0;
            if (isExtended(k)) {
                switch (extendedCode(k)) {
                    case platform::key::kUp:
                        next = sel == 1 ? n_ : sel - 1;
                        break;
                    case platform::key::kDown:
                        next = sel == n_ ? 1 : sel + 1;
                        break;
                    case platform::key::kPgUp:
                        next = std::max(1, sel - rows_);
                        break;
                    case platform::key::kPgDn:
                        next = std::min(n_, sel + rows_);
                        break;
                    case platform::key::kHome:
                        next = 1;
                        break;
                    case platform::key::kEnd:
                        next = n_;
                        break;
                    default:
                        ui_.bell();
                        break;
                }
            } else {
                const int code = ordinaryCode(k);
                if (code == platform::key::kEsc) return -1;
                if (code == platform::key::kReturn) {
                    chosen = sel;
                } else if (const int hit = hotKeyEntry(k); hit > 0) {
                    next = chosen = hit;
                } else {
                    ui_.bell();
                }
            }
            move(sel, next);
            sel = next;
            if (chosen > 0) return chosen;
        }
    }

  private:
    int rowOf(int k) const { return h_.row + (k - top_) + 2; }
    bool visible(int k) const { return k >= top_ && k < top_ + rows_ && k >= 1 && k <= n_; }

    void scrollTo(int k) {
        if (k < top_) top_ = k;
        if (k >= top_ + rows_) top_ = k - rows_ + 1;
    }

    void drawAll() {
        MenuItems window(static_cast<std::size_t>(rows_) + 1);
        for (int r = 1; r <= rows_ && top_ + r - 1 <= n_; ++r) window[r] = items_[top_ + r - 1];
        drawPullDown(ui_.screen, h_, window);
        const int x = 8 * (h_.right - 1);
        if (top_ > 1)
            drawText(ui_.screen, x, 16 * (h_.row + 1), kMoreAbove, h_.hotKeyColour,
                     h_.menuBackground);
        if (top_ + rows_ - 1 < n_)
            drawText(ui_.screen, x, 16 * (h_.row + rows_), kMoreBelow, h_.hotKeyColour,
                     h_.menuBackground);
    }

    void drawEntry(int k) const {
        if (!visible(k)) return;
        const MenuItem& it = items_[k];
        const int y = 16 * rowOf(k) - 16;
        drawText(ui_.screen, 8 * (h_.left - 1), y, rtrim(it.title), h_.itemColour,
                 h_.menuBackground);
        if (it.hotKeyPos > 0)
            drawText(ui_.screen, 8 * (h_.left + it.hotKeyPos - 2), y, it.hotKey, h_.hotKeyColour,
                     h_.menuBackground);
    }

    void frame(int k, int fill, int style) const {
        drawFrame(ui_.screen, rowOf(k), h_.left, static_cast<int>(rtrim(items_[k].title).size()), 1,
                  fill, h_.borderColour, h_.shadowColour, kHighlightDepth, style);
    }

    // The entries follow each other without spacers: the entry below is
    // drawn again over the highlight's shadow.
    void highlight(int k) const {
        frame(k, h_.selectedBackground, FRAME_SHADOW);
        drawText(ui_.screen, 8 * (h_.left - 1), 16 * rowOf(k) - 16, rtrim(items_[k].title),
                 h_.selectedColour, h_.selectedBackground);
        if (k + 1 < top_ + rows_) drawEntry(k + 1);
        drawHelpLine(ui_.screen, items_[k].help, h_.helpColour, h_.helpBackground);
    }

    // From entry `from` to entry `to`: only the highlight and the entries
    // around it are redrawn, unless the window has to scroll.
    void move(int from, int to) {
        const int topBefore = top_;
        scrollTo(to);
        if (top_ != topBefore) {
            drawAll();
        } else {
            frame(from, h_.menuBackground, FRAME_ERASE);
            drawEntry(from - 1);
            drawEntry(from);
            drawEntry(from + 1);
        }
        highlight(to);
    }

    int hotKeyEntry(const std::string& key) const {
        if (key.size() != 1) return 0;
        const char up = upperAscii(key[0]);
        for (int k = 1; k <= n_; ++k) {
            const MenuItem& it = items_[k];
            if (it.hotKeyPos > 0 && it.hotKey.size() == 1 && upperAscii(it.hotKey[0]) == up)
                return k;
        }
        return 0;
    }

    Ui& ui_;
    MenuHeader h_;
    const MenuItems& items_;
    int n_;
    int rows_ = 1;
    int top_ = 1;
};

}  // namespace

int runChoiceList(Ui& ui, const MenuHeader& header, const MenuItems& items, int sel) {
    return ChoiceList(ui, header, items).run(sel);
}

}  // namespace toolkit
