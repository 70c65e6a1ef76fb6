#include "analysis/region.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "analysis/command_steps.h"
#include "core/errors.h"
#include "core/numtext.h"
#include "platform/platform.h"
#include "toolkit/menu_screen.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {
namespace {

constexpr int kGrey = 8;
constexpr int kFilledCircle = 10;
constexpr int kLine = 0;

const std::string kReturn(1, '\r');
const std::string kEscape(1, '\x1b');

// Draws work-list point i as a filled circle. A marker's
// fill stops at pixels of its own colour, so a circle drawn over a line of
// that colour stays partly unfilled; drawn first in a colour found nowhere
// around (`spare`, -1 when there is none), its inside is all one colour the
// second drawing fills whole.
void drawPoint(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int i, int colour,
               int spare) {
    PointList p;
    p.x[1] = work.x[i];
    p.y[1] = work.y[i];
    p.count = 1;
    if (spare >= 0) plotPoints(st, ui, p, spare, kFilledCircle);
    plotPoints(st, ui, p, colour, kFilledCircle);
}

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

// Draws the segment between work-list points i and j.
void drawSegment(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int i, int j,
                 int colour) {
    plotPoints(st, ui, segmentOf(work, i, j), colour, kLine);
}

// The stretch a..b drawn from scratch over the screen as it was when the
// selection started: each point left out, with its segment towards the
// stretch, in grey, then the two ends in the curve colour. The screen then
// depends on the ends alone, not on the way they got there; painting over
// the last picture instead would leave pieces of the curve colour in the
// grey part wherever a marker's fill finds its start already coloured.
void drawStretch(toolkit::Ui& ui, core::ProgramState& st, const PointList& work,
                 const vga::SavedRect& start, int spare, int colour, int a, int b) {
    ui.screen.putRect(start);
    for (int i = 1; i < a; ++i) {
        drawPoint(ui, st, work, i, kGrey, spare);
        drawSegment(ui, st, work, i, i + 1, kGrey);
    }
    for (int i = work.count; i > b; --i) {
        drawPoint(ui, st, work, i, kGrey, spare);
        drawSegment(ui, st, work, i - 1, i, kGrey);
    }
    drawPoint(ui, st, work, a, colour, spare);
    drawPoint(ui, st, work, b, colour, spare);
}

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
    vga::Screen& s = ui.screen;
    // Markers may reach a little past the plot area.
    const core::PlotFrame& f = st.plotFrame;
    const int margin = std::max<int>(st.config.markerSize, 0) + 2;
    const vga::SavedRect start =
        s.saveRect(f.left - margin, f.top - margin, f.right + margin, f.bottom + margin);
    const int spare = spareColour(start, colour);
    // The ends' values, once they have moved, in the corner where the
    // cursor reads out, drawn the same way (only bit 3 of the pixels).
    const int rx = f.left + 8, ry = 18 * (f.top / 16);
    auto readout = [&] {
        s.setPlaneWriteMask(0x08);
        toolkit::drawText(s, rx, ry, endsReadout(work.x[a], work.x[b]), 14, 0);
        s.setPlaneWriteMask(0x0F);
    };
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
            drawStretch(ui, st, work, start, spare, colour, a, b);
            readout();
            moved = true;
        }
    }
    // The read-out goes with the selection.
    if (moved) drawStretch(ui, st, work, start, spare, colour, a, b);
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

    const std::string prompt = vga::cp(texts.prompt);
    const int length = static_cast<int>(prompt.size());
    const toolkit::SaveRect r = toolkit::frameSaveRect(14, texts.column - 1, length + 2, 1, 7);
    const vga::SavedRect underPrompt = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    toolkit::drawLabelBox(s, prompt, 14, texts.column, 3, 11, 1, 14, 7);
    toolkit::drawHelpLine(s, vga::cp(" Pulsar cualquier tecla para empezar."), 1, 3);
    // The key that ends this wait is not a selection key.
    std::string key = waitKeyFor(ui, 10);
    s.putRect(underPrompt, r.x1, r.y1);

    a = 1;
    b = work.count;
    if (!(escapeAtStartCancels && key == kEscape)) {
        toolkit::drawHelpLine(s, vga::cp(texts.workingLine), 1, 3);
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
    toolkit::drawHelpLine(ui.screen,
                          vga::cp(" Pulsar cualquier tecla para volver al menú principal."), 1, 3);
    waitKeyFor(ui, 120);
}

void drawResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines, int row) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int width = static_cast<int>(longest) + 2, height = static_cast<int>(lines.size());
    vga::Screen& s = ui.screen;
    toolkit::drawFrame(s, row, 19, width, height, 3, 11, 1, 7, toolkit::FRAME_ERASE);
    toolkit::drawFrame(s, row, 19, width, height, 3, 11, 1, 7, toolkit::FRAME_SHADOW);
    for (int k = 0; k < height; ++k)
        toolkit::drawText(s, 152, 16 * (row - 1) + 16 * k, lines[static_cast<std::size_t>(k)], 14,
                          3);
}

void showResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines) {
    drawResultBox(ui, lines);
    waitAfterResult(ui);
}

}  // namespace analysis
