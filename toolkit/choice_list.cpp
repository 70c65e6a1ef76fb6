// The scrolling choice list: a pull-down box over a window of the entries.
#include "toolkit/choice_list.h"

#include <algorithm>
#include <string_view>

#include "platform/platform.h"
#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr int kHighlightDepth = 5;
constexpr std::string_view kMoreAbove = "\x18";  // arrows of the code page
constexpr std::string_view kMoreBelow = "\x19";

// A letter of the code page folded for comparison without regard to case:
// ASCII and the accented letters that have both cases in it.
unsigned char foldLetter(unsigned char c) {
    // ASCII letters are folded by distance, so 'e' (0x65) becomes 'E' (0x45); the code page's
    // accented pairs lie at no fixed distance and need the table below.
    if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
    switch (c) {
        case 0x87:
            return 0x80;  // ç Ç
        case 0x81:
            return 0x9A;  // ü Ü
        case 0x82:
            return 0x90;  // é É
        case 0x84:
            return 0x8E;  // ä Ä
        case 0x86:
            return 0x8F;  // å Å
        case 0x91:
            return 0x92;  // æ Æ
        case 0x94:
            return 0x99;  // ö Ö
        case 0xA4:
            return 0xA5;  // ñ Ñ
        default:
            return c;
    }
}

