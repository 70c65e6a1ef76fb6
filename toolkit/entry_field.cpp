// The one-line editor behind every entry field.
#include "toolkit/entry_field.h"

#include <algorithm>

#include "toolkit/text.h"

namespace toolkit {

namespace {

// Holds the text at exactly the width of the field, padded with blanks, and draws parts of it. The
// edits in editFieldOrLeave keep that length, so positions 1 to maxLen can be indexed without
// further checks.
class Field {
  public:
    Field(vga::Screen& s, std::string& text, int maxLen, const EntryStyle& style)
        : s_(s), text_(text), maxLen_(std::max(0, maxLen)), style_(style) {
        // The place of the field is read once, here, so it does not follow the text cursor if that
        // moves during editing.
        row_ = s.textCursorRow();
        col_ = s.textCursorColumn();
        text_ = fit(text_, static_cast<std::size_t>(maxLen_));
    }

    int maxLen() const { return maxLen_; }

    // Character k (1-based) in text or cursor colours; nothing outside the field.
    void drawChar(int k, bool cursor) const {
        if (k < 1 || k > maxLen_) return;
        drawText(s_, x(k), y(), text_.substr(static_cast<std::size_t>(k - 1), 1),
                 cursor ? style_[1] : style_[0], cursor ? style_[2] : style_[3]);
    }
    // Characters k..maxLen in text colours.
    void drawFrom(int k) const {
        if (k < 1 || k > maxLen_) return;
        drawText(s_, x(k), y(), text_.substr(static_cast<std::size_t>(k - 1)), style_[0],
                 style_[3]);
    }

    std::string& text() { return text_; }

  private:
    // Character k stands k - 1 columns after the first one, and text columns count from 1: in a
    // field at column 10, character 1 begins at pixel 72.
    int x(int k) const { return 8 * (col_ + k - 2); }
    int y() const { return 16 * (row_ - 1); }

    vga::Screen& s_;
    std::string& text_;
    int maxLen_;
    const EntryStyle& style_;
    int row_ = 1, col_ = 1;
};

bool isOrdinary(const std::string& key, int code) {
    return ordinaryCode(key) == code;
}

}  // namespace

void editField(Ui& ui, std::string& text, int maxLen, const EntryStyle& style) {
    editFieldOrLeave(ui, text, maxLen, style, {});
}

std::string editFieldOrLeave(Ui& ui, std::string& text, int maxLen, const EntryStyle& style,
                             const std::vector<std::string>& leaveKeys) {
    const auto leaves = [&leaveKeys](const std::string& key) {
        return std::find(leaveKeys.begin(), leaveKeys.end(), key) != leaveKeys.end();
    };
    // Editing works on a copy; the caller's text changes only when the field is left.
    std::string work = text;
    Field f(ui.screen, work, maxLen, style);
    const int n = f.maxLen();
    const auto sz = [](int k) { return static_cast<std::size_t>(k); };
    bool insert = false;
    // The cursor runs from 1 to n + 1. The last value is reached only by inserting at the end; no
    // cursor is drawn there, and typing sounds the bell.
    int k = 1;

    f.drawFrom(1);
    f.drawChar(1, true);

    std::string key = ui.waitKey();
    // The leave keys are tested before the editing keys, so one such as an arrow ends the field
    // instead of moving the cursor.
    while (!isOrdinary(key, 13) && !isOrdinary(key, 27) && !leaves(key)) {
        f.drawChar(k, true);
        std::string& t = f.text();
        if (isExtended(key)) {
            switch (extendedCode(key)) {
                case 77:  // Right
                    if (k < n) {
                        // The old cell must return to text colours before k changes, or a second
                        // cursor would stay behind.
                        f.drawChar(k, false);
                        ++k;
                    }
                    break;
                case 75:  // Left
                    if (k > 1) {
                        f.drawChar(k, false);
                        --k;
                    }
                    break;
                case 83:  // Delete
                    if (k <= n) {
                        // The blank at the end keeps the length: Delete on the B of "ABCD" gives
                        // "ACD ".
                        t = t.substr(0, sz(k - 1)) + t.substr(sz(k)) + ' ';
                        f.drawFrom(k);
                    }
                    break;
                case 82:  // Insert
                    insert = !insert;
                    break;
                default:  // other extended keys are ignored
                    break;
            }
        } else if (const int code = ordinaryCode(key); code == 8) {  // Backspace
            if (k > 1) {
                t = t.substr(0, sz(k - 2)) + t.substr(std::min(sz(k - 1), t.size())) + ' ';
                // Drawing from the old position is enough, because the cell before it, where the
                // cursor now lands, is drawn by the drawChar after the key handling. At k = n + 1
                // this draws nothing and that one cell is the only change.
                f.drawFrom(k);
                --k;
            }
        } else if (code > 27) {
            const char c = key[0];
            if (k > n) {
                ui.bell();
            } else if (!insert) {
                t[sz(k - 1)] = c;
                f.drawChar(k, false);
                // In overwrite mode the cursor stays on the last cell, and further typing replaces
                // that character.
                if (k < n) ++k;
            } else {
                // The tail moves right and the last character falls off: with n = 4, inserting x
                // at position 2 of "ABCD" gives "AxBC".
                t = (t.substr(0, sz(k - 1)) + c + t.substr(sz(k - 1))).substr(0, sz(n));
                f.drawFrom(k);
                ++k;
            }
        } else if (code >= 0) {  // Tab, Ctrl+letter and the other control codes
            ui.bell();
        }
        f.drawChar(k, true);
        key = ui.waitKey();
    }

    // Esc is tested first, so it returns "" even if it is among the leave keys.
    if (isOrdinary(key, 27)) {
        text = std::string(1, '\x1b');
        return "";
    }
    // Redrawing the whole field in text colours removes the cursor.
    f.drawFrom(1);
    // This removes the padding of the field together with blanks typed at the end.
    text = rtrim(f.text());
    return leaves(key) ? key : "";
}

}  // namespace toolkit
