#include "files/results_writer.h"

#include <filesystem>
#include <system_error>

#include "core/config.h"
#include "core/errors.h"
#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "platform/drive_c.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace files {

std::string resultsLine(std::initializer_list<float> values) {
    return resultsLine(std::span<const float>(values.begin(), values.size()));
}

std::string resultsLine(std::span<const float> values) {
    std::string line;
    bool first = true;
    for (float v : values) {
        if (!first) line += ' ';
        line += core::singleToText(v);
        line += ' ';
        first = false;
    }
    return line + "\r\n";
}

namespace {

const std::string kEscape(1, '\x1b');

// Asks for the name until a file is created or the user presses Esc.
// Returns false on Esc; otherwise `typed` holds the name, `path` the full
// path and `file` is open.
bool askAndCreate(core::ProgramState& st, toolkit::Ui& ui, std::string& typed, std::string& path,
                  platform::DosFile& file) {
    vga::Screen& s = ui.screen;
    do {
        toolkit::drawHelpLine(s, vga::cp(" Introducir el nombre del fichero de salida."), 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        typed = st.lastOutputName;
        st.lastError = 0;
        s.setTextCursor(8, 20);
        toolkit::editField(ui, typed, 12, st.entryStyle);
        if (typed == kEscape) return false;

        path = core::joinPrefix(st.config.resultsDir, typed);
        if (typed.find(':') != std::string::npos) {
            toolkit::showMessage(ui, vga::cp("  La unidad de disco no debe incluirse. "));
            st.lastError = 1;
            continue;
        }
        st.ioError = 0;
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        file.close();
        if (int rc = file.openWrite(st.drive, path)) core::raiseError(st, ui, rc);  // shows it
        st.lastError = st.ioError;
    } while (st.lastError != 0);
    return true;
}

// The lines of the graph on screen, as its kind says; a point without a
// value has none. Returns the number of bytes of the lines written whole,
// or -1 when every line was written.
long writeLines(core::ProgramState& st, toolkit::Ui& ui, platform::DosFile& file,
                const core::SavedColumns& saved) {
    const int n = saved.n;
    st.workCount = static_cast<std::int16_t>(n);
    long written = 0;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        float values[3] = {0, 0, 0};
        bool complete = true;
        for (int c = 0; c < saved.columns; ++c) {
            values[c] = (*saved.column[static_cast<std::size_t>(c)])[k];
            if ((saved.required >> c & 1u) != 0 && !core::hasValue(values[c])) complete = false;
        }
        if (!complete) continue;
        const std::string line =
            resultsLine(std::span<const float>(values, static_cast<std::size_t>(saved.columns)));
        if (int rc = file.write(line)) {
            core::raiseError(st, ui, rc);  // the file keeps the lines before
            st.lastError = st.ioError;
            return written;
        }
        written += static_cast<long>(line.size());
    }
    return -1;
}

// A line that failed part way may have left its first bytes in the file: a
// number cut short would read as another value. The file is cut back to the
// lines written whole (a device such as a printer is left as it is).
void dropPartialLine(const core::ProgramState& st, const std::string& path, long written) {
    std::filesystem::path host;
    if (st.drive.resolve(path, true, host) != 0) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec)) return;
    if (std::filesystem::file_size(host, ec) > static_cast<std::uintmax_t>(written) && !ec)
        std::filesystem::resize_file(host, static_cast<std::uintmax_t>(written), ec);
}

}  // namespace

void saveActiveWindow(core::ProgramState& st, toolkit::Ui& ui) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr || kind->saved == nullptr) return;
    vga::Screen& s = ui.screen;
    const toolkit::Menu& dialog = st.menus.fileName;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, dialog.header);
    const vga::SavedRect underHelp = s.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
    toolkit::drawPullDown(s, dialog.header, dialog.items);

    std::string typed, path;
    platform::DosFile file;
    if (askAndCreate(st, ui, typed, path, file)) {
        st.ioError = 0;
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        st.lastOutputName = typed;
        const long written = writeLines(st, ui, file, kind->saved(st));
        file.close();
        if (written >= 0) dropPartialLine(st, path, written);
    }

    toolkit::restoreAndRelease(s, st.saveBuffer2);
    s.putRect(underHelp, 0, 464);
}

}  // namespace files
