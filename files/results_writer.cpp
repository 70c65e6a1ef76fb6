#include "files/results_writer.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "files/graph_figure.h"
#include "files/report_html.h"
#include "platform/file_save.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace files {

// The span borrows the list's array, which lives until the call is over.
std::string resultsLine(std::initializer_list<float> values) {
    return resultsLine(std::span<const float>(values.begin(), values.size()));
}

// A blank follows each number and another precedes all but the first, on top of the sign position
// of singleToText: 1.5 and 2 give " 1.5   2 " and the line end. An empty span gives just the line
// end.
std::string resultsLine(std::span<const float> values) {
    std::string line;
    bool first = true;
    for (float v : values) {
        if (!first) line += ' ';
        line += core::singleToText(v);
        line += ' ';
        first = false;
    }
    return line + "\r\n";
}

namespace {

constexpr std::string_view kEscape = "\x1b";

// Asks for the name until a file is created or the user presses Esc.
// Returns false on Esc; otherwise `typed` holds the name, `path` the full
// path and `file` is ready to take the bytes.
bool askAndCreate(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                  std::string& typed, std::string& path, platform::DosFileSave& file) {
    vga::Screen& s = ui.screen;
    do {
        toolkit::drawHelpLine(
            s, toolkit::say(ui.texts, " Introducir el nombre del fichero de salida."), 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        typed = offered;
        st.lastError = 0;
        s.setTextCursor(8, 20);
        toolkit::editField(ui, typed, 12, st.entryStyle);
        if (typed == kEscape) return false;

        path = core::joinPrefix(st.config.resultsDir, typed);
        if (typed.find(':') != std::string::npos) {
            toolkit::showMessage(ui, vga::cp("  La unidad de disco no debe incluirse. "));
            st.lastError = 1;
            continue;
        }
        st.ioError = 0;
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        if (int rc = file.open(path)) core::raiseError(st, ui, rc);  // shows it
        st.lastError = st.ioError;
    } while (st.lastError != 0);
    return true;
}

// The lines of the graph on screen, as its kind says; a point without a
// value has none.
std::string writeLines(core::ProgramState& st, const core::SavedColumns& saved) {
    const int n = saved.n;
    // Counts the points skipped below too, so it can exceed the number of lines written.
    st.workCount = static_cast<std::int16_t>(n);
    std::string bytes;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Room for three columns: a graph kind must not give more in saved.columns.
        float values[3] = {0, 0, 0};
        bool complete = true;
        for (int c = 0; c < saved.columns; ++c) {
            values[c] = (*saved.column[static_cast<std::size_t>(c)])[k];
            // Bit c of required says that column c must hold a value. With required = 3 (binary
            // 011) a point lacking column 0 or 1 is dropped, while one lacking only column 2 is
            // kept.
            if ((saved.required >> c & 1u) != 0 && !core::hasValue(values[c])) complete = false;
        }
        if (!complete) continue;
        bytes +=
            resultsLine(std::span<const float>(values, static_cast<std::size_t>(saved.columns)));
    }
    return bytes;
}

}  // namespace

namespace {

// The file name dialog over the graph, and the bytes written whole under
// the name typed; `remembered` is offered and then holds the name.
void saveThroughDialog(core::ProgramState& st, toolkit::Ui& ui, std::string& remembered,
                       const std::function<std::string(const std::string& typed)>& bytes) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& dialog = st.menus.boxes().fileName;
    st.saveBuffer2 = toolkit::saveUnderPullDown(s, dialog.header);
    const vga::SavedRect underHelp = s.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
    toolkit::drawPullDown(s, dialog.header, dialog.items);

    std::string typed, path;
    platform::DosFileSave file(st.drive);
    if (askAndCreate(st, ui, remembered, typed, path, file)) {
        st.ioError = 0;
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        remembered = typed;
        // The whole file in one write; it replaces the earlier one only once
        // it is on the disk, so a failure leaves what was there.
        int rc = file.write(bytes(typed));
        if (rc == 0) rc = file.commit();
        if (rc != 0) {
            core::raiseError(st, ui, rc);
            st.lastError = st.ioError;
        }
    }

    toolkit::restoreAndRelease(s, st.saveBuffer2);
    s.putRect(underHelp, 0, 464);
}

// The column names of series k of the graph shown, as its kind gives them.
struct CsvNames {
    std::string x, y, sigma;
};

// The abscissae the CSV names when a kind names none (UTF-8).
constexpr const char* kAngleColumn = "angle (deg)";
constexpr const char* kLambdaColumn = "lambda (pm)";

CsvNames csvNames(const core::ProgramState& st, const core::GraphKind& kind,
                  const core::GraphView& view, int k) {
    const core::CsvColumns& c = kind.csv;
    const bool angle = st.abscissaMode == core::ABSCISSA_ANGLE;
    std::string x = c.x != nullptr ? c.x : angle ? kAngleColumn : kLambdaColumn;
    std::string y = c.y != nullptr ? c.y : toolkit::rtrim(vga::toUtf8(view.yLabel));
    const std::string& name = view.keyNames[static_cast<std::size_t>(k)];
    if (!name.empty()) {
        x += " " + vga::toUtf8(name);
        y += " " + vga::toUtf8(name);
    }
    const char* unit = angle && c.unitOverAngle != nullptr ? c.unitOverAngle : c.unit;
    if (unit != nullptr) y += std::string(" (") + unit + ")";
    return {x, y, "sigma " + y};
}

