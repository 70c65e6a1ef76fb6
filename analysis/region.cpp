#include "analysis/region.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/command_steps.h"
#include "core/errors.h"
#include "core/numtext.h"
#include "graphs/plot.h"
#include "platform/platform.h"
#include "toolkit/menu_screen.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {
namespace {

constexpr int kGrey = 8;
constexpr int kFilledCircle = 10;
constexpr int kLine = 0;

constexpr std::string_view kReturn = "\r";
constexpr std::string_view kEscape = "\x1b";

// A box of screen pixels, both corners included; empty when x1 > x2.
struct Box {
    int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    bool empty() const { return x1 > x2 || y1 > y2; }
    bool meets(const Box& o) const {
        return !empty() && !o.empty() && x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2;
    }
    bool inside(const Box& o) const {
        return empty() || (o.x1 <= x1 && x2 <= o.x2 && o.y1 <= y1 && y2 <= o.y2);
    }
    void add(const Box& o) {
        if (o.empty()) return;
        if (empty()) {
            *this = o;
            return;
        }
        x1 = std::min(x1, o.x1);
        y1 = std::min(y1, o.y1);
        x2 = std::max(x2, o.x2);
        y2 = std::max(y2, o.y2);
    }
    Box within(const Box& o) const {
        Box b{std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
        return b.empty() ? Box{} : b;
    }
};

// One drawing of the stretch's picture: work-list point i as a filled
// circle (j == 0) or the segment between points i and j, in a colour.
struct Op {
    int i, j, colour;
};

// A colour that is not on the screen `under` and is neither of the two the
// selection draws in; -1 when all sixteen are taken.
int spareColour(const vga::SavedRect& under, int colour) {
    std::array<bool, 16> used{};
    for (std::uint8_t p : under.pixels) used[p & 15] = true;
    used[kGrey] = used[colour & 15] = true;
    for (int c = 0; c < 16; ++c)
        if (!used[static_cast<std::size_t>(c)]) return c;
    return -1;
}

// The picture of a stretch a..b on the graph window, made over the screen
// as it was when the selection started: each point left out, with its
// segment towards the stretch, in grey, then the two ends in the curve
// colour (the drawings in the order forEachOp gives them); while the ends
// move, their abscissas in the read-out corner over it all. The screen then
// depends on the ends alone, not on the way they got there: painting a
// change over the last picture would leave pieces of the curve colour in
// the grey part wherever a marker's fill finds its start already coloured.
//
// A change is drawn only where it changes the picture. Each drawing
// touches pixels inside its box only, and leaves each a value that depends
// neither on other pixels nor on what was there (a filled circle drawn
// first in the spare colour fills its whole inside, see draw): a pixel
// holds what the last drawing over it left, and two pictures differ only
// inside the boxes of the drawings one has and the other lacks. That box is
// put back as it was at the start, every drawing that reaches into it made
// again in order, and what those drawings touched around it put back as it
// was. The read-out sets bit 3 of every pixel of its cells, whatever is
// under them: it is drawn over the result, and the cells of a longer one
// before it that it leaves are made again the same way. Without a spare
// colour (all sixteen under the graph) a circle's fill depends on what is
// under it, and every change draws the whole picture afresh.
class StretchPicture {
  public:
    StretchPicture(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int colour)
        : ui_(ui), s_(ui.screen), st_(st), work_(work), colour_(colour) {
        // Markers may reach a little past the plot area.
        const core::PlotFrame& f = st.plotFrame;
        const int size = std::max<int>(st.config.markerSize, 0);
        const int margin = size + 2;
        start_ = s_.saveRect(f.left - margin, f.top - margin, f.right + margin, f.bottom + margin);
        startBox_ = Box{start_.x1 + static_cast<int>(start_.offsetX),
                        start_.y1 + static_cast<int>(start_.offsetY), 0, 0};
        startBox_.x2 = startBox_.x1 + start_.width - 1;
        startBox_.y2 = startBox_.y1 + start_.height - 1;
        spare_ = spareColour(start_, colour);
        // The ends' values in the corner where the cursor reads out.
        readoutX_ = f.left + 8;
        readoutY_ = 18 * (f.top / 16);
        radius_ = size + 1;
        float xMin = st.limits.xMin, xMax = st.limits.xMax;
        float yMin = st.limits.yMin, yMax = st.limits.yMax;
        if (xMax < xMin) std::swap(xMin, xMax);
        if (yMin > yMax) std::swap(yMin, yMax);
        piecewise_ = spare_ >= 0 && xMin < xMax && yMin < yMax;
        if (piecewise_) {
            const graphs::PixelMapping at(xMin, xMax, yMin, yMax, f.left, f.right, f.top, f.bottom);
            pixels_.resize(static_cast<std::size_t>(work.count) + 1);
            for (int i = 1; i <= work.count; ++i)
                pixels_[static_cast<std::size_t>(i)] = {at.x(work.x[i]), at.y(work.y[i])};
        }
    }

