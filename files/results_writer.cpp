#include "files/results_writer.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/graph_kinds.h"
#include "core/numtext.h"
#include "platform/file_save.h"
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
// path and `file` is ready to take the bytes.
bool askAndCreate(core::ProgramState& st, toolkit::Ui& ui, std::string& typed, std::string& path,
                  platform::DosFileSave& file) {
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
        if (int rc = file.open(path)) core::raiseError(st, ui, rc);  // shows it
        st.lastError = st.ioError;
    } while (st.lastError != 0);
    return true;
}

// The lines of the graph on screen, as its kind says; a point without a
// value has none.
std::string writeLines(core::ProgramState& st, const core::SavedColumns& saved) {
    const int n = saved.n;
    st.workCount = static_cast<std::int16_t>(n);
    std::string bytes;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        float values[3] = {0, 0, 0};
        bool complete = true;
        for (int c = 0; c < saved.columns; ++c) {
            values[c] = (*saved.column[static_cast<std::size_t>(c)])[k];
            if ((saved.required >> c & 1u) != 0 && !core::hasValue(values[c])) complete = false;
        }
        if (!complete) continue;
        bytes +=
            resultsLine(std::span<const float>(values, static_cast<std::size_t>(saved.columns)));
    }
    return bytes;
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
    platform::DosFileSave file(st.drive);
    if (askAndCreate(st, ui, typed, path, file)) {
        st.ioError = 0;
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        st.lastOutputName = typed;
        // The whole file in one write; it replaces the earlier one only once
        // it is on the disk, so a failure leaves what was there.
        int rc = file.write(writeLines(st, kind->saved(st)));
        if (rc == 0) rc = file.commit();
        if (rc != 0) {
            core::raiseError(st, ui, rc);
            st.lastError = st.ioError;
        }
    }

    toolkit::restoreAndRelease(s, st.saveBuffer2);
    s.putRect(underHelp, 0, 464);
}

}  // namespace files
