// The menu bar and the pull-down menus: drawing and the keyboard choice.
#include "toolkit/menu.h"

#include <algorithm>
#include <cmath>

#include "toolkit/text.h"

namespace toolkit {

namespace {

// Drawing and erasing the highlight pass the same depth, so that they work on the same area.
constexpr int kHighlightDepth = 5;

// Number of entries that really exist (the header may claim more).
int itemCount(const MenuHeader& header, const MenuItems& items) {
    // Slot 0 is not an entry: a vector of 5 holds 4, and a header count of 6 is then cut to 4. A
    // negative count gives 0.
    const int stored = items.empty() ? 0 : static_cast<int>(items.size()) - 1;
    return std::max(0, std::min(header.count, stored));
}

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where an entry sits on the screen: its text row and first text column.
struct Place {
    // Both count from 1, so the pixel position is 8 * (col - 1) across and 16 * row - 16 down.
    int row, col;
};

// One run of a menu, on the bar or in a pull-down; both share the same
// highlight, key handling and help line and differ in geometry and keys.
class MenuRun {
  public:
    // Header and items are kept by reference and must outlive the run. Title columns are worked
    // out only for the bar, since a pull-down's entries all start at the left column.
    MenuRun(Ui& ui, const MenuHeader& header, const MenuItems& items, bool bar, int style)
        : ui_(ui), h_(header), items_(items), bar_(bar), style_(style) {
        count_ = itemCount(header, items);
        if (bar_) cols_ = barTitleColumns(header, items);
    }

    int count() const { return count_; }

    Place place(int k) const {
        if (bar_) return {h_.row, cols_[k]};
        // Matches the rows drawPullDown uses: with header row 3, entry 2 is on text row 6, pixel
        // 80, which is also 16 * (3 + 2).
        return {h_.row + k + 1, h_.left};
    }

    // Title in item colours with the hot-key letter over it.
    void drawEntry(int k) const {
        // Out-of-range numbers are ignored, so unhighlight can ask for both neighbours without
        // checking for the first or last entry.
        if (k < 1 || k > count_) return;
        const MenuItem& it = items_[k];
        const Place p = place(k);
        const int y = 16 * p.row - 16;
        drawText(ui_.screen, 8 * (p.col - 1), y, rtrim(it.title), h_.itemColour, h_.menuBackground);
        // hotKeyPos counts from 1 within the title: in a title at column 10, position 3 is column
        // 12, pixel 88. The letter is drawn second, over the title.
        if (it.hotKeyPos > 0)
            drawText(ui_.screen, 8 * (p.col + it.hotKeyPos - 2), y, it.hotKey, h_.hotKeyColour,
                     h_.menuBackground);
    }

    void highlight(int k) const {
        const std::string title = rtrim(items_[k].title);
        const Place p = place(k);
        // The frame fills the background, so it has to come before the title text.
        drawFrame(ui_.screen, p.row, p.col, static_cast<int>(title.size()), 1,
                  h_.selectedBackground, h_.borderColour, h_.shadowColour, kHighlightDepth, style_);
        drawText(ui_.screen, 8 * (p.col - 1), 16 * p.row - 16, title, h_.selectedColour,
                 h_.selectedBackground);
        drawHelpLine(ui_.screen, items_[k].help, h_.helpColour, h_.helpBackground);
    }

    void unhighlight(int k) const {
        const std::string title = rtrim(items_[k].title);
        const Place p = place(k);
        // The erase style must suit what highlight drew: a plain frame on the bar has its own
        // erase, and the other cases share FRAME_ERASE.
        const int erase = (bar_ && style_ == FRAME_PLAIN) ? FRAME_ERASE_BOX : FRAME_ERASE;
        drawFrame(ui_.screen, p.row, p.col, static_cast<int>(title.size()), 1, h_.menuBackground,
                  h_.borderColour, h_.shadowColour, kHighlightDepth, erase);
        // Erasing can reach into the entries beside this one, so they are drawn again along with
        // it.
        drawEntry(k - 1);
        drawEntry(k);
        drawEntry(k + 1);
    }

