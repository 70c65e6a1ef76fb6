/*
 * Walks the folders given, lets the automatic analysis work on one folder at a time and condenses
 * its results into rows, one for a file it recognises plus at most one for the folder as a whole.
 * The same rows feed three outputs: tab-separated cells for the terminal, CSV cells with full
 * digits and an HTML page. Data goes from collect() and readFile() through analyseAutomatically()
 * to rowsOf(), whose add... helpers fill a Row step by step and rely on being called in a fixed
 * order. summarise() gathers the outputs in a SummaryTable, and writeSummary() saves one of them
 * to disk before it prints the table.
 */
#include "app/summary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "analysis/automatic.h"
#include "app/app.h"
#include "app/table_output.h"
#include "core/journal.h"
#include "files/svg_figure.h"
#include "platform/file_save.h"
#include "science/duane_hunt.h"
#include "science/line_setup.h"
#include "science/reference_data.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// Start value of the numeric fields below. A field is shown only when it is finite, see number()
// and withSigma().
constexpr double kNaN = science::kNoFitValue;

// A file longer than this is no file of the apparatus.
constexpr std::uintmax_t kLongestFile = 8u << 20;

// A result v and its standard deviation s, in the unit of the column that shows them. The two are
// printed independently, so a value without a sigma still appears.
struct Value {
    double v = kNaN, s = kNaN;
};

// One row of the summary: a file, or the results of a folder's set.
struct Row {
    // In the row of a folder's set, file stays empty and kind is the literal "folder", which
    // summarise() and htmlCells() test for.
    std::string folder, file, kind;
    int series = 0;  // the spectrum the set-up and lines are of (0: a text file)
    std::string anode, anodeFrom, crystal, twoDFrom;
    double twoD = kNaN;
    int lines = -1;  // lines assigned; -1: no line analysis
    Value ka, kb, offset;
    // Parallel lists, one entry per voltage: addLimits() pushes to the three together, and
    // htmlCells() indexes the other two by the size of kV.
    std::vector<double> kV, lambdaMin, sigmaLambdaMin;
    // Held in units of 1e-34 J s, not in J s, so that it prints with ordinary decimals.
    Value h;
    std::string element, edge;
    Value edgeLambda, edgeEnergy;
    Value rInf, screening;
    Value S;
    // Ends in pm of the range belonging to S; addPair() sets them in the same step as S.
    double sFrom = kNaN, sTo = kNaN;
    std::string unattenuated;
    std::vector<std::string> warnings;
};