    // Shows the stretch a..b, with the read-out of its ends or without.
    void show(int a, int b, bool readout) {
        const std::string text = readout ? endsReadout(work_.x[a], work_.x[b]) : "";
        if (!piecewise_) {
            drawWhole(a, b);
        } else {
            repaint(changeBetween(a, b), a, b);
            // The old read-out where the new one does not cover it: the
            // new one sets bit 3 of every pixel of its cells.
            if (text.size() < shownText_.size())
                repaint(textBox(text.size(), shownText_.size()), a, b);
        }
        if (readout) {
            s_.setPlaneWriteMask(0x08);
            toolkit::drawText(s_, readoutX_, readoutY_, text, 14, 0);
            s_.setPlaneWriteMask(0x0F);
        }
        shownText_ = text;
        drawn_ = true;
        a_ = a;
        b_ = b;
    }

  private:
    struct Pixel {
        int x = 0, y = 0;
    };

    // The drawings of the picture of a..b, in order.
    template <class F>
    void forEachOp(int a, int b, F&& f) const {
        for (int i = 1; i < a; ++i) {
            f(Op{i, 0, kGrey});
            f(Op{i, i + 1, kGrey});
        }
        for (int i = work_.count; i > b; --i) {
            f(Op{i, 0, kGrey});
            f(Op{i - 1, i, kGrey});
        }
        f(Op{a, 0, colour_});
        f(Op{b, 0, colour_});
    }

