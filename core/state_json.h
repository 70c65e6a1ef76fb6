// The program state as one flat JSON object, for headless runs and tests.
#pragma once

#include <string>

#include "core/state.h"

namespace core {
std::string stateJson(const ProgramState& st, long bells);
}
