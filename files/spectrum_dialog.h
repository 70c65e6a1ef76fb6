// The Leer dialog: the name of a spectrum file asked for and opened, the
// file read by its parser (files/spectrum_reader.h, or files/xry_reader.h
// for a measurement file), the messages shown, and the points stored.
#pragma once

#include <filesystem>
#include <string>

#include "core/state.h"
#include "files/spectrum_reader.h"
#include "toolkit/texts.h"
#include "toolkit/ui.h"

namespace files {

// The name dialog, the layout check and the reading. Returns ok. A file
// whose first line is XR01 is read as a measurement file (files/xry_dialog.h).
bool readSpectrum(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot);

// The same read without the name dialog, of a file of the host named on the
// command line: the same messages (but a folder and an empty file are said
// to be so), and the series box for a measurement file of several series
// unless `series` (0-based) names one. The spectrum
// is named after the file's last name, with ":" and the series number when
// the file holds several.
bool readHostFile(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot,
                  const std::filesystem::path& hostPath, int series);

// The one place where a read reaches the spectrum. A read (`ok`) stores
// `points` (1-based from index 1), their count, loaded 1, `name` and the
// counting time per point (noValue: the file gives none); a failed read of
// a text file only marks the spectrum as not read.
void storeSpectrum(core::Spectrum& slot, bool ok, const SpectrumPoints& points,
                   const std::string& name, float countingTime = core::noValue);

// The message of a file with fewer than two points (UTF-8).
extern const char* const kFewPointsMessage;

// The progress box " Leyendo....... " while it lives; the screen under it
// is put back at the end.
class ReadingBox {
  public:
    explicit ReadingBox(vga::Screen& s, const toolkit::Texts* texts = nullptr);
    ~ReadingBox();
    ReadingBox(const ReadingBox&) = delete;
    ReadingBox& operator=(const ReadingBox&) = delete;

  private:
    vga::Screen& s_;
    vga::SavedRect under_;
    int x_ = 0, y_ = 0;
};

}  // namespace files