    // The pixels a drawing may touch.
    Box boxOf(const Op& op) const {
        const Pixel p = pixels_[static_cast<std::size_t>(op.i)];
        if (op.j == 0) return Box{p.x - radius_, p.y - radius_, p.x + radius_, p.y + radius_};
        const Pixel q = pixels_[static_cast<std::size_t>(op.j)];
        return Box{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }

    // The box of the drawings that the picture of a..b has and the one
    // shown lacks, or the other way round.
    Box changeBetween(int a, int b) const {
        Box changed;
        if (!drawn_) {
            forEachOp(a, b, [&](const Op& op) { changed.add(boxOf(op)); });
            return changed;
        }
        // The grey points and segments of one picture and not the other,
        // and the ends that moved.
        for (int i = std::min(a, a_); i < std::max(a, a_); ++i) {
            changed.add(boxOf(Op{i, 0, kGrey}));
            changed.add(boxOf(Op{i, i + 1, kGrey}));
        }
        for (int i = std::max(b, b_); i > std::min(b, b_); --i) {
            changed.add(boxOf(Op{i, 0, kGrey}));
            changed.add(boxOf(Op{i - 1, i, kGrey}));
        }
        for (const auto& [now, then] : {std::pair{a, a_}, std::pair{b, b_}})
            if (now != then) {
                changed.add(boxOf(Op{now, 0, colour_}));
                changed.add(boxOf(Op{then, 0, colour_}));
            }
        return changed;
    }

    // The cells of read-out characters from..to-1.
    Box textBox(std::size_t from, std::size_t to) const {
        return Box{readoutX_ + 8 * static_cast<int>(from), readoutY_,
                   readoutX_ + 8 * static_cast<int>(to) - 1, readoutY_ + s_.fontHeight() - 1};
    }

    // Makes the box (within the saved start) what the picture of a..b
    // without the read-out has there, and leaves every other pixel as it is.
    void repaint(Box box, int a, int b) {
        box = box.within(startBox_);
        if (box.empty()) return;
        Box reach = box;
        ops_.clear();
        forEachOp(a, b, [&](const Op& op) {
            const Box touched = boxOf(op);
            if (!touched.meets(box)) return;
            ops_.push_back(op);
            reach.add(touched);
        });
        if (!reach.inside(startBox_)) {  // not for points inside the limits
            drawWhole(a, b);
            return;
        }
        const vga::SavedRect around = s_.saveRect(reach.x1, reach.y1, reach.x2, reach.y2);
        putStart(reach);
        for (const Op& op : ops_) draw(op);
        const vga::SavedRect fresh = s_.saveRect(box.x1, box.y1, box.x2, box.y2);
        s_.putRect(around);
        s_.putRect(fresh);
    }

    // The whole picture of a..b, without the read-out.
    void drawWhole(int a, int b) {
        s_.putRect(start_);
        forEachOp(a, b, [&](const Op& op) { draw(op); });
    }

    // The start's pixels of a box within it.
    void putStart(const Box& box) {
        vga::SavedRect part;
        part.x1 = box.x1;
        part.y1 = box.y1;
        part.width = box.x2 - box.x1 + 1;
        part.height = box.y2 - box.y1 + 1;
        part.pixels.resize(static_cast<std::size_t>(part.width) * part.height);
        for (int y = 0; y < part.height; ++y) {
            const auto from =
                start_.pixels.begin() +
                static_cast<std::ptrdiff_t>(y + box.y1 - startBox_.y1) * start_.width +
                (box.x1 - startBox_.x1);
            std::copy_n(from, part.width,
                        part.pixels.begin() + static_cast<std::ptrdiff_t>(y) * part.width);
        }
        s_.putRect(part);
    }

    void draw(const Op& op) {
        PointList& p = scratch_;
        p.x[1] = work_.x[op.i];
        p.y[1] = work_.y[op.i];
        if (op.j == 0) {
            // A marker's fill stops at pixels of its own colour, so a circle
            // drawn over a line of that colour stays partly unfilled; drawn
            // first in a colour found nowhere around, its inside is all one
            // colour the second drawing fills whole.
            p.count = 1;
            if (spare_ >= 0) plotPoints(st_, ui_, p, spare_, kFilledCircle);
            plotPoints(st_, ui_, p, op.colour, kFilledCircle);
        } else {
            p.x[2] = work_.x[op.j];
            p.y[2] = work_.y[op.j];
            p.count = 2;
            plotPoints(st_, ui_, p, op.colour, kLine);
        }
    }

    toolkit::Ui& ui_;
    vga::Screen& s_;
    core::ProgramState& st_;
    const PointList& work_;
    const int colour_;
    vga::SavedRect start_;
    Box startBox_;
    int spare_ = -1;
    int readoutX_ = 0, readoutY_ = 0, radius_ = 1;
    bool piecewise_ = false;
    std::vector<Pixel> pixels_;  // of work-list points 1..count
    bool drawn_ = false;         // a picture is shown, of a_..b_
    int a_ = 0, b_ = 0;
    std::string shownText_;  // the read-out shown, "" for none
    std::vector<Op> ops_;
    PointList scratch_;
};

}  // namespace

std::string endsReadout(float x1, float x2) {
    std::string t1, t2;
    core::roundToText(x1, 7, 2, t1, "r");
    core::roundToText(x2, 7, 2, t2, "r");
    return "( " + t1 + " , " + t2 + " ) ";
}

void selectRegion(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int colour,
                  std::string& key, int& a, int& b) {
    const int count = work.count;
    a = 1;
    b = count;
    if (count < 2) return;
    key.clear();
    StretchPicture picture(ui, st, work, colour);
    bool moved = false;
    int step = 1;       // points a key, set by the digits
    bool last = false;  // the end Home and End move: the first until the last is moved
    while (key != kReturn && key != kEscape) {
        key = ui.pollKey();
        const int oldA = a, oldB = b;
        switch (toolkit::extendedCode(key)) {
            case platform::key::kRight:  // the first end leaves points behind
                a = std::min(a + step, b - 1);
                last = false;
                break;
            case platform::key::kLeft:  // ... takes them back
                a = std::max(a - step, 1);
                last = false;
                break;
            case platform::key::kCtrlRight:  // the last end takes more
                b = std::min(b + step, count);
                last = true;
                break;
            case platform::key::kCtrlLeft:  // ... leaves them behind
                b = std::max(b - step, a + 1);
                last = true;
                break;
            case platform::key::kHome:  // the end moved last to its lowest place
                (last ? b : a) = last ? a + 1 : 1;
                break;
            case platform::key::kEnd:  // ... or its highest
                (last ? b : a) = last ? count : b - 1;
                break;
            default:
                if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') step = key[0] - '0';
                break;
        }
        if (a != oldA || b != oldB) {
            picture.show(a, b, true);
            moved = true;
        }
    }
    // The read-out goes with the selection.
    if (moved) picture.show(a, b, false);
}

std::string waitKeyFor(toolkit::Ui& ui, double seconds) {
    const double start = ui.clock();
    for (;;) {
        std::string key = ui.pollKey();
        if (!key.empty()) return key;
        if (ui.clock() - start >= seconds) return key;
    }
}

Selection runSelectionDialogue(core::ProgramState& st, toolkit::Ui& ui, const SelectionTexts& texts,
                               int colour, bool escapeAtStartCancels,
                               void (*build)(core::ProgramState&, PointList&), PointList& work,
                               int& a, int& b) {
    vga::Screen& s = ui.screen;
    // The Calcular menu off the screen: the graph is whole again.
    toolkit::takeMenuOff(ui);
    core::installErrorPolicy(st, core::ErrorPolicy::Calculation);

    const std::string prompt = toolkit::say(ui.texts, texts.prompt);
    const int length = static_cast<int>(prompt.size());
    const toolkit::SaveRect r = toolkit::frameSaveRect(14, texts.column - 1, length + 2, 1, 7);
    const vga::SavedRect underPrompt = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    toolkit::drawLabelBox(s, prompt, 14, texts.column, 3, 11, 1, 14, 7);
    toolkit::drawHelpLine(s, toolkit::say(ui.texts, " Pulsar cualquier tecla para empezar."), 1, 3);
    // The key that ends this wait is not a selection key.
    std::string key = waitKeyFor(ui, 10);
    s.putRect(underPrompt, r.x1, r.y1);

    a = 1;
    b = work.count;
    if (!(escapeAtStartCancels && key == kEscape)) {
        toolkit::drawHelpLine(s, toolkit::say(ui.texts, texts.workingLine), 1, 3);
        if (build != nullptr) build(st, work);
        selectRegion(ui, st, work, colour, key, a, b);
    }
    if (work.count < 2) {
        toolkit::showMessage(ui, vga::cp("  Menos de dos puntos en la ventana del dibujo."));
        return Selection::TooFewPoints;
    }
    return key == kReturn ? Selection::Chosen : Selection::Cancelled;
}

void waitAfterResult(toolkit::Ui& ui) {
    toolkit::drawHelpLine(
        ui.screen, toolkit::say(ui.texts, " Pulsar cualquier tecla para volver al menú principal."),
        1, 3);
    waitKeyFor(ui, 120);
}

void drawResultBox(toolkit::Ui& ui, const std::vector<std::string>& spanish, int row, int column) {
    std::vector<std::string> lines;
    for (const std::string& line : spanish) lines.push_back(toolkit::sayRow(ui.texts, line));
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int width = static_cast<int>(longest) + 2, height = static_cast<int>(lines.size());
    // The frame's right edge, 8 (column + width), stays within the 640
    // pixels; its shadow, 15 pixels left of the text, within the screen.
    if (column == kResultBoxFitted) column = std::clamp(79 - width, 2, 19);
    vga::Screen& s = ui.screen;
    toolkit::drawFrame(s, row, column, width, height, 3, 11, 1, 7, toolkit::FRAME_ERASE);
    toolkit::drawFrame(s, row, column, width, height, 3, 11, 1, 7, toolkit::FRAME_SHADOW);
    for (int k = 0; k < height; ++k)
        toolkit::drawText(s, 8 * column, 16 * (row - 1) + 16 * k,
                          lines[static_cast<std::size_t>(k)], 14, 3);
}

void showResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines) {
    drawResultBox(ui, lines);
    waitAfterResult(ui);
}

}  // namespace analysis
