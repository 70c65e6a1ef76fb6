/*
 * Splits the text into lines, cuts each at its first #, and turns the words left into a row of
 * doubles or a heading line. The first word alone decides which of the two a line is, so a line
 * that begins like a number and then goes wrong is refused, not taken as heading. Parsing stops at
 * the first problem, and the table then still holds the rows read before it. The words are views
 * into the caller's bytes, while the table keeps copies.
 */
#include "files/table_reader.h"

#include <cmath>
#include <optional>

#include "core/numtext.h"

namespace files {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a word starts as a number does: a digit, or a sign or a point
// before one.
bool startsAsNumber(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    // A comma passes here too, so that ",5" reaches the decimal comma message of parseTable
    // instead of being taken for a heading.
    if (i < w.size() && (w[i] == '.' || w[i] == ',')) ++i;
    return i < w.size() && isDigit(w[i]);
}

// [sign] digits [. digits] [e [sign] digits], at least one digit before
// the exponent.
bool isNumber(std::string_view w) {
    std::size_t i = 0, digits = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        while (i < w.size() && isDigit(w[i])) ++i, ++digits;
    }
    // "5." and ".5" both pass; a lone "-" or "." stops here.
    if (digits == 0) return false;
    if (i < w.size() && (w[i] == 'e' || w[i] == 'E')) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        std::size_t e = 0;
        while (i < w.size() && isDigit(w[i])) ++i, ++e;
        if (e == 0) return false;
    }
    return i == w.size();
}

// Writes `v` only on success; an infinite or NaN result counts as a failure.
bool toDouble(std::string_view w, double& v) {
    const std::optional<double> n = core::parseWholeNumber(w);
    if (!n || !std::isfinite(*n)) return false;
    v = *n;
    return true;
}

}  // namespace

// Keeps one entry per row, NaN where the row is too short, so the result stays in step with
// `lines`.
std::vector<double> Table::column(std::size_t c) const {
    std::vector<double> out;
    out.reserve(rows.size());
    for (const std::vector<double>& r : rows) out.push_back(c < r.size() ? r[c] : std::nan(""));
    return out;
}

bool parseTable(std::string_view bytes, Table& table, TableProblem& problem) {
    table = Table{};
    int number = 0;
    std::size_t at = 0;
    auto refuse = [&](std::string reason) {
        problem = {number, std::move(reason)};
        return false;
    };
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(at, end - at);
        at = end;
        if (at < bytes.size() && bytes[at] == '\r') ++at;
        // An LF is taken if it ends the line itself or follows the CR just taken: "1\r\n2" is two
        // lines, and "1\n\n2" is three.
        if (at < bytes.size() && bytes[at] == '\n' && (at == end || bytes[end] == '\r')) ++at;
        ++number;
        // Tested before the comment is cut, so a NUL behind a # is refused as well.
        if (line.find('\0') != std::string_view::npos)
            return refuse("a NUL byte: not a text table");
        if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> w = words(line);
        if (w.empty()) continue;
        if (!startsAsNumber(w[0])) {
            if (!table.rows.empty()) return refuse("words among the rows of numbers");
            if (table.heading.size() == 2) return refuse("a third heading line: not a number");
            std::size_t last = line.size();
            while (last > 0 && isBlank(line[last - 1])) --last;
            table.heading.emplace_back(line.substr(0, last));
            continue;
        }
        std::vector<double> row;
        for (std::string_view word : w) {
            double v = 0;
            if (!isNumber(word) || !toDouble(word, v)) {
                // "1,5" gets the hint about the comma; "1.5,2" has a point as well and gets the
                // general message.
                if (word.find(',') != std::string_view::npos &&
                    word.find_first_not_of("+-0123456789,eE") == std::string_view::npos)
                    return refuse("'" + std::string(word) +
                                  "': a decimal comma (numbers take a decimal point)");
                return refuse("'" + std::string(word) + "' is not a number");
            }
            row.push_back(v);
        }
        if (!table.rows.empty() && row.size() != table.columns)
            return refuse(std::to_string(row.size()) + " numbers where the first row has " +
                          std::to_string(table.columns));
        // Only the first row changes this; later rows have just been checked against it.
        table.columns = row.size();
        table.rows.push_back(std::move(row));
        table.lines.push_back(number);
    }
    if (table.rows.empty()) {
        number = 0;
        return refuse("no row of numbers");
    }
    return true;
}

}  // namespace files