    bool blank(int k) const { return rtrim(items_[k].title).empty(); }

    // First entry with a hot key equal to `key` exactly, or 0.
    int exactHotKey(const std::string& key) const {
        // An entry may have an empty command key, which an empty key would otherwise match.
        if (key.empty()) return 0;
        // Compares the command key, the same value run() hands back, so a key from an earlier run
        // finds its entry again even where the letter shown differs.
        for (int k = 1; k <= count_; ++k)
            if (items_[k].hotKeyPos > 0 && items_[k].commandKey() == key) return k;
        return 0;
    }

    // First entry whose hot key is the typed letter in either case, or 0.
    int anyCaseHotKey(const std::string& key) const {
        // Unlike exactHotKey this looks at the letter shown on the screen, since that is what the
        // user types.
        if (key.size() != 1) return 0;
        const std::string up(1, upperAscii(key[0]));
        const std::string low(1, lowerAscii(up[0]));
        for (int k = 1; k <= count_; ++k)
            if (items_[k].hotKeyPos > 0 && (items_[k].hotKey == up || items_[k].hotKey == low))
                return k;
        return 0;
    }

    // One step back (wrapping from 1 to count), skipping blank entries but
    // never past entry 1.
    int back(int sel) const {
        // With entry 3 of 5 blank, a step back from 4 passes 3 and lands on 2. If entry 1 is
        // itself blank, the search still ends there.
        sel = sel == 1 ? count_ : sel - 1;
        while (blank(sel) && sel > 1) --sel;
        return sel;
    }
    int forward(int sel) const {
        // The mirror of back(): from the last entry it wraps to 1, and it stops at the last entry
        // even when that one is blank.
        sel = sel == count_ ? 1 : sel + 1;
        while (blank(sel) && sel < count_) ++sel;
        return sel;
    }

    // The key loop; `sel` is valid on entry.
    void run(std::string& key, int& sel, int backCode, int forwardCode) {
        // The key must be empty on entry, because a non-empty key is what ends the loop after a
        // hot key.
        bool cancelled = false, done = false;
        highlight(sel);
        while (!done) {
            const std::string k = ui_.waitKey();
            // The highlight comes off before the key is looked at, while sel still names the old
            // entry; it is drawn again at the end of each pass, moved or not.
            unhighlight(sel);
            if (isExtended(k)) {
                const int code = extendedCode(k);
                // Other extended keys sound the bell only in a pull-down; the bar passes over them
                // in silence.
                if (code == backCode)
                    sel = back(sel);
                else if (code == forwardCode)
                    sel = forward(sel);
                else if (!bar_)
                    ui_.bell();
            } else {
                const int code = ordinaryCode(k);
                if (code == 27 || code == 13) {
                    cancelled = code == 27;
                    // Esc fills in the key of the highlighted entry too, so callers must tell a
                    // cancelled run by sel being -1, not by the key.
                    key = items_[sel].commandKey();
                    done = true;  // even for an entry without a hot key
                } else if (const int hit = anyCaseHotKey(k); hit > 0) {
                    sel = hit;
                    key = items_[sel].commandKey();
                } else {
                    ui_.bell();
                }
            }
            highlight(sel);
            if (!key.empty()) done = true;
        }
        // Set only after the loop, because the last highlight() still needs a valid entry number.
        if (cancelled) sel = -1;
    }

