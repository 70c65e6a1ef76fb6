// The spectra named on the command line.
#include "app/open_files.h"

#include <filesystem>
#include <system_error>

#include "core/graph_kinds.h"
#include "files/spectrum_dialog.h"
#include "files/xry_dialog.h"
#include "graphs/graph_window.h"
#include "toolkit/message_box.h"
#include "vga/cp437.h"

namespace app {

// Series are numbered from 1 in the argument and from 0 in the result: "a.xry:3" gives path
// "a.xry" and series 2. A series of -1 means none was named.
NamedFile splitSeries(const std::string& arg) {
    const std::size_t colon = arg.rfind(':');
    if (colon == std::string::npos || colon == 0) return {arg, -1};
    std::error_code ec;
    if (std::filesystem::exists(arg, ec)) return {arg, -1};
    // A file before the colon and no series after it: the series is not there.
    const std::string path = arg.substr(0, colon);
    // If the part before the colon is no file, the colon belongs to the name, as in "C:\x.txt",
    // and the argument is kept whole.
    const NamedFile noSeries =
        std::filesystem::is_regular_file(path, ec) ? NamedFile{path, -1, true} : NamedFile{arg, -1};
    if (colon + 1 >= arg.size()) return noSeries;
    int n = 0;
    for (std::size_t i = colon + 1; i < arg.size(); ++i) {
        const char c = arg[i];
        // Testing n before the multiplication keeps it at 999999 or less, so int cannot overflow.
        if (c < '0' || c > '9' || n > 99999) return noSeries;
        n = n * 10 + (c - '0');
    }
    if (n < 1) return noSeries;
    return {path, n - 1};
}

void openNamedSpectra(core::ProgramState& st, toolkit::Ui& ui,
                      const std::vector<std::string>& args) {
    // Position decides the slot: if the first argument fails, the second still goes to
    // unattenuated.
    core::Spectrum* slots[] = {&st.attenuated, &st.unattenuated};
    bool any = false;
    for (std::size_t k = 0; k < args.size() && k < 2; ++k) {
        const NamedFile f = splitSeries(args[k]);
        if (f.noSuchSeries) {
            toolkit::showMessage(ui, vga::cp(files::kNoSuchSeries));
            continue;
        }
        // The read stands left of ||, so an earlier success does not skip it.
        any = files::readHostFile(st, ui, *slots[k], f.path, f.series) || any;
    }
    if (!any) return;
    // As after the Fichero menu: the raw spectra, nothing derived yet.
    st.graphState = core::GRAPH_SPECTRA;
    core::clearDoneFlags(st);
    st.plotFrame = core::PlotFrame{};
    graphs::initLimits(st);
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::showGraphWindow(st, ui);
}

}  // namespace app
