// Writing the data of the graph on screen to a file, as its kind gives
// them: Grabar's results file of a computed graph, Exportar's CSV of any.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/state.h"
#include "files/report_html.h"
#include "toolkit/ui.h"

namespace files {

// The Grabar command, for a graph whose kind writes something: asks for a file name (the last
// one is offered), creates the file in the results directory and writes one
// line per point that has a value. A name with a drive, or a file that
// cannot be created, makes it ask again; Esc writes nothing. A failing
// write shows the error and leaves an earlier file of that name as it was
// (or no file).
void saveActiveWindow(core::ProgramState& st, toolkit::Ui& ui);

// Why Grabar is refused (UTF-8), or nullptr: there is no graph on screen,
// or its kind writes nothing.
const char* saveRefusal(const core::ProgramState& st);
// Why Exportar CSV is refused, or nullptr: there is no graph on screen.
const char* exportRefusal(const core::ProgramState& st);

// Exportar CSV: the graph on screen as CSV, asked for like Grabar (its own
// last name offered). A header line names the columns as its kind gives
// them (core::CsvColumns), with their units:
// for each series its abscissa, its values and, when any point has one,
// their sigmas; then one line per point, a value without a value left
// empty. Numbers as the shortest text that reads back as the same single;
// RFC 4180 quoting; lines end in CR LF. A name ending in .SVG gets the
// graph as the report draws it instead (files/graph_figure.h).
void exportActiveWindow(core::ProgramState& st, toolkit::Ui& ui);
// Fichero, Informe: the report of every section computed since the start,
// under a name asked for as Grabar asks (INFORME.HTM first, then the last
// one typed), written whole; errors as Grabar's.
void saveReport(core::ProgramState& st, toolkit::Ui& ui, const ReportHead& head);
// The bytes of that file for the graph on screen ("" with none).
std::string graphCsv(const core::ProgramState& st);
// The line (without its end) is the header of such a file: for each series
// an abscissa column named as graphCsv names them, a column of values and
// perhaps "sigma " and the values' name.
bool isExportHeader(std::string_view line);

// One line of a results file: each value as its number text followed by a
// blank, one more blank between two values, CR LF at the end.
std::string resultsLine(std::initializer_list<float> values);
std::string resultsLine(std::span<const float> values);

}  // namespace files
