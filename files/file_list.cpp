// The file list of the Leer dialog.
#include "files/file_list.h"

#include <algorithm>

#include "core/config.h"
#include "core/errors.h"
#include "core/numtext.h"
#include "files/results_writer.h"
#include "files/spectrum_reader.h"
#include "files/xry_reader.h"
#include "toolkit/choice_list.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace files {

namespace {

// The most bytes looked at in one file: far beyond a spectrum of 609
// points or a measurement file of the spectrometer.
constexpr long kMaxBytesLooked = 4L << 20;
constexpr int kMaxRowsShown = 18;  // the box stays clear of the help line
constexpr int kBoxLeft = 16, kBoxRight = 77;

// A text spectrum: what the reader keeps of it, at least two points, with
// no value refused (a file cut at 609 points is read as far as that).
bool sniffText(ByteReader& in, int& points) {
    const TextSpectrum r = parseSpectrumText(in);
    points = r.points.size();
    return (r.end == TextEnd::Complete || r.end == TextEnd::Truncated) && points >= 2;
}

}  // namespace

// Reads the file once, front to back: the first line is taken through `head` to choose the parser,
// which then gets its bytes from `replay`. `entry.kind` and `entry.count` may be overwritten even
// when the result is false, so a caller must drop the entry then; the name is not touched.
bool sniffFile(const platform::DriveC& drive, const std::string& dosPath, ListedEntry& entry) {
    platform::DosFile file;
    // A file that cannot be opened counts as not a spectrum, so one locked file does not stop the
    // listing of its folder.
    if (file.openRead(drive, dosPath) != 0) return false;
    long taken = 0;
    bool tooLong = false;
    // Past 4 << 20 = 4194304 bytes the parser is told the input has ended. `tooLong` remembers
    // that this end was made up, or a file cut there could pass as a complete one. It is set only
    // when a byte beyond the limit is asked for, so a longer file still passes if its parser stops
    // earlier.
    ByteReader in([&] {
        if (taken >= kMaxBytesLooked) {
            tooLong = true;
            return -1;
        }
        ++taken;
        return file.get();
    });
    // The first line decides the reader, as in Leer.
    FirstLine head([&in] { return in.get(); });
    const bool measurement = head.isMeasurement();
    // The parsers must read from here and not from `in`: the bytes of the first line are already
    // gone from there.
    ByteReader replay([&head] { return head.next(); });
    bool ok = false;
    if (measurement) {
        XryFile x;
        XryProblem problem;
        ok = parseXry(replay, x, problem, 0);
        entry.kind = ListedKind::Measurement;
        entry.count = static_cast<int>(x.series.size());
    } else if (isExportHeader(head.text())) {
        // Listed for what it is; Leer refuses it.
        ok = true;
        entry.kind = ListedKind::ExportedCsv;
        entry.count = 0;
    } else {
        int points = 0;
        ok = sniffText(replay, points);
        entry.kind = ListedKind::Spectrum;
        entry.count = points;
    }
    // A read error can look like the end of the file to a parser, so a good parse counts only if
    // the disk reported no error.
    return ok && !tooLong && file.lastReadError() == 0;
}

int scanFolder(const platform::DriveC& drive, const std::string& folder,
               std::vector<ListedEntry>& entries, std::string* shownOut) {
    // Cleared before the folder is read, so a failed listing leaves the caller with no entries
    // from an earlier one; `shownOut` is then left as it was.
    entries.clear();
    std::vector<platform::DriveC::FolderEntry> found;
    std::string shown;
    if (int rc = drive.listFolder(folder, found, shown); rc != 0) return rc;
    if (shownOut != nullptr) *shownOut = shown;
    // The test uses the name the drive gives back, because `folder` itself may reach the root by
    // way of "..".
    if (shown != "C:\\") entries.push_back({"..", ListedKind::Up, 0});
    for (const auto& f : found)
        if (f.folder) entries.push_back({f.name, ListedKind::Folder, 0});
    // A second pass over the same listing keeps the files behind all the folders. Each file is
    // opened and parsed here, on every call, so listing a large folder costs that much reading.
    for (const auto& f : found) {
        if (f.folder) continue;
        ListedEntry e{f.name, ListedKind::Spectrum, 0};
        if (sniffFile(drive, core::joinPrefix(folder, f.name), e)) entries.push_back(e);
    }
    return 0;
}