// The columns: name, decimals of the printed table, and the value (a
// number with or without a list).
enum class Col {
    Folder,
    File,
    Kind,
    Series,
    Anode,
    AnodeFrom,
    Crystal,
    TwoD,
    TwoDFrom,
    Lines,
    Ka,
    SigmaKa,
    Kb,
    SigmaKb,
    Offset,
    SigmaOffset,
    KV,
    LambdaMin,
    SigmaLambdaMin,
    H,
    SigmaH,
    Element,
    Edge,
    EdgeLambda,
    SigmaEdgeLambda,
    EdgeEnergy,
    SigmaEdgeEnergy,
    RInf,
    SigmaRInf,
    Screening,
    SigmaScreening,
    S,
    SigmaS,
    SFrom,
    STo,
    Unattenuated,
    Warnings,
};
// decimals counts only for the printed table; the CSV ignores it, and it is 0 for text and whole
// numbers.
struct Column {
    Col col;
    const char* name;
    int decimals;
};
// The order here is the column order of both the header and the cells, because summarise() walks
// this table for each. A new column needs an enumerator, an entry here and a case in cell().
constexpr Column kColumns[] = {
    {Col::Folder, "folder", 0},
    {Col::File, "file", 0},
    {Col::Kind, "kind", 0},
    {Col::Series, "series", 0},
    {Col::Anode, "anode", 0},
    {Col::AnodeFrom, "anode_from", 0},
    {Col::Crystal, "crystal", 0},
    {Col::TwoD, "two_d_pm", 3},
    {Col::TwoDFrom, "two_d_from", 0},
    {Col::Lines, "lines", 0},
    {Col::Ka, "Ka_pm", 3},
    {Col::SigmaKa, "sigma_Ka_pm", 3},
    {Col::Kb, "Kb_pm", 3},
    {Col::SigmaKb, "sigma_Kb_pm", 3},
    {Col::Offset, "offset_deg", 4},
    {Col::SigmaOffset, "sigma_offset_deg", 4},
    {Col::KV, "U_kV", 2},
    {Col::LambdaMin, "lambda_min_pm", 3},
    {Col::SigmaLambdaMin, "sigma_lambda_min_pm", 3},
    {Col::H, "h_1e-34Js", 4},
    {Col::SigmaH, "sigma_h_1e-34Js", 4},
    {Col::Element, "element", 0},
    {Col::Edge, "edge", 0},
    {Col::EdgeLambda, "lambda_edge_pm", 3},
    {Col::SigmaEdgeLambda, "sigma_lambda_edge_pm", 3},
    {Col::EdgeEnergy, "E_edge_keV", 4},
    {Col::SigmaEdgeEnergy, "sigma_E_edge_keV", 4},
    {Col::RInf, "R_inf_eV", 3},
    {Col::SigmaRInf, "sigma_R_inf_eV", 3},
    {Col::Screening, "screening", 3},
    {Col::SigmaScreening, "sigma_screening", 3},
    {Col::S, "S", 3},
    {Col::SigmaS, "sigma_S", 3},
    {Col::SFrom, "S_from_pm", 2},
    {Col::STo, "S_to_pm", 2},
    {Col::Unattenuated, "unattenuated", 0},
    {Col::Warnings, "warnings", 0},
};

// Tsv is the table for reading, with fixed decimals; Csv is for further calculation and keeps the
// digits needed to get the same double back.
enum class Format { Tsv, Csv };

// A value that is not finite becomes an empty cell, so a missing result can't be mistaken for a
// zero.
std::string number(double v, int decimals, Format f) {
    if (!std::isfinite(v)) return "";
    return f == Format::Tsv ? fixedText(v, decimals) : core::roundTripText(v);
}

// Puts a list into one cell, separated by semicolons. An entry that is not finite leaves its place
// empty, as in "a;;c", so the n-th voltage still matches the n-th limit in the neighbouring
// columns. An empty list gives an empty cell.
std::string numbers(const std::vector<double>& v, int decimals, Format f) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i)
        out += (i > 0 ? ";" : "") + number(v[i], decimals, f);
    return out;
}

// Puts the separator between entries only, none at the ends; used for warnings, file names and
// whole output lines alike.
std::string joined(const std::vector<std::string>& v, const char* between) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i > 0 ? between : "") + v[i];
    return out;
}