// The fields of a CSV line (RFC 4180 quoting).
std::vector<std::string> csvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A column of abscissae as the CSV names it: a fixed name (followed by the
// spectrum's file name for the spectra) or the axis label of a kind.
bool isAbscissaColumn(const std::string& field) {
    std::vector<std::string> names = {kAngleColumn, kLambdaColumn};
    for (const core::GraphKind& k : core::graphKinds().rows) {
        if (k.csv.x != nullptr) names.emplace_back(k.csv.x);
        if (k.xLabel != nullptr) names.emplace_back(k.xLabel);
    }
    for (const std::string& n : names) {
        if (field == n ||
            (field.size() > n.size() + 1 && field.compare(0, n.size() + 1, n + " ") == 0))
            return true;
    }
    return field == "ángulo(º)" || field == "lambda(pm)";  // a kind of the abscissa in force
}

// A null array counts as having no values, which lets graphCsv leave out the sigma column for a
// series without uncertainties.
bool hasAnyValue(const core::PointArray* a, int n) {
    if (a == nullptr) return false;
    for (int i = 1; i <= n && i <= core::pointCapacity; ++i)
        if (core::hasValue((*a)[static_cast<std::size_t>(i)])) return true;
    return false;
}

}  // namespace

bool isExportHeader(std::string_view line) {
    if (line.empty()) return false;
    const std::vector<std::string> f = csvFields(line);
    // Each series: its abscissa, its values, perhaps their sigmas.
    std::size_t i = 0;
    while (i < f.size()) {
        if (!isAbscissaColumn(f[i]) || i + 1 >= f.size() || f[i + 1].empty()) return false;
        const std::string& values = f[i + 1];
        i += 2;
        if (i < f.size() && f[i] == "sigma " + values) ++i;
    }
    return true;
}

std::string graphCsv(const core::ProgramState& st) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr) return "";
    core::GraphView view;
    core::describe(st, *kind, view);
    struct Column {
        const core::PointArray* values;
        int n;
    };
    std::vector<Column> columns;
    std::string line;
    auto name = [&line](const std::string& text) {
        if (!line.empty()) line += ',';
        line += core::csvField(text);
    };
    int rows = 0;
    for (int k = 0; k < view.seriesCount; ++k) {
        const core::SeriesView& series = view.series[static_cast<std::size_t>(k)];
        const int n = std::clamp(series.n, 0, core::pointCapacity);
        const CsvNames names = csvNames(st, *kind, view, k);
        name(names.x);
        name(names.y);
        columns.push_back({series.x, n});
        columns.push_back({series.y, n});
        if (hasAnyValue(series.dy, n)) {
            name(names.sigma);
            columns.push_back({series.dy, n});
        }
        rows = std::max(rows, n);
    }
    std::string bytes = line + "\r\n";
    for (int i = 1; i <= rows; ++i) {
        line.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) line += ',';
            if (i <= columns[c].n)
                line += core::roundTripText((*columns[c].values)[static_cast<std::size_t>(i)]);
        }
        bytes += line + "\r\n";
    }
    return bytes;
}

const char* saveRefusal(const core::ProgramState& st) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr) return "  No hay ninguna ventana gráfica activa.";
    if (kind->saved == nullptr) return "  En la ventana activa sólo hay datos sin transformar.";
    return nullptr;
}

const char* exportRefusal(const core::ProgramState& st) {
    if (core::findKind(st, st.graphState) == nullptr)
        return "  No hay ninguna ventana gráfica activa.";
    return nullptr;
}

void saveActiveWindow(core::ProgramState& st, toolkit::Ui& ui) {
    const core::GraphKind* kind = core::findKind(st, st.graphState);
    if (kind == nullptr || kind->saved == nullptr) return;
    saveThroughDialog(st, ui, st.lastOutputName,
                      [&st, kind](const std::string&) { return writeLines(st, kind->saved(st)); });
}

void exportActiveWindow(core::ProgramState& st, toolkit::Ui& ui) {
    if (core::findKind(st, st.graphState) == nullptr) return;
    // A name ending in .SVG gets the figure as the report draws it; any
    // other the CSV.
    saveThroughDialog(st, ui, st.lastExportName, [&st](const std::string& typed) {
        return namesSvg(typed) ? graphSvg(st) : graphCsv(st);
    });
}

void saveReport(core::ProgramState& st, toolkit::Ui& ui, const ReportHead& head) {
    if (st.lastReportName.empty()) st.lastReportName = kReportName;
    saveThroughDialog(st, ui, st.lastReportName, [&st, &head](const std::string&) {
        return reportHtml(st.report, head, st.texts.empty() ? nullptr : &st.texts);
    });
}

}  // namespace files
