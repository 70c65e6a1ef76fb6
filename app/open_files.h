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
    bool noSuchSeries = false;  // FILE is there, but what follows ":" is no series
};
// "FILE:N" with N a whole number from 1 names series N of FILE, unless a
// file of the whole name exists. When no file has the whole name but FILE
// is one, anything else after the colon ("FILE:0", "FILE:x", "FILE:") names
// no series of it (noSuchSeries, `path` FILE); otherwise the path is the
// argument as it stands.
NamedFile splitSeries(const std::string& arg);

// Reads the files (the first into the attenuated spectrum, the second into
// the unattenuated one) as Leer does, its messages included, and shows the
// spectra graph when one was read. A series that is not there is said so
// ("El fichero no tiene esa serie.") and nothing is read for it.
void openNamedSpectra(core::ProgramState& st, toolkit::Ui& ui,
                      const std::vector<std::string>& args);

}  // namespace app
