// kelvano --summary OUT.html|OUT.csv DIR...: the class summary. Every file
// under the folders given (recursively) that the program reads, one row
// each, grouped by the folder it lies in (one folder per group of students),
// with the automatic analyses of analysis/automatic.h: the set-up found, the
// lines and the zero offset, the Duane-Hunt limits and h, the edges, R_inf
// and S, and the warnings. OUT gets the summary as CSV (the journal's
// quoting, numbers at full precision) or as one self-contained HTML page;
// the standard output the same rows as a tab-separated table.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "toolkit/texts.h"

namespace app {

// The folders in the order given, each folder's own files before those of
// its sub-folders. `texts`: the language of the HTML page (null: Spanish).
// Returns 0; 1 with one "kelvano: ..." line on `err` when a folder is
// missing, nothing under the folders is a file the program reads, or OUT
// cannot be written.
int writeSummary(const std::string& outPath, const std::vector<std::string>& folders,
                 const core::ReferenceParams& reference, const toolkit::Texts* texts,
                 std::ostream& out, std::ostream& err);

// The summary of the folders as the rows of a table, for the writers and
// the tests: the header, then a row per file and per folder result.
struct SummaryTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> tsv, csv;  // the cells as printed and as written
    std::string html;
    bool anyFile = false;
};
// False with `why` for a folder that is missing.
bool summarise(const std::vector<std::string>& folders, const core::ReferenceParams& reference,
               const toolkit::Texts* texts, SummaryTable& table, std::string& why);

}  // namespace app