toolkit::Menu fileListMenu(const std::vector<ListedEntry>& entries, const std::string& folderShown,
                           const toolkit::Texts* texts) {
    const auto say = [texts](const std::string& utf8) { return toolkit::say(texts, utf8); };
    const int n = static_cast<int>(entries.size());
    const int width = kBoxRight - kBoxLeft;
    toolkit::Menu m;
    toolkit::MenuHeader& h = m.header;
    h.title = toolkit::fit(say(" Ficheros"), 20);
    // The rows in view, not the number of items: 40 entries give 18 rows, and none still gives a
    // box of one row.
    h.count = std::clamp(n, 1, kMaxRowsShown);
    h.row = 6;
    h.left = kBoxLeft;
    h.right = kBoxRight;
    // Items count from 1 and slot 0 stays blank, hence the extra element; item k belongs to
    // entries[k - 1].
    m.items.assign(static_cast<std::size_t>(n) + 1, toolkit::MenuItem{});
    const std::string where = folderShown.empty() ? std::string() : "  " + folderShown;
    for (int k = 1; k <= n; ++k) {
        const ListedEntry& e = entries[static_cast<std::size_t>(k - 1)];
        toolkit::MenuItem& it = m.items[static_cast<std::size_t>(k)];
        std::string shown, help;
        switch (e.kind) {
            case ListedKind::Up:
                shown = "..\\";
                help = say(" Carpeta de arriba.") + where;
                break;
            case ListedKind::Folder:
                // The row is 77 - 16 = 61 columns wide. One goes to the leading space and one to
                // the backslash, which leaves 59 for a folder name and 60 for a file name below.
                shown = toolkit::cutName(e.name, static_cast<std::size_t>(width - 2)) + "\\";
                help = say(" Carpeta.") + where;
                break;
            case ListedKind::Spectrum:
                shown = toolkit::cutName(e.name, static_cast<std::size_t>(width - 1));
                help = say(" Espectro,") + " " + std::to_string(e.count) + say(" puntos.") + where;
                break;
            case ListedKind::ExportedCsv:
                shown = toolkit::cutName(e.name, static_cast<std::size_t>(width - 1));
                help = say(" CSV exportado: no es un espectro.") + where;
                break;
            case ListedKind::Measurement:
                shown = toolkit::cutName(e.name, static_cast<std::size_t>(width - 1));
                help = say(" Fichero de medidas,") + " " + std::to_string(e.count) +
                       say(e.count == 1 ? " serie." : " series.") + where;
                break;
        }
        it.title = toolkit::fit(" " + shown, static_cast<std::size_t>(width));
        it.help = toolkit::fit(help, 80);
    }
    return m;
}

namespace {

// The folder path relative to the spectra folder, kept as names so that
// ".." takes back the last folder entered, or climbs above the start.
std::string joined(const std::vector<std::string>& names) {
    std::string p;
    // Each name gets its own backslash, so a file name can be appended directly: "..", "DATOS"
    // gives "..\DATOS\", and no names give an empty string, the spectra folder itself.
    for (const std::string& n : names) p += n + "\\";
    return p;
}

}  // namespace

namespace {

// The list; `marked` null: one file, else the files marked (the highlighted
// one when none is).
bool pickFrom(core::ProgramState& st, toolkit::Ui& ui, std::string& path,
              std::vector<std::string>* marked) {
    std::vector<std::string> rel;
    int sel = 1;
    // Each turn lists one folder, shows it and takes one choice. Entering or leaving a folder only
    // changes `rel` and goes round again; an error, an empty list, Esc or a file ends the loop.
    for (;;) {
        const std::string folder = core::joinPrefix(st.config.spectraDir, joined(rel));
        std::vector<ListedEntry> entries;
        std::string shown;
        if (int rc = scanFolder(st.drive, folder, entries, &shown); rc != 0) {
            core::raiseError(st, ui, rc);
            return false;
        }
        // Only the root can get here, since any other folder has at least its ".." entry.
        if (entries.empty()) {
            toolkit::showMessage(
                ui, vga::cp("  No hay espectros en esta carpeta. "));  // translated there
            return false;
        }
        const toolkit::Menu m = fileListMenu(entries, shown, ui.texts);
        std::vector<std::string> names;
        for (const ListedEntry& e : entries) names.push_back(e.name);
        // The box and the help line are saved apart, and before the list draws over them.
        vga::SavedRect under = toolkit::saveUnderPullDown(ui.screen, m.header);
        const vga::SavedRect underHelp =
            ui.screen.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
        std::vector<bool> marks;
        const int chosen = marked == nullptr
                               ? toolkit::runTypeAheadList(ui, m.header, m.items, names, sel)
                               : toolkit::runMarkingList(ui, m.header, m.items, names, sel, marks);
        // Put back before the choice is looked at, so every way out leaves the screen as it was
        // and the next folder's box does not save this one as its background.
        toolkit::restoreAndRelease(ui.screen, under);
        ui.screen.putRect(underHelp, 0, 464);
        if (chosen < 1) return false;
        const ListedEntry& e = entries[static_cast<std::size_t>(chosen - 1)];
        // The old row means nothing in another folder, so its list starts at the top.
        sel = 1;
        switch (e.kind) {
            case ListedKind::Up:
                // A folder entered is undone by dropping its name, but a ".." must not be dropped,
                // as that would go down again. From "DATOS" the result is the spectra folder, from
                // there "..", and from ".." it is "..\..\".
                if (!rel.empty() && rel.back() != "..")
                    rel.pop_back();
                else
                    rel.push_back("..");
                break;
            case ListedKind::Folder:
                rel.push_back(e.name);
                break;
            default:
                path = joined(rel) + e.name;
                if (marked != nullptr) {
                    marked->clear();
                    // `marks` counts from 0 like `entries`, while `chosen` counts from 1. It may
                    // be shorter than the list, so both sizes bound the loop, and marks on ".." or
                    // on folders are passed over.
                    for (std::size_t k = 0; k < entries.size() && k < marks.size(); ++k)
                        if (marks[k] && entries[k].kind != ListedKind::Up &&
                            entries[k].kind != ListedKind::Folder)
                            marked->push_back(joined(rel) + entries[k].name);
                    // The highlighted file counts only when nothing is marked; with other files
                    // marked it is left out unless it is marked too.
                    if (marked->empty()) marked->push_back(path);
                }
                return true;
        }
    }
}

}  // namespace

bool pickFile(core::ProgramState& st, toolkit::Ui& ui, std::string& path) {
    return pickFrom(st, ui, path, nullptr);
}

bool pickFiles(core::ProgramState& st, toolkit::Ui& ui, std::vector<std::string>& paths) {
    // Needed only for the call: the highlighted file reaches the caller through `paths`, which
    // stays unchanged when the list is left without a choice.
    std::string path;
    return pickFrom(st, ui, path, &paths);
}

}  // namespace files