// The raw text of one cell. Separators inside it are not dealt with here: tsvCell() does that for
// the printed table and core::csvField() for the CSV.
std::string cell(const Row& r, const Column& c, Format f) {
    const int d = c.decimals;
    switch (c.col) {
        case Col::Folder:
            return r.folder;
        case Col::File:
            return r.file;
        case Col::Kind:
            return r.kind;
        case Col::Series:
            return r.series > 0 ? std::to_string(r.series) : "";
        case Col::Anode:
            return r.anode;
        case Col::AnodeFrom:
            return r.anodeFrom;
        case Col::Crystal:
            return r.crystal;
        case Col::TwoD:
            return number(r.twoD, d, f);
        case Col::TwoDFrom:
            return r.twoDFrom;
        case Col::Lines:
            // Zero lines assigned is a result and prints "0"; only -1, no line analysis, leaves
            // the cell empty.
            return r.lines >= 0 ? std::to_string(r.lines) : "";
        case Col::Ka:
            return number(r.ka.v, d, f);
        case Col::SigmaKa:
            return number(r.ka.s, d, f);
        case Col::Kb:
            return number(r.kb.v, d, f);
        case Col::SigmaKb:
            return number(r.kb.s, d, f);
        case Col::Offset:
            return number(r.offset.v, d, f);
        case Col::SigmaOffset:
            return number(r.offset.s, d, f);
        case Col::KV:
            return numbers(r.kV, d, f);
        case Col::LambdaMin:
            return numbers(r.lambdaMin, d, f);
        case Col::SigmaLambdaMin:
            return numbers(r.sigmaLambdaMin, d, f);
        case Col::H:
            return number(r.h.v, d, f);
        case Col::SigmaH:
            return number(r.h.s, d, f);
        case Col::Element:
            return r.element;
        case Col::Edge:
            return r.edge;
        case Col::EdgeLambda:
            return number(r.edgeLambda.v, d, f);
        case Col::SigmaEdgeLambda:
            return number(r.edgeLambda.s, d, f);
        case Col::EdgeEnergy:
            return number(r.edgeEnergy.v, d, f);
        case Col::SigmaEdgeEnergy:
            return number(r.edgeEnergy.s, d, f);
        case Col::RInf:
            return number(r.rInf.v, d, f);
        case Col::SigmaRInf:
            return number(r.rInf.s, d, f);
        case Col::Screening:
            return number(r.screening.v, d, f);
        case Col::SigmaScreening:
            return number(r.screening.s, d, f);
        case Col::S:
            return number(r.S.v, d, f);
        case Col::SigmaS:
            return number(r.S.s, d, f);
        case Col::SFrom:
            return number(r.sFrom, d, f);
        case Col::STo:
            return number(r.sTo, d, f);
        case Col::Unattenuated:
            return r.unattenuated;
        case Col::Warnings:
            return joined(r.warnings, "; ");
    }
    // Reached by no enumerator listed above; the switch has no default, so a compiler can warn
    // when a new Col lacks its case.
    return "";
}

