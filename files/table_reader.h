// The one reader of table files: the voltage scan, the rate against the
// tube current, the thickness series. A table is text, one row a line:
//   - numbers in columns, separated by spaces or tabs, written with a
//     decimal point (1.5, -2, 3e-4; a decimal comma is refused);
//   - a heading of one or two lines before the first row: a line whose
//     first word is not a number;
//   - comments: from # to the end of the line; blank lines are skipped;
//   - every row has as many numbers as the first.
// Line ends may be LF, CR LF or CR. A line that breaks these rules is
// refused with its number (1-based) and why.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace files {

struct Table {
    std::vector<std::string> heading;  // the heading lines as they stand (comments cut)
    std::size_t columns = 0;           // numbers in each row
    std::vector<std::vector<double>> rows;
    std::vector<int> lines;  // the line number of each row

    // Column `c` (0-based) of every row.
    std::vector<double> column(std::size_t c) const;
};

struct TableProblem {
    int line = 0;  // 1-based; 0: the whole file (no row at all)
    std::string reason;
};

// True with `table` filled; false with `problem`.
bool parseTable(std::string_view bytes, Table& table, TableProblem& problem);

}  // namespace files
