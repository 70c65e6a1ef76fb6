// kelvano's command line: one function reads it, from one table of the
// options, into the settings of the mode it asks for (a run of the program,
// or one of the table modes, the version or the help). The help text and
// every usage line are made from the same table.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/state.h"

namespace app {

// The program itself: in a window, or headless with a key script.
struct RunOptions {
    std::optional<std::string> keys;      // --keys: the key script ("-": standard input)
    std::string screenshot, text, state;  // the snapshots written when the run ends
    std::optional<std::string> driveC;    // --drive-c
    int scale = 0;                        // --scale; 0: the largest that fits
    bool home = false;                    // --home: drive C: is app/home_folder.h's folder
    std::string lang;                     // --lang; "": from the environment
    std::vector<std::string> spectra;     // the spectrum files named (at most two)
};

// The table modes. `reference` is the apparatus they assume: the anode
// (--anode, Mo by default) and the crystal whose 2d a file that stores none
// is read with (--crystal, NaCl by default).
// A file may be named FILE:N for its series N alone (unless FILE:N is the
// name of a file).
struct ConvertOptions {
    std::string file, dir = ".";
    core::ReferenceParams reference;
    std::string lang;  // --lang: the language of the headings; "": Spanish
    int series = 0;    // 1-based; 0: every one
};
struct DuaneHuntOptions {
    std::vector<std::string> files;  // one or more, FILE:N as named
    core::ReferenceParams reference;
};
struct LinesOptions {
    std::string file;
    int series = 0;  // 1-based; 0: the first with points
    bool fitTwoD = false;
    core::ReferenceParams reference;
    bool doublet = false;  // --doublet: K alpha fitted as a doublet
};

// The tables of rates (app/table_modes.h).
struct DeadTimeOptions {
    std::string file;
};
struct VoltageScanOptions {
    std::string file;
    double angle = 0;                 // --angle, degrees: the glancing angle of the scan
    core::ReferenceParams reference;  // --crystal: its 2d
};
struct BeerLambertOptions {
    std::string file;         // FILE:N as named
    double perDegree = 0.05;  // --per-degree: mm of absorber per degree
    std::string absorber;     // --absorber: its element; "": none named
    double zeroRate = std::numeric_limits<double>::quiet_NaN();  // --zero-rate, 1/s; NaN: none
};

// Moseley's law over absorber scans: FILE or FILE:ELEMENT.
struct MoseleyOptions {
    std::vector<std::string> files;
    std::string emission;  // --emission; "": none
    core::ReferenceParams reference;
};

// The class summary (app/summary.h): OUT.html or OUT.csv and the folders.
struct SummaryOptions {
    std::string out;
    std::vector<std::string> folders;
    core::ReferenceParams reference;
    std::string lang;  // --lang: the language of the page; "": Spanish
};

// The lab report of the files' automatic analyses (app/report_mode.h).
struct ReportOptions {
    std::string out;
    std::vector<std::string> files;
    core::ReferenceParams reference;
    std::string lang;  // --lang: the report's language; "": Spanish
};
struct VersionRequest {};
struct HelpRequest {};
// Not a command line kelvano takes: the message of its "kelvano: ..." line
// (the exit status is 2).
struct UsageError {
    std::string message;
};

using CommandLine =
    std::variant<RunOptions, ConvertOptions, DuaneHuntOptions, LinesOptions, DeadTimeOptions,
                 VoltageScanOptions, BeerLambertOptions, MoseleyOptions, SummaryOptions,
                 ReportOptions, VersionRequest, HelpRequest, UsageError>;

// `args`: the words after the program's name. A table mode or --version is
// asked for by its word first; the options of a table mode may stand
// anywhere after it, and "--" ends the options.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The text of --help.
std::string usageText();

}  // namespace app
