// The file list of the Leer dialog: the files of a folder of drive C: that
// the readers take, told apart by their contents, with the folders to go
// into and ".." to go up (never above the drive's root).
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "platform/drive_c.h"
#include "toolkit/menu.h"
#include "toolkit/texts.h"
#include "toolkit/ui.h"

namespace files {

// ExportedCsv: a CSV of Exportar, listed for what it is but no spectrum.
enum class ListedKind { Up, Folder, Spectrum, Measurement, ExportedCsv };

struct ListedEntry {
    std::string name;  // code page 437, as the folder holds it
    ListedKind kind = ListedKind::Spectrum;
    int count = 0;  // points of a spectrum, series of a measurement file
};

// What the readers make of the file `dosPath`: a text spectrum (its
// points, at most 609), a measurement file (its series), a CSV that
// Exportar wrote (its header tells), or neither (false: unreadable, not a
// spectrum, or longer than the list looks at).
bool sniffFile(const platform::DriveC& drive, const std::string& dosPath, ListedEntry& entry);

// The folder `folder` (a DOS path as the readers take it) listed: ".."
// unless it is the root, its folders, then the files the readers take.
// Returns 0 or the code of a folder that cannot be listed; `shown`, when
// given, gets the folder as the screen names it ("C:\DATOS").
int scanFolder(const platform::DriveC& drive, const std::string& folder,
               std::vector<ListedEntry>& entries, std::string* shown = nullptr);

// The box of a listing of `folderShown` (exposed for the tests).
toolkit::Menu fileListMenu(const std::vector<ListedEntry>& entries, const std::string& folderShown,
                           const toolkit::Texts* texts = nullptr);

// The list, starting in the spectra folder. Return on a file gives its
// path relative to that folder (folders entered on the way, "..\\" for the
// ones left above it) in `path` and true; Esc gives false. The screen under
// the box is put back.
bool pickFile(core::ProgramState& st, toolkit::Ui& ui, std::string& path);

// The list for a command that takes several files: Ins or the space bar
// marks and unmarks files (a folder entered drops the marks), Return on a
// file gives the marked ones (that file alone when none is marked) in
// `paths`, in the order of the list. Esc gives false.
bool pickFiles(core::ProgramState& st, toolkit::Ui& ui, std::vector<std::string>& paths);

}  // namespace files