// A cell of the printed table holds no tab and no line end.
std::string tsvCell(std::string s) {
    // Replaced one for one by a space, otherwise a file name or warning holding such a character
    // would shift the columns or split the row.
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// --- the rows --------------------------------------------------------------------

std::string crystalName(const science::LineSetup& s) {
    // When 2d was fitted from the lines, the value shown is not the listed one of a crystal, so no
    // label is put beside it even if a crystal is recorded. The pointer is tested before its label
    // is read.
    const bool fitted = s.twoDFrom == science::SetupSource::Fitted;
    return s.crystal.crystal != nullptr && !fitted ? s.crystal.crystal->label : "unnamed";
}

// Fills the row in stages and stops at the first thing missing: without spectra nothing is set,
// without an anode only the series, and without a good line analysis the set-up is given but lines
// stays -1.
void addSetup(const analysis::AutoFileResult& f, Row& row) {
    // front() below needs at least one spectrum.
    if (f.spectra.empty()) return;
    // The set-up and the lines of the first spectrum with lines, else of the
    // first.
    const analysis::AutoSpectrum* chosen = &f.spectra.front();
    // The first spectrum with lines wins; later ones don't replace it, so one row never mixes the
    // lines of two spectra.
    for (const analysis::AutoSpectrum& s : f.spectra)
        if (s.setup.lines.ok) {
            chosen = &s;
            break;
        }
    const science::LineSetup& s = chosen->setup;
    row.series = chosen->series;
    if (s.anode.empty()) return;
    row.anode = s.anode;
    row.anodeFrom = science::setupSourceText(s.anodeFrom);
    row.crystal = crystalName(s);
    row.twoD = s.twoD;
    row.twoDFrom = science::setupSourceText(s.twoDFrom);
    const science::LineAnalysis& a = s.lines;
    if (!a.ok) return;
    row.lines = static_cast<int>(a.lines.size());
    // Only these two lines have columns. Should a line occur twice in the list, its last entry
    // stays.
    for (const science::FittedLine& l : a.fitted) {
        if (l.line == science::LineName::KAlpha) row.ka = {l.lambda, l.sigma};
        if (l.line == science::LineName::KBeta) row.kb = {l.lambda, l.sigma};
    }
    // A fitted offset takes precedence. The implied one goes into the same column but comes with a
    // warning, because the wavelengths of that row were not corrected by it.
    if (a.offsetFitted) {
        row.offset = {a.offset, a.sigmaOffset};
    } else if (s.implied.ok) {
        row.offset = {s.implied.offset, s.implied.sigmaOffset};
        row.warnings.push_back(
            "one order: the offset is the one the tabulated lines give (held at 0 for the "
            "wavelengths)");
    }
}

// Serves both a single measurement file and a folder's single-voltage set. The lists and h are
// filled independently: limits can be listed although the line through them gave no h.
void addLimits(const analysis::DuaneHuntResult& dh, Row& row) {
    for (const analysis::DuaneHuntRow& r : dh.rows) {
        // A row with a reason is one without a usable limit; skipping it whole keeps the three
        // lists the same length.
        if (r.reason != analysis::DuaneHuntReason::None) continue;
        row.kV.push_back(r.kV);
        row.lambdaMin.push_back(r.limit.lambdaMin);
        row.sigmaLambdaMin.push_back(r.limit.sigma);
    }
    // Scaled to the unit of the column: 6.626e-34 J s is stored as 6.626, and its sigma by the
    // same factor.
    if (dh.fit.line.status == science::FitStatus::Ok)
        row.h = {dh.fit.h * 1e34, dh.fit.sigmaH * 1e34};
}

// Must run after addSetup(), whose anode and anodeFrom it reads and may replace. It does nothing
// for a file without an edge result.
void addEdge(const analysis::AutoFileResult& f, Row& row) {
    if (!f.edge) return;
    const analysis::MoseleyRow& m = f.edge->row;
    // Set before the success test, so that a scan whose edge was not found still names its
    // element, in its column and in the warning.
    row.element = science::elementSymbol(f.edge->Z);
    // A scan without lines: the anode the edge was looked for with.
    if (row.anodeFrom == science::setupSourceText(science::SetupSource::Default) &&
        row.anode != f.edge->anode) {
        row.anode = f.edge->anode;
        row.anodeFrom = "assumed for the edge";
    }
    // The return also guards front() below, which relies on ok() meaning at least one edge.
    if (!m.ok()) {
        row.warnings.push_back("no edge of " + row.element + ": " + m.problem);
        return;
    }
    const analysis::MoseleyEdge& e = m.edges.front();
    row.edge = e.shell;
    row.edgeLambda = {e.measured.lambda, e.measured.sigmaLambda};
    row.edgeEnergy = {e.measured.energy, e.measured.sigmaEnergy};
    // The row has columns for one edge only, so edges from the second on are reported in words.
    for (std::size_t k = 1; k < m.edges.size(); ++k) {
        const analysis::MoseleyEdge& o = m.edges[k];
        row.warnings.push_back("also the " + o.shell + " edge at " +
                               fixedText(o.measured.lambda, 3) + " +- " +
                               fixedText(o.measured.sigmaLambda, 3) + " pm");
    }
}

// p.attenuated must be the file of this row; p.unattenuated is an index into set.files. Called
// once for each pair of the file and after addEdge(), since what the row already holds decides
// where the pair's results go.
void addPair(const analysis::AutoSetResult& set, const analysis::AutoPair& p, Row& row) {
    const std::string& u = set.files[p.unattenuated].name;
    // Three forms: "series 2" when both spectra are in the same file, "name:2" for a series of
    // another file, and the bare name when the series number is 0.
    row.unattenuated =
        p.unattenuatedSeries > 0 && p.unattenuated == p.attenuated
            ? "series " + std::to_string(p.unattenuatedSeries)
            : u + (p.unattenuatedSeries > 0 ? ":" + std::to_string(p.unattenuatedSeries) : "");
    // A finite S means an earlier pair has filled the columns. This test has to come before the
    // plain success test, or the later pair would overwrite the earlier S.
    if (p.law.line.status == science::FitStatus::Ok && std::isfinite(row.S.v)) {
        // A second filtered scan of the file: its S among the warnings.
        row.warnings.push_back("S of series " + std::to_string(p.attenuatedSeries) + ": " +
                               fixedText(p.law.S, 3) + " +- " +
                               fixedText(p.law.sigmaS * p.errorScale, 3));
    } else if (p.law.line.status == science::FitStatus::Ok) {
        // The sigma is widened by the pair's error scale, as in the warning above: a sigma of 0.02
        // with a scale of 1.5 is stored as 0.03.
        row.S = {p.law.S, p.law.sigmaS * p.errorScale};
        row.sFrom = p.from;
        row.sTo = p.to;
    }
    // An edge found by addEdge() has priority; the one from the transmission only fills a gap, and
    // "(T)" marks where it came from. An element already named is kept, and Z must be above 0 to
    // name one.
    if (p.edge && p.edge->step.ok && row.edge.empty()) {
        if (row.element.empty() && p.Z > 0) row.element = science::elementSymbol(p.Z);
        row.edge = "K (T)";
        row.edgeLambda = {p.edge->measured.lambda, p.edge->measured.sigmaLambda};
        row.edgeEnergy = {p.edge->measured.energy, p.edge->measured.sigmaEnergy};
    }
    for (const std::string& w : p.warnings) row.warnings.push_back(w);
}

// Builds the rows of one folder: its files in the order of set.files, then the folder's own row if
// there is something to put in it. The pairs and the lists of file numbers in the set are indices
// into set.files, so the files must not be reordered in between.
std::vector<Row> rowsOf(const std::string& folder, const analysis::AutoSetResult& set) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        const analysis::AutoFileResult& f = set.files[i];
        // Files of other kinds, such as notes lying in the folder, are passed over without a row.
        if (f.kind == analysis::AutoKind::Other) continue;
        Row row;
        row.folder = folder;
        row.file = f.name;
        row.kind = analysis::autoKindText(f.kind);
        // The order matters: addEdge() looks at the anode set here, and addPair() at the edge and
        // element set by addEdge().
        addSetup(f, row);
        if (f.duaneHunt) addLimits(*f.duaneHunt, row);
        addEdge(f, row);
        // A file with several filtered scans can occur in several pairs; all of them go into its
        // one row.
        for (const analysis::AutoPair& p : set.pairs)
            if (p.attenuated == i) addPair(set, p, row);
        for (const std::string& w : f.warnings) row.warnings.push_back(w);
        rows.push_back(std::move(row));
    }
    // The folder's own results.
    Row row;
    row.folder = folder;
    row.kind = "folder";
    // Stays false when neither a set-wide h nor a Moseley fit exists, and the row is then dropped
    // instead of appearing empty.
    bool any = false;
    if (set.duaneHunt) {
        addLimits(*set.duaneHunt, row);
        std::vector<std::string> names;
        for (std::size_t i : set.duaneHuntFiles) names.push_back(set.files[i].name);
        // In this row the warnings column also carries provenance: which files the h was computed
        // from, since the file column is empty.
        row.warnings.push_back("h over the single-voltage set of " + std::to_string(names.size()) +
                               " files: " + joined(names, ", "));
        if (set.duaneHunt->inconsistent)
            row.warnings.push_back(
                "Duane-Hunt: the limits disagree (chi2/ndf of their line above 2)");
        any = true;
    }
    // Can share the row with the Duane-Hunt result above, as the two fill different columns and
    // only append to the warnings.
    if (set.moseley) {
        const science::MoseleyFit& m = set.moseley->measured;
        row.rInf = {m.rydberg, m.sigmaRydberg};
        row.screening = {m.screening, m.sigmaScreening};
        row.warnings.push_back("R_inf over " + std::to_string(set.moseleyFiles.size()) +
                               " absorber scans of the anode " + set.moseleyAnode +
                               ", no zero offset; the tabulated edges give " +
                               fixedText(set.moseley->tabulated.rydberg, 3) + " eV");
        if (m.errorScale > 1)
            row.warnings.push_back("R_inf: sigma x " + fixedText(m.errorScale, 1) +
                                   " from the scatter");
        any = true;
    }
    if (any) rows.push_back(std::move(row));
    return rows;
}