bool startsWithFolded(const std::string& name, const std::string& prefix) {
    // A prefix longer than the name cannot match, and turning it away here keeps name[i] in range.
    // An empty prefix matches every name, which typeAhead has to allow for.
    if (prefix.size() > name.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (foldLetter(static_cast<unsigned char>(name[i])) !=
            foldLetter(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// One run of the list. The window shows rows_ entries from top_ on; run() turns each key into a
// next entry, and move() scrolls or redraws so that the highlighted entry stays inside the window.
// Entries count from 1, while names and marks are indexed from 0.
class ChoiceList {
  public:
    ChoiceList(Ui& ui, const MenuHeader& header, const MenuItems& items,
               const std::vector<std::string>* names = nullptr, std::vector<bool>* marks = nullptr)
        : ui_(ui),
          h_(header),
          items_(items),
          n_(static_cast<int>(items.size()) - 1),
          names_(names),
          marks_(marks) {
        // Resizing keeps the flags the vector already holds and adds unset ones up to one per
        // entry. The max covers an empty item list, where n_ is -1.
        if (marks_ != nullptr) marks_->resize(static_cast<std::size_t>(std::max(n_, 0)), false);
        // The box never has more rows than entries: a count of 10 with 4 entries gives 4 rows. The
        // inner max keeps the upper bound from falling below 1, which std::clamp requires.
        rows_ = std::clamp(header.count, 1, std::max(1, n_));
        // drawPullDown sizes the box by the header's count, so the copy must carry the clamped
        // number.
        h_.count = rows_;
    }

    int run(int sel) {
        // With no entries nothing is drawn and the result is the same as for Esc.
        if (n_ < 1) return -1;
        sel = std::clamp(sel, 1, n_);
        // Must come before drawAll, which paints the window from top_.
        scrollTo(sel);
        drawAll();
        highlight(sel);
        for (;;) {
            const std::string k = ui_.waitKey();
            // next starts at the current entry, so a key that moves nothing just redraws the
            // highlight; chosen above 0 ends the loop.
            int next = sel, chosen = 0;
            // Tested before type-ahead, so in a marking list a space marks; without marks it is a
            // typed character like any other.
            if (marks_ != nullptr && isMarkKey(k)) {
                typed_.clear();
                toggleMark(sel);
                continue;
            }
            // With names, characters from 32 up are used up here and never choose by hot key;
            // Return and Esc are refused and fall through to the ordinary keys.
            if (names_ && !isExtended(k) && typeAhead(k, next)) {
                // the highlight follows the typed start
            } else if (isExtended(k)) {
                typed_.clear();
                switch (extendedCode(k)) {
                    case platform::key::kUp:
                        next = sel == 1 ? n_ : sel - 1;
                        break;
                    case platform::key::kDown:
                        next = sel == n_ ? 1 : sel + 1;
                        break;
                    case platform::key::kPgUp:
                        // Pages stop at the ends instead of wrapping: with 10 rows, PgUp from
                        // entry 7 gives max(1, -3) = 1.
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
                    // Setting next as well lets move() show the highlight on the hot key's entry
                    // before the list returns.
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
    // Ins or the space bar marks and unmarks the highlighted entry.
    static bool isMarkKey(const std::string& k) {
        return (isExtended(k) && extendedCode(k) == platform::key::kInsert) ||
               (!isExtended(k) && k == " ");
    }

    void toggleMark(int k) {
        const auto i = static_cast<std::size_t>(k - 1);
        (*marks_)[i] = !(*marks_)[i];
        MenuItem& it = items_[static_cast<std::size_t>(k)];
        // The mark overwrites the title's first character and unmarking leaves a blank there, so
        // titles of a marking list need a spare first column. Only the list's own copy changes.
        if (!it.title.empty()) it.title[0] = (*marks_)[i] ? kMark : ' ';
        highlight(k);
    }

    // A key of the type-ahead list: true when it was taken (`next` is where
    // the highlight goes; a refused character sounds the bell).
    bool typeAhead(const std::string& k, int& next) {
        const int code = ordinaryCode(k);
        if (code == platform::key::kBackspace) {
            if (!typed_.empty()) typed_.pop_back();
            // After the last typed character is gone the empty prefix would match entry 1; the
            // second test leaves the highlight where it is instead.
            if (const int hit = firstStartingWith(typed_); hit > 0 && !typed_.empty()) next = hit;
            return true;
        }
        if (code < 32) return false;
        // With the names Bar, Basel and Cork, typing b, a, s highlights 1, 1, 2. A c then fails as
        // "basc" but matches alone, giving entry 3 and typed_ = "c". If both searches fail, typed_
        // stays as it was.
        if (const int hit = firstStartingWith(typed_ + k); hit > 0) {
            typed_ += k;
            next = hit;
        } else if (const int again = firstStartingWith(k); again > 0) {
            typed_ = k;
            next = again;
        } else {
            ui_.bell();
        }
        return true;
    }

    int firstStartingWith(const std::string& prefix) const {
        // Bounded by both counts, so a names list shorter than the entries is not read past its
        // end.
        for (int e = 1; e <= n_ && e <= static_cast<int>(names_->size()); ++e)
            if (startsWithFolded((*names_)[static_cast<std::size_t>(e - 1)], prefix)) return e;
        return 0;
    }

    // The title takes row h_.row and the first shown entry sits two rows below. With row 5 and
    // top_ 4, entry 6 is on row 9, the place drawAll gives it.
    int rowOf(int k) const { return h_.row + (k - top_) + 2; }
    bool visible(int k) const { return k >= top_ && k < top_ + rows_ && k >= 1 && k <= n_; }

    void scrollTo(int k) {
        if (k < top_) top_ = k;
        // Scrolls just far enough: with 5 rows and top_ 1, entry 8 sets top_ to 4 and shows 4 to
        // 8.
        if (k >= top_ + rows_) top_ = k - rows_ + 1;
    }

    void drawAll() {
        // drawPullDown expects entries from index 1, so the window has an unused slot 0 too.
        MenuItems window(static_cast<std::size_t>(rows_) + 1);
        for (int r = 1; r <= rows_ && top_ + r - 1 <= n_; ++r) window[r] = items_[top_ + r - 1];
        drawPullDown(ui_.screen, h_, window);
        const int x = 8 * (h_.right - 1);
        // The arrows go on the first and last entry rows, after drawPullDown, whose fill would
        // wipe them out.
        if (top_ > 1)
            drawText(ui_.screen, x, 16 * (h_.row + 1), std::string(kMoreAbove), h_.hotKeyColour,
                     h_.menuBackground);
        if (top_ + rows_ - 1 < n_)
            drawText(ui_.screen, x, 16 * (h_.row + rows_), std::string(kMoreBelow), h_.hotKeyColour,
                     h_.menuBackground);
    }

    void drawEntry(int k) const {
        // Lets move() and highlight() pass neighbours that lie outside the window or the list.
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
            // The whole box is painted afresh, so the old highlight needs no erasing.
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
        // Searches all entries, also those scrolled out of sight; move() then brings the hit into
        // the window.
        for (int k = 1; k <= n_; ++k) {
            const MenuItem& it = items_[k];
            if (it.hotKeyPos > 0 && it.hotKey.size() == 1 && upperAscii(it.hotKey[0]) == up)
                return k;
        }
        return 0;
    }

    static constexpr char kMark = '\xFB';  // the code page's check mark

    Ui& ui_;
    MenuHeader h_;
    MenuItems items_;  // a copy: a mark shows in an entry's first column
    int n_;
    int rows_ = 1;
    int top_ = 1;
    const std::vector<std::string>* names_;
    std::vector<bool>* marks_;  // null: no marking
    std::string typed_;         // the type-ahead characters since the last other key
};

}  // namespace

int runChoiceList(Ui& ui, const MenuHeader& header, const MenuItems& items, int sel) {
    return ChoiceList(ui, header, items).run(sel);
}

int runTypeAheadList(Ui& ui, const MenuHeader& header, const MenuItems& items,
                     const std::vector<std::string>& names, int sel) {
    return ChoiceList(ui, header, items, &names).run(sel);
}

int runMarkingList(Ui& ui, const MenuHeader& header, const MenuItems& items,
                   const std::vector<std::string>& names, int sel, std::vector<bool>& marks) {
    // The flags are written straight into the caller's vector, so marks set before Esc remain.
    return ChoiceList(ui, header, items, &names, &marks).run(sel);
}

}  // namespace toolkit
