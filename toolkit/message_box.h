// The message box and the save rectangle of one-line framed boxes.
#pragma once

#include <string>

#include "toolkit/menu.h"
#include "toolkit/ui.h"

namespace toolkit {

struct MessageStyle {
    int row = 15, fillColour = 4, borderColour = 12, shadowColour = 1, textColour = 14,
        promptColour = 1, promptBackground = 3, depth = 7;
};

// The hint every message of the program shows (CP437).
std::string standardPrompt();

// Sounds the bell, shows the message, waits for any key (consumed), puts
// the screen back and leaves the help line blank.
void messageBox(Ui& ui, const std::string& message, const std::string& prompt,
                const MessageStyle& style = MessageStyle{});
// The same with the program's one style and prompt, in the language of the
// run (toolkit::sayRow: the whole message, or its start, from the catalogue).
void showMessage(Ui& ui, const std::string& message);

// Text column at which a message of that length starts.
int messageColumn(int length);
// The rectangle messageBox saves for a message of that length.
SaveRect messageSaveRect(int length, int row = 15, int depth = 7);
SaveRect frameSaveRect(int row, int col, int width, int height, int depth);

}  // namespace toolkit