// --- the HTML page ---------------------------------------------------------------

std::string escaped(const std::string& s) {
    return files::xmlText(s);
}

// v(s): s to two significant digits, v to the same decimal place.
std::string withSigma(double v, double s, int decimals) {
    // Three cases: no finite value gives an empty text, a value without a positive finite sigma is
    // printed with the given decimals, and otherwise the sigma decides the decimals. So 63.0954
    // with sigma 0.0123 becomes 63.095(12), whatever decimals says.
    if (!std::isfinite(v)) return "";
    if (!(std::isfinite(s) && s > 0)) return fixedText(v, decimals);
    return files::valueParen(v, s);
}

// One table row of twelve cells, which must stay in the order of heads in htmlPage(). Text from
// files and translations is escaped piece by piece, while the tags put between the pieces are not.
std::string htmlCells(const Row& r, const toolkit::Texts* texts) {
    const auto t = [texts](const char* es) { return escaped(toolkit::translate(texts, es)); };
    std::string out = "<tr";
    if (r.kind == "folder") out += " class=\"set\"";
    out += "><td>" + (r.kind == "folder" ? t("(la carpeta)") : escaped(r.file)) + "</td>";
    // The stored kind is an English key, turned here into the Spanish source text and then
    // translated. A kind not listed comes out as unreadable.
    out += "<td>" +
           escaped(r.kind == "measurement" ? toolkit::translate(texts, "medidas")
                   : r.kind == "spectrum"  ? toolkit::translate(texts, "espectro")
                   : r.kind == "table"     ? toolkit::translate(texts, "tabla")
                   : r.kind == "folder"    ? toolkit::translate(texts, "carpeta")
                                           : toolkit::translate(texts, "ilegible")) +
           (r.series > 0 ? " (" + std::to_string(r.series) + ")" : std::string()) + "</td>";
    std::string setup;
    // A crystal is present only if addSetup() got as far as 2d. An anode alone is one that
    // addEdge() supplied, and there is no 2d to print beside it.
    if (!r.crystal.empty())
        setup =
            escaped(r.anode) + ", " + escaped(r.crystal) + " 2d = " + fixedText(r.twoD, 2) + " pm";
    else if (!r.anode.empty())
        setup = escaped(r.anode);
    out += "<td>" + setup + "</td>";
    out += "<td>" + withSigma(r.ka.v, r.ka.s, 3) + "</td>";
    out += "<td>" + withSigma(r.kb.v, r.kb.s, 3) + "</td>";
    out += "<td>" + withSigma(r.offset.v, r.offset.s, 4) + "</td>";
    std::string limits;
    // One line per voltage inside a single cell; a limit that is not finite leaves just the
    // voltage.
    for (std::size_t k = 0; k < r.kV.size(); ++k)
        limits += (k > 0 ? "<br>" : "") + fixedText(r.kV[k], 1) +
                  " kV: " + withSigma(r.lambdaMin[k], r.sigmaLambdaMin[k], 3);
    out += "<td>" + limits + "</td>";
    out += "<td>" + withSigma(r.h.v, r.h.s, 4) + "</td>";
    std::string edge;
    if (!r.edge.empty())
        edge = escaped(r.element) + " " + escaped(r.edge) + ": " +
               withSigma(r.edgeLambda.v, r.edgeLambda.s, 3) + " pm, " +
               withSigma(r.edgeEnergy.v, r.edgeEnergy.s, 4) + " keV";
    out += "<td>" + edge + "</td>";
    out += "<td>" + withSigma(r.rInf.v, r.rInf.s, 3) + "</td>";
    std::string S = withSigma(r.S.v, r.S.s, 3);
    // The range and the comparison spectrum explain S, so without an S they are left out too. The
    // dash is already markup and must not pass through escaped().
    if (!S.empty())
        S += " (" + fixedText(r.sFrom, 1) + "&ndash;" + fixedText(r.sTo, 1) + " pm; " +
             escaped(r.unattenuated) + ")";
    out += "<td>" + S + "</td>";
    std::string warnings;
    // Escaped one at a time, because escaping the joined text would turn the line breaks into
    // visible characters.
    for (const std::string& w : r.warnings)
        warnings += (warnings.empty() ? "" : "<br>") + escaped(w);
    out += "<td class=\"w\">" + warnings + "</td></tr>\n";
    return out;
}

