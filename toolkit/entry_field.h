// The one-line editor behind every entry field.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "toolkit/ui.h"

namespace toolkit {

using EntryStyle = std::array<int, 10>;  // words 1..4: text, cursor text, cursor bg, text bg

// Edits `text` at the screen's text cursor. On Return: the text without
// trailing blanks. On Esc: the single character 27.
void editField(Ui& ui, std::string& text, int maxLen, const EntryStyle& style);

// The same editor, which also ends on any of the keys in `leaveKeys` (key
// strings, taken before the editor would handle them): it returns that key
// and `text` as after Return. Returns "" when Return or Esc ended it.
std::string editFieldOrLeave(Ui& ui, std::string& text, int maxLen, const EntryStyle& style,
                             const std::vector<std::string>& leaveKeys);

}  // namespace toolkit
