#include "analysis/region.h"

#include <algorithm>

#include "analysis/command_steps.h"
#include "core/errors.h"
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

// Draws work-list point i as a filled circle.
void drawPoint(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int i, int colour) {
    PointList p;
    p.x[1] = work.x[i];
    p.y[1] = work.y[i];
    p.count = 1;
    plotPoints(st, ui, p, colour, kFilledCircle);
}

// Draws the segment between work-list points i and j.
void drawSegment(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int i, int j,
                 int colour) {
    plotPoints(st, ui, segmentOf(work, i, j), colour, kLine);
}

}  // namespace

void selectRegion(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int colour,
                  std::string& key, int& a, int& b) {
    const int count = work.count;
    a = 1;
    b = count;
    if (count < 2) return;
    key.clear();
    while (key != kReturn && key != kEscape) {
        key = ui.pollKey();
        switch (toolkit::extendedCode(key)) {
            case platform::key::kRight:  // the first end leaves a point behind
                if (a + 1 <= b - 1) {
                    const int p = a++;
                    drawPoint(ui, st, work, p, kGrey);
                    drawSegment(ui, st, work, p, a, kGrey);
                    drawPoint(ui, st, work, a, colour);
                }
                break;
            case platform::key::kLeft:  // ... takes one back
                if (a - 1 >= 1) {
                    const int p = a--;
                    drawPoint(ui, st, work, p, colour);
                    drawPoint(ui, st, work, a, colour);
                    drawSegment(ui, st, work, p, a, colour);
                }
                break;
            case platform::key::kCtrlRight:  // the last end takes one more
                if (b + 1 <= count) {
                    const int p = b++;
                    drawPoint(ui, st, work, p, colour);
                    drawPoint(ui, st, work, b, colour);
                    drawSegment(ui, st, work, p, b, colour);
                }
                break;
            case platform::key::kCtrlLeft:  // ... leaves one behind
                if (b - 1 >= a + 1) {
                    const int p = b--;
                    drawPoint(ui, st, work, p, kGrey);
                    drawSegment(ui, st, work, p, b, kGrey);
                    drawPoint(ui, st, work, b, colour);
                }
                break;
            default:
                break;
        }
    }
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

void showResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines) {
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int width = static_cast<int>(longest) + 2, height = static_cast<int>(lines.size());
    vga::Screen& s = ui.screen;
    toolkit::drawFrame(s, 7, 19, width, height, 3, 11, 1, 7, toolkit::FRAME_ERASE);
    toolkit::drawFrame(s, 7, 19, width, height, 3, 11, 1, 7, toolkit::FRAME_SHADOW);
    for (int k = 0; k < height; ++k)
        toolkit::drawText(s, 152, 96 + 16 * k, lines[static_cast<std::size_t>(k)], 14, 3);
    waitAfterResult(ui);
}

}  // namespace analysis
