// Choosing a stretch of the points shown in the graph window: the two ends
// move over the work list with the arrow keys, the part outside the stretch
// turns grey. And the dialogue the commands run around it: the prompt, the
// waits and the result display.
#pragma once

#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "core/state.h"
#include "toolkit/ui.h"

namespace analysis {

// Moves the ends a (Right/Left) and b (Ctrl+Right/Ctrl+Left) of a stretch
// of the work list, one point a key or as many as the last digit 1..9
// pressed, keeping 1 <= a < b <= its count, until Return or Esc, which is
// left in `key`. Home and End take the end moved last (the first one until
// the last has moved) to its lowest or highest place. Starts from the whole
// list and draws each change on the graph: the points left out in grey
// (colour 8), the stretch in `colour`, and while the ends move their
// abscissas in the read-out corner, which goes again when the selection
// ends. With fewer than two points returns at once.
void selectRegion(toolkit::Ui& ui, core::ProgramState& st, const PointList& work, int colour,
                  std::string& key, int& a, int& b);

// The read-out of the two ends' abscissas while they move, "( x1 , x2 ) ",
// each rounded to the nearest at two decimals within seven characters.
std::string endsReadout(float x1, float x2);

// The texts of one command's selection dialogue (UTF-8).
struct SelectionTexts {
    const char* prompt;       // in a box on row 14
    int column;               // where the prompt text starts
    const char* workingLine;  // help line while the ends are moved
};

enum class Selection {
    TooFewPoints,  // "Menos de dos puntos..." has been shown
    Cancelled,     // Esc: nothing is computed
    Chosen,        // Return: a and b hold the stretch
};

// The dialogue: the menu taken off the screen, the calculation error policy
// installed, the prompt shown until a key or 10 seconds, then (unless
// `escapeAtStartCancels` and that key was Esc) the working line, the work
// list `work` built by `build` (when given) and the selection.
Selection runSelectionDialogue(core::ProgramState& st, toolkit::Ui& ui, const SelectionTexts& texts,
                               int colour, bool escapeAtStartCancels,
                               void (*build)(core::ProgramState&, PointList&), PointList& work,
                               int& a, int& b);

// After a result box: the help line asks for a key, then a key or 120
// seconds.
void waitAfterResult(toolkit::Ui& ui);

// The box of a computed result: the lines (CP437) in a frame at row 7,
// column 19, as wide as the longest; then the wait after a result.
void showResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines);
// The box alone, without the wait; `row` is the text row of its first line,
// `column` the text column of its lines. kResultBoxFitted: column 19, or as
// far left of it as keeps a wide box on the screen.
inline constexpr int kResultBoxFitted = 0;
void drawResultBox(toolkit::Ui& ui, const std::vector<std::string>& lines, int row = 7,
                   int column = 19);

// A key, or "" when `seconds` pass first (monotonic clock).
std::string waitKeyFor(toolkit::Ui& ui, double seconds);

}  // namespace analysis
