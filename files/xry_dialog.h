// Reading a measurement file (.xry) in the Leer command: the progress box
// while the file is checked, the choice of the series when it holds more
// than one, and the spectrum stored only when everything went well.
#pragma once

#include <string>
#include <vector>

#include "core/state.h"
#include "files/spectrum_dialog.h"
#include "files/xry_reader.h"
#include "platform/drive_c.h"
#include "toolkit/menu.h"
#include "toolkit/texts.h"
#include "toolkit/ui.h"

namespace files {

enum class ReadOutcome { Read, Failed, Cancelled };

// Reads the open measurement file from `in` (its first line included) into
// `slot`. A damaged file, a series with fewer than two points or Esc in the
// series box leave the slot as it was (its loaded flag included); on
// success the slot holds the points, loaded 1, and the name `typed`, with
// ":" and the series number when the file held several. `series` (0-based)
// takes that series without the box (a file without it: the message
// kNoSuchSeries); -1 asks in the box.
ReadOutcome readMeasurement(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in,
                            platform::DosFile& file, core::Spectrum& slot, const std::string& typed,
                            int series = -1);

// The message of a series the file does not hold (UTF-8).
extern const char* const kNoSuchSeries;

// The Leer name box for a measurement file that is read whole and not
// stored as a spectrum (Duane-Hunt): every series of it into `file`, the
// name as typed into `typed` (`offered` is the name shown first). False on
// Esc, on a file that is not a measurement file or a damaged one (its
// message shown); the screen is put back.
bool readWholeMeasurement(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                          XryFile& file, std::string& typed);

// The same for a command that takes one file or several (Duane-Hunt): in
// the file list (F2 or Tab) Ins or the space bar marks files, and Return
// takes the marked ones (files::pickFiles); a name typed, or Return on a
// file with none marked, is one file as above. Each file read whole into
// `files`, its name as typed or as the list gives it (relative to the
// spectra folder) into `names`. False on Esc or on the first file that
// cannot be read (its message shown, naming it when several were marked).
bool readWholeMeasurements(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                           std::vector<XryFile>& files, std::vector<std::string>& names);

// The series box for a file of several series: entries " 1 ", " 2 ", ...
// with the series' settings on the help line. Returns the series (0-based)
// or -1 for Esc; the screen is put back.
int chooseSeries(toolkit::Ui& ui, const XryFile& file, const core::ReferenceParams& reference = {});

// Its header and entries (exposed for the tests). With a crystal other than
// NaCl chosen, the help line also says which 2d the wavelengths take: the
// file's own, or the crystal's for a file that stores 0.
toolkit::Menu seriesMenu(const XryFile& file, const core::ReferenceParams& reference = {},
                         const toolkit::Texts* texts = nullptr);

// "; 2d = 627.13 pm (Si(111))" or "; 2d = 564 pm (del fichero)" for a
// crystal other than NaCl, "" for NaCl (UTF-8).
std::string twoDNote(const XryFile& file, const core::ReferenceParams& reference,
                     const toolkit::Texts* texts = nullptr);

// The name offered for editing: a stored name without its series number.
std::string offeredName(const std::string& stored);

}  // namespace files