// Makes the whole page as one string with its styles inside, so the file can be passed on alone.
// The source texts are Spanish: a null texts leaves them as they are and marks the page "es",
// otherwise it is marked "en".
std::string htmlPage(const std::vector<std::pair<std::string, std::vector<Row>>>& folders,
                     const toolkit::Texts* texts) {
    const auto t = [texts](const char* es) { return escaped(toolkit::translate(texts, es)); };
    std::string out = "<!DOCTYPE html>\n<html lang=\"" + std::string(texts ? "en" : "es") +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + t("Resumen de la clase") +
                      "</title>\n<style>\n"
                      "body{font-family:sans-serif;margin:1.5em}\n"
                      "table{border-collapse:collapse;margin-bottom:2em;font-size:90%}\n"
                      "th,td{border:1px solid #999;padding:2px 5px;vertical-align:top}\n"
                      "th{background:#ddd}\ntr.set td{background:#eef}\n"
                      "td.w{color:#840;font-size:85%}\n"
                      "@media print{h2{break-before:auto}table{break-inside:auto}}\n"
                      "</style>\n</head>\n<body>\n<h1>" +
                      t("Resumen de la clase") + "</h1>\n<p>kelvano " + escaped(programVersion()) +
                      ". " + t("Valor(σ): σ con dos cifras, el valor hasta la misma cifra.") +
                      "</p>\n";
    // Twelve headings for the twelve cells of htmlCells(); a change in one needs the same change
    // in the other.
    const char* heads[] = {
        "Fichero",   "Tipo",          "Montaje", "Kα (pm)", "Kβ (pm)", "Desplazamiento (°)",
        "λmin (pm)", "h (10⁻³⁴ J s)", "Borde",   "R∞ (eV)", "S",       "Avisos"};
    for (const auto& [folder, rows] : folders) {
        out += "<h2>" + escaped(folder) + "</h2>\n<table>\n<thead><tr>";
        for (const char* h : heads) out += "<th>" + t(h) + "</th>";
        out += "</tr></thead>\n<tbody>\n";
        for (const Row& r : rows) out += htmlCells(r, texts);
        out += "</tbody>\n</table>\n";
    }
    return out + "</body>\n</html>\n";
}

