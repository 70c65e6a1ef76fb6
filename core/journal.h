// The results journal: every result a command shows becomes one line of
// KELVANO.CSV in the results folder, with the spectra, the stretch and the
// parameters in force, so that a lab report can quote it later.
//
// The file is CSV (RFC 4180: fields with a comma, a quote or a line break
// are quoted, quotes doubled; lines end in CRLF), UTF-8, '.' as the decimal
// point. It starts with a header line, written when the file is empty.
// A result's value and sigma are written as the shortest text that reads
// back as the same double; a value the program holds in single precision
// (the parameters, the midpoint of an edge, a peak's intensity) as the
// shortest text that reads back as the same single, which is the number as
// typed or shown.
#pragma once

#include <cstdint>
#include <ctime>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "core/state.h"
#include "toolkit/ui.h"

namespace core {

// The journal's name in the results folder.
inline constexpr const char* kJournalName = "KELVANO.CSV";

// The columns, in order, as the header line names them.
inline constexpr const char* kJournalHeader =
    "time,quantity,value,sigma,unit,attenuated,unattenuated,abscissa,from,to,zero_error,"
    "relative_shift,background_att,background_unatt,constant_f,thickness,counting_time,note";

// JournalEntry and JournalStretch are in core/report.h, which the report
// shares.
static_assert(JournalStretch{}.spectra == FROM_BOTH);

// The counting time of a spectrum in force: its own (a series of a
// measurement file), else the Tiempo de medida parameter when it is above
// 0; NaN when unknown.
double countingTimeOf(const ProgramState& st, const Spectrum& s);

// A field quoted as RFC 4180 asks: only when it holds a comma, a quote, a
// CR or an LF.
std::string csvField(std::string_view text);
// The shortest text that reads back as the same double (the fewest
// significant digits, at least those before the point) or single
// (platform::singleChars); NaN and infinities give "" (no value).
std::string roundTripText(double v);
std::string roundTripText(float v);
// ISO 8601 local time with its offset: 2026-12-24T14:55:00+01:00.
std::string isoLocalTime(std::time_t t);

// One journal line (CRLF at the end) for an entry, with the state's
// spectra and parameters; a line break inside a field becomes a blank.
std::string journalLine(const ProgramState& st, const JournalStretch& stretch,
                        const JournalEntry& entry, std::string_view time);

// Appends the entries to KELVANO.CSV of the results folder, one whole line
// each (platform::appendWholeLine), the header first when the file is
// empty. A last line without its end (a note typed in an editor) is kept
// and completed. Returns 0 or the program's error code of the first
// failure; the lines after it are not tried, and no earlier line is lost.
int appendToJournal(const ProgramState& st, const JournalStretch& stretch,
                    std::span<const JournalEntry> entries, std::time_t now);

// appendToJournal at the current time; a failure shows its disk-error
// message once (and leaves its code in ioError).
void journalResults(ProgramState& st, toolkit::Ui& ui, const JournalStretch& stretch,
                    std::span<const JournalEntry> entries);

}  // namespace core
