// The configuration file c:kelvano.cnf and the directory prefix rule.
#pragma once

#include <string>

#include "core/state.h"

namespace core {

// Reads the configuration from the file's bytes; `exists` false sets the
// defaults of a missing file. Returns the first read error code (0 when
// the file held all five fields).
int parseConfig(ProgramState& st, bool exists, const std::string& bytes);
// Opens c:kelvano.cnf on the drive and reads it (silently).
void readConfig(ProgramState& st);

// Full path of a typed name under a directory prefix (all CP437).
std::string joinPrefix(const std::string& prefix, const std::string& name);

}  // namespace core
