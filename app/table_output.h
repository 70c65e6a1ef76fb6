// What the table modes of the command line share: the text of a number in
// a table, the one "kelvano: ..." line of a failure, and a file read whole.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace app {

// v with `decimals` decimals; "" for a number without a value.
std::string fixedText(double v, int decimals);

// Writes "kelvano: MESSAGE" on `err` and returns the failure status, 1.
int refuse(std::ostream& err, const std::string& message);

// The whole of a regular file, or nullopt with why not in `why`.
std::optional<std::string> readWholeFile(const std::string& input, std::string& why);

}  // namespace app
