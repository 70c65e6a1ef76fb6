// What a command shows as its result: the rows of its box and, for each
// value, a line of the results journal (core/journal.h). A command fills a
// Results, then shows it: the box is drawn, the journal lines appended (a
// failure shows its disk-error message once), and the wait after a result
// follows.
#pragma once

#include <limits>
#include <string>
#include <vector>

#include "core/journal.h"
#include "core/state.h"
#include "toolkit/ui.h"

namespace analysis {

struct Results {
    core::JournalStretch stretch;
    std::vector<std::string> rows;  // CP437, in order from the top
    std::vector<core::JournalEntry> entries;
    // Why the result may not be trusted (UTF-8, English): added to the note
    // of every journal line, as their rows are to the box.
    std::vector<std::string> warnings;
    // The text column of the box (drawResultBox); kResultBoxFitted moves a
    // wide box left of column 19 as far as it needs.
    int column = 19;

    // What the report's section adds to the rows and the journal lines
    // (analysis/report_sections.h): the experiment's name (Spanish; none:
    // the graph's), whether the graph shown is its first figure, drawn with
    // `overlay` (the fit: its curve, the stretch in the graph's abscissa,
    // the residuals of the graph's points against it) and `marks`; further
    // figures, the fits, the comparisons with the tables, and the files read
    // (none: the spectra the result came from).
    std::string experiment;
    bool graphFigure = true;
    std::vector<core::ReportSeries> overlay;
    std::vector<core::ReportMark> marks;
    double overlayFrom = std::numeric_limits<double>::quiet_NaN();
    double overlayTo = std::numeric_limits<double>::quiet_NaN();
    bool residuals = false;
    std::vector<core::ReportFigure> figures;
    std::vector<core::ReportFit> fits;
    std::vector<core::ReportComparison> comparisons;
    std::vector<core::ReportFile> files;
    std::vector<std::string> warningRows;  // CP437, as the box shows them

    // A row of the box, written in UTF-8.
    void row(const std::string& utf8);
    // A journal line.
    void record(core::JournalEntry entry) { entries.push_back(std::move(entry)); }
    // A warning: its row (CP437) in the box, its words in the notes.
    void warn(std::string rowCp437, std::string note);
    // The journal lines with the warnings in their notes.
    std::vector<core::JournalEntry> journalEntries() const;
};

// The stretch a..b of a work list as the journal names it: the spectra a
// graph came from and the abscissae of its ends (lambda, or angle for a
// spectrum drawn against the angle).
core::JournalStretch stretchOf(const core::ProgramState& st, std::int16_t spectra, double from,
                               double to, bool abscissaInForce);

// The box of the rows (at row 7, column 19, as wide as the longest row; none
// when there are no rows), the journal lines, and the wait after a result.
void showResults(core::ProgramState& st, toolkit::Ui& ui, const Results& results);
// The same without the box: for a command that draws its own (the edge).
void recordAndWait(core::ProgramState& st, toolkit::Ui& ui, const Results& results);
// The box and the journal lines with an offer under the box: a question
// ending in "(S/N) " and its help line (both CP437, in the language of the
// run). The key that closes the box answers it (a key or 120 seconds, as
// the wait after a result); true when it is yes.
bool showResultsAndAsk(core::ProgramState& st, toolkit::Ui& ui, const Results& results,
                       const std::string& question, const std::string& help);

// A value with its sigma, "v ± s": the sigma rounded to two significant
// digits and the value to the same decimal place; a value without a sigma
// (NaN) to `digits` significant digits; a value without a value, "".
// UTF-8.
std::string valueWithSigma(double value, double sigma, int digits = 4);

// One or two numbers put into a printf format of the result rows ("%.2f").
std::string formatted(const char* format, double a, double b = 0);

// A fit whose scatter exceeds its sigmas (sqrt(chi2/ndf) above 1) has its
// sigmas scaled by that factor; every fit says so in the same words. The
// row " σ x 4.2 por la dispersión" in the language of `texts` (UTF-8), ""
// for a scale of 1 or none; the journal's words, "sigma x 4.2 from the
// scatter" (English), "" likewise.
std::string scatterRow(const toolkit::Texts* texts, double scale);
std::string scatterNote(double scale);
// Whether the counting time weighted a fit: " Ponderado por el tiempo de
// medida" or " Sin ponderar: tiempo de medida desconocido" (UTF-8, in the
// language of `texts`); "weighted by the counting time" or "unweighted:
// counting time not known" for the journal.
std::string weightingRow(const toolkit::Texts* texts, bool weighted);
std::string weightingNote(bool weighted);

}  // namespace analysis
