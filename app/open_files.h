// The spectra named on the command line: kelvano [ATTENUATED [UNATTENUATED]].
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {

// A file named on the command line: the host path and the series (0-based,
// -1 when none was named) from a trailing ":N".
struct NamedFile {
    std::string path;
    int series = -1;
};
// "FILE:N" with N a whole number from 1 names series N of FILE, unless a
// file of the whole name exists; anything else is the path as it stands.
NamedFile splitSeries(const std::string& arg);

// Reads the files (the first into the attenuated spectrum, the second into
// the unattenuated one) as Leer does, its messages included, and shows the
// spectra graph when one was read.
void openNamedSpectra(core::ProgramState& st, toolkit::Ui& ui,
                      const std::vector<std::string>& args);

}  // namespace app