// --- the folders -----------------------------------------------------------------

analysis::AutoFile readFile(const fs::path& path) {
    // Reports trouble inside the result, not by failing, so one bad file costs only its own row
    // and the rest of the folder is still analysed.
    analysis::AutoFile f;
    f.name = path.filename().string();
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // The bytes stay empty and unreadable is not set. The limit is 8 x 1048576 = 8388608 bytes,
    // and a file of exactly that size is still read. If the size can't be had, opening the file
    // decides.
    if (!ec && size > kLongestFile) return f;  // no file of the apparatus: "other"
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        f.unreadable = "cannot open '" + f.name + "'";
        return f;
    }
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        f.unreadable = "cannot read '" + f.name + "'";
        f.bytes.clear();
    }
    return f;
}

// The folder and its sub-folders, each with its files, in name order.
bool collect(const std::string& dir,
             std::vector<std::pair<std::string, std::vector<fs::path>>>& out, std::string& why) {
    // Appends to out, so the folders of several calls follow one another. It returns false only
    // when dir itself is not a folder, and then out is unchanged.
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        why = dir + ": no such folder";
        return false;
    }
    std::vector<fs::path> folders{fs::path(dir)};
    for (auto it = fs::recursive_directory_iterator(
             dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec)) folders.push_back(it->path());
    // The folder given stays first and only what lies below it is sorted. The list holds at least
    // that folder, so begin() + 1 is valid.
    std::sort(folders.begin() + 1, folders.end());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files;
        // Not recursive: the sub-folders are in the list themselves, and their files would
        // otherwise be taken twice.
        for (auto it =
                 fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::directory_iterator(); it.increment(ec)) {
            // A separate error code: the loop ends when ec is set, whereas an entry whose type
            // can't be found should only be skipped.
            std::error_code e2;
            if (it->is_regular_file(e2)) files.push_back(it->path());
        }
        // The file system gives entries in no particular order; sorting makes repeated runs list
        // the files alike.
        std::sort(files.begin(), files.end());
        if (!files.empty()) out.emplace_back(folder.string(), std::move(files));
    }
    return true;
}

}  // namespace

