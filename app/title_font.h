// The title font the program carries: the bytes of the f1s16x32.bin it was
// built with, for a drive C: that has no f1s16x32.bin of its own.
#pragma once

#include <string_view>

namespace app {

std::string_view builtinTitleFont();

}  // namespace app
