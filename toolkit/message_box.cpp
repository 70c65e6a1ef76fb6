// Centred one-line message boxes with a prompt on the help line.
#include "toolkit/message_box.h"

#include <cmath>

#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace toolkit {

std::string standardPrompt() {
    return vga::cp("Pulsar cualquier tecla para continuar.");
}

// Length 18 gives 30.5 and length 20 gives 29.5; both start at column 30.
int messageColumn(int length) {
    // (79 - length) / 2 to the nearest integer, exact halves to the even one.
    return static_cast<int>(std::lrint(static_cast<double>(79 - length) / 2.0));
}

// Follows the geometry of drawLabelBox, with its shadow to the left and below, plus a small
// margin. For length 10, row 15 and depth 7 the column is 34 and the rectangle runs from (249,
// 221) to (361, 248); w is 113 and h is 28, so the size is 15 * 28 * 2 + 4 = 844.
SaveRect messageSaveRect(int length, int row, int depth) {
    const int n = length + 1;
    const int col = messageColumn(length);
    SaveRect r;
    r.x1 = 8 * col - depth - 16;
    r.y1 = 16 * row - 19;
    r.x2 = r.x1 + 8 * n + depth + 17;
    r.y2 = r.y1 + depth + 20;
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    r.bufferSize = (floorDiv(w, 8) + 1) * h * 2 + 4;
    return r;
}

SaveRect frameSaveRect(int row, int col, int width, int height, int depth) {
    SaveRect r;
    r.x1 = 8 * col - depth - 8;
    r.y1 = 16 * row - 19;
    r.x2 = r.x1 + 8 * width + 9;
    r.y2 = r.y1 + 16 * height + depth + 4;
    r.bufferSize = floorDiv(r.x2 - r.x1 + 8, 8) * (r.y2 - r.y1 + 1) * 4 + 4;
    return r;
}

void messageBox(Ui& ui, const std::string& message, const std::string& prompt,
                const MessageStyle& style) {
    vga::Screen& s = ui.screen;
    ui.bell();
    const int length = static_cast<int>(message.size());
    const int col = messageColumn(length);
    const SaveRect r = messageSaveRect(length, style.row, style.depth);
    // Must come before any drawing, or the box itself would be put back afterwards.
    vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);

    drawLabelBox(s, message, style.row, col, style.fillColour, style.borderColour,
                 style.shadowColour, style.textColour, style.depth);
    drawHelpLine(s, prompt, style.promptColour, style.promptBackground);

    ui.waitKey();  // any key, consumed

    s.putRect(under, r.x1, r.y1);
    under.release();
    // With the default style the help line lies below the saved rectangle, so putRect does not
    // bring it back and it is blanked here.
    drawHelpLine(s, "", style.promptColour, style.promptBackground);
}

void showMessage(Ui& ui, const std::string& message) {
    // Translating first lets messageBox size and centre the box for the text really shown.
    messageBox(ui, sayRow(ui.texts, message), sayCp(ui.texts, standardPrompt()), MessageStyle{});
}

}  // namespace toolkit