// Appends to table, which should come in empty. The folders are all checked and listed before the
// first analysis, so a mistyped name returns false with the reason in why and leaves table
// untouched.
bool summarise(const std::vector<std::string>& dirs, const core::ReferenceParams& reference,
               const toolkit::Texts* texts, SummaryTable& table, std::string& why) {
    std::vector<std::pair<std::string, std::vector<fs::path>>> folders;
    for (const std::string& d : dirs)
        if (!collect(d, folders, why)) return false;
    for (const Column& c : kColumns) table.header.push_back(c.name);
    std::vector<std::pair<std::string, std::vector<Row>>> grouped;
    for (const auto& [folder, paths] : folders) {
        std::vector<analysis::AutoFile> files;
        files.reserve(paths.size());
        // A folder is read whole because the set results and the pairs need its files together;
        // files of different folders are never combined.
        for (const fs::path& p : paths) files.push_back(readFile(p));
        const analysis::AutoSetResult set = analysis::analyseAutomatically(files, reference);
        std::vector<Row> rows = rowsOf(folder, set);
        // A folder without a recognised file gets no heading on the page either.
        if (rows.empty()) continue;
        for (const Row& r : rows) {
            // The folder row is derived and an unreadable file yields no result, so neither
            // counts; writeSummary() refuses to write when nothing else was found.
            if (r.kind != "folder" && r.kind != "unreadable") table.anyFile = true;
            std::vector<std::string> tsv, csv;
            // Both forms are made in the same walk over the columns, so their cells match the
            // header position by position.
            for (const Column& c : kColumns) {
                tsv.push_back(tsvCell(cell(r, c, Format::Tsv)));
                csv.push_back(cell(r, c, Format::Csv));
            }
            table.tsv.push_back(std::move(tsv));
            table.csv.push_back(std::move(csv));
        }
        // Moved only now, since the loop above still reads the rows; the page needs them grouped
        // by folder, unlike the flat tables.
        grouped.emplace_back(folder, std::move(rows));
    }
    table.html = htmlPage(grouped, texts);
    return true;
}

// Saves first and prints after: if the folders, the files or the writing fail, out receives
// nothing and the result is that of refuse(). The printed table is the same whichever format is
// saved.
int writeSummary(const std::string& outPath, const std::vector<std::string>& folders,
                 const core::ReferenceParams& reference, const toolkit::Texts* texts,
                 std::ostream& out, std::ostream& err) {
    SummaryTable table;
    std::string why;
    if (!summarise(folders, reference, texts, table, why)) return refuse(err, why);
    if (!table.anyFile)
        return refuse(err, "no file under the folders given is one the program reads");
    // A lower-case copy just for comparing the ending, so "CLASS.CSV" also selects CSV; the file
    // is written under the name as given. Any other ending gets the HTML page.
    std::string lower = outPath;
    // The cast is needed because tolower() is undefined for negative values, which a plain char
    // above 127 may have.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string bytes;
    // The length test comes first, as size() - 4 would wrap round for a shorter name.
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".csv") == 0) {
        // The column names hold no comma or quote, so the header needs no csvField().
        bytes = joined(table.header, ",") + "\r\n";
        for (const std::vector<std::string>& row : table.csv) {
            std::string line;
            for (std::size_t k = 0; k < row.size(); ++k)
                line += (k > 0 ? "," : "") + core::csvField(row[k]);
            bytes += line + "\r\n";
        }
    } else {
        bytes = table.html;
    }
    // The result is an error number, 0 for success, which the generic category turns into its
    // text.
    if (const int e = platform::writeWholeFile(outPath, bytes); e != 0)
        return refuse(err, "cannot write '" + outPath +
                               "': " + std::error_code(e, std::generic_category()).message());
    out << joined(table.header, "\t") << "\n";
    for (const std::vector<std::string>& row : table.tsv) out << joined(row, "\t") << "\n";
    return 0;
}

}  // namespace app