  private:
    Ui& ui_;
    const MenuHeader& h_;
    const MenuItems& items_;
    bool bar_;
    int style_;
    int count_ = 0;
    std::vector<int> cols_;
};

}  // namespace

std::vector<int> barTitleColumns(const MenuHeader& header, const MenuItems& items) {
    const int n = itemCount(header, items);
    // Index 0 stays unused, so that cols[k] belongs to items[k].
    std::vector<int> cols(static_cast<std::size_t>(n) + 1, 0);
    int total = 0;
    for (int k = 1; k <= n; ++k) total += static_cast<int>(rtrim(items[k].title).size());
    // The free width is shared among the gaps before, between and after the titles. From left 3 to
    // right 43 with titles of 4, 5 and 6 characters, the gap is (40 - 15) / 4 = 6.25, and the
    // columns come out as 9, 20 and 31.
    const float g = static_cast<float>(header.right - header.left - total) /
                    static_cast<float>(header.count + 1);
    float p = 0.0f;
    for (int k = 1; k <= n; ++k) {
        p += g;
        // The column left + p (single precision) to the nearest integer,
        // exact halves to the even one (default rounding mode). Rounding the
        // sum, not p alone, matters for an odd left column: 3 + 2.5 gives 6.
        cols[k] = static_cast<int>(std::lrintf(static_cast<float>(header.left) + p));
        // p itself is never rounded, so rounding errors do not add up from title to title.
        p += static_cast<float>(rtrim(items[k].title).size());
    }
    return cols;
}

BarOutline menuBarOutline(const MenuHeader& header, int style) {
    // For row 2, left 1 and right 80 this gives x 0 to 639 and y 8 to 40, around text at y 16 to
    // 31. Style 0 moves the top and bottom lines out by one pixel, to 7 and 41.
    BarOutline o{8 * header.left - 8, 16 * header.row - 24, 8 * header.right - 1,
                 16 * header.row + 8};
    if (style == 0) {
        --o.y1;
        ++o.y2;
    }
    return o;
}

void drawMenuBar(vga::Screen& s, const MenuHeader& header, const MenuItems& items, int style) {
    const auto [x1, y1, x2, y2] = menuBarOutline(header, style);
    s.fillRect(x1, y1, x2, y2, header.menuBackground);
    s.drawLine(x1, y1, x2, y1, header.borderColour);
    s.drawLine(x1, y2, x2, y2, header.borderColour);
    s.drawLine(x1, y1, x1, y2, header.borderColour);
    s.drawLine(x2, y1, x2, y2, header.borderColour);
    // The shadow falls to the left and below, 7 pixels wide, and starts 7 pixels under the top
    // edge.
    if (style == 1) {
        s.fillRect(x1 - 7, y1 + 7, x1 - 1, y2, header.shadowColour);
        s.fillRect(x1 - 7, y2 + 1, x2 - 7, y2 + 7, header.shadowColour);
    }
    const std::vector<int> cols = barTitleColumns(header, items);
    const int y = 16 * header.row - 16;
    // Runs over the columns found rather than header.count, which may exceed the stored items.
    for (int k = 1; k < static_cast<int>(cols.size()); ++k) {
        const MenuItem& it = items[k];
        drawText(s, 8 * (cols[k] - 1), y, rtrim(it.title), header.itemColour,
                 header.menuBackground);
        if (it.hotKeyPos > 0)
            drawText(s, 8 * (cols[k] + it.hotKeyPos - 2), y, it.hotKey, header.hotKeyColour,
                     header.menuBackground);
    }
}

void runMenuBar(Ui& ui, const MenuHeader& header, const MenuItems& items, std::string& key,
                int& sel, int style) {
    MenuRun run(ui, header, items, true, style);
    if (sel == 0) sel = 1;
    // A key that matches an entry takes precedence over the sel passed in.
    if (const int k = run.exactHotKey(key); k > 0) sel = k;
    // Has to be cleared after the lookup: a key left over would end the run at the first
    // keystroke.
    key.clear();
    if (run.count() < 1) {  // nothing to choose from
        sel = -1;
        return;
    }
    if (sel < 1 || sel > run.count()) sel = 1;
    run.run(key, sel, 75, 77);
}

void drawPullDown(vga::Screen& s, const MenuHeader& header, const MenuItems& items) {
    // For left 10, right 30, row 3 and count 4 the box spans x 63 to 257 and y 24 to 136. The
    // height follows header.count, so a header claiming more entries than are stored leaves empty
    // rows.
    const int x1 = 8 * header.left - 17, y1 = 16 * header.row - 24;
    const int x2 = 8 * header.right + 17, y2 = 16 * (header.row + header.count) + 24;
    s.fillRect(x1, y1, x2, y2, header.menuBackground);
    // The 14 pixels of shadow to the left and below must agree with kPullDownShadow, which sizes
    // the area saved under the menu.
    s.fillRect(x1 - 14, y1 + 14, x1 - 1, y2, header.shadowColour);
    s.fillRect(x1 - 14, y2 + 1, x2 - 14, y2 + 14, header.shadowColour);
    s.drawLine(x1, y1, x2, y1, header.borderColour);
    s.drawLine(x1, y2, x2, y2, header.borderColour);
    s.drawLine(x1, y1, x1, y2, header.borderColour);
    s.drawLine(x2, y1, x2, y2, header.borderColour);
    // This line separates the title from the entries: with header row 3 it lies at y 56, below the
    // title at 32 to 47 and above the first entry at 64.
    s.drawLine(x1, y1 + 32, x2, y1 + 32, header.borderColour);

    drawText(s, 8 * header.left - 8, 16 * header.row - 16, rtrim(header.title), header.titleColour,
             header.menuBackground);
    const int n = itemCount(header, items);
    for (int k = 1; k <= n; ++k) {
        const MenuItem& it = items[k];
        const int y = 16 * (header.row + k);
        drawText(s, 8 * header.left - 8, y, rtrim(it.title), header.itemColour,
                 header.menuBackground);
        if (it.hotKeyPos > 0)
            drawText(s, 8 * (header.left + it.hotKeyPos) - 16, y, it.hotKey, header.hotKeyColour,
                     header.menuBackground);
    }
}

void runPullDown(Ui& ui, const MenuHeader& header, const MenuItems& items, std::string& key,
                 int& sel) {
    MenuRun run(ui, header, items, false, FRAME_SHADOW);
    if (const int k = run.exactHotKey(key); k > 0) sel = k;
    key.clear();
    // An empty menu returns at once with sel -1 and an empty key, before any highlight could index
    // an entry.
    if (run.count() < 1) {
        sel = -1;
        return;
    }
    if (sel < 1 || sel > run.count()) sel = 1;  // keeps a bad caller off foreign memory
    run.run(key, sel, 72, 80);
}

SaveRect pullDownSaveRect(int row, int count, int left, int right, int shadow) {
    SaveRect r;
    // The same edges as in drawPullDown, widened by the shadow on the left and at the bottom only,
    // the two sides where it falls.
    r.x1 = 8 * left - shadow - 17;
    r.y1 = 16 * row - 24;
    r.x2 = 8 * right + 17;
    r.y2 = 16 * (row + count) + shadow + 24;
    // The width is rounded up to whole groups of 8 pixels. With left 10, right 30, row 3, count 4
    // and shadow 14 it is 209 pixels, so 27 groups; times 127 lines times 4, plus 4, makes 13720.
    r.bufferSize = floorDiv(r.x2 - r.x1 + 8, 8) * (r.y2 - r.y1 + 1) * 4 + 4;
    return r;
}

vga::SavedRect saveUnderPullDown(const vga::Screen& s, const MenuHeader& header) {
    const SaveRect r =
        pullDownSaveRect(header.row, header.count, header.left, header.right, kPullDownShadow);
    return s.saveRect(r.x1, r.y1, r.x2, r.y2);
}

void restoreAndRelease(vga::Screen& s, vga::SavedRect& saved) {
    // An empty rectangle is not drawn but still released. The picture has to go back before
    // release() gives up its buffer.
    if (!saved.empty()) s.putRect(saved);
    saved.release();
}

}  // namespace toolkit
