// Calcular, Moseley: several absorber scans marked in the file list, their
// edges and Moseley's law over them (analysis/moseley_pipeline.h), as a box
// and journal lines. The loaded spectra stay as they are; a loaded
// unattenuated spectrum is taken for the emission spectrum of the same
// set-up, whose lines give the zero offset; without one the zero error in
// force applies.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/moseley_pipeline.h"
#include "analysis/region.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/config.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "files/file_list.h"
#include "files/spectrum_reader.h"
#include "graphs/graph_window.h"
#include "platform/drive_c.h"
#include "science/reference_data.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

// The whole text file, or false.
bool readScan(core::ProgramState& st, const std::string& path, MoseleyScan& scan) {
    // The path is taken relative to the configured spectra directory, and openRead returns 0 on
    // success.
    platform::DosFile file;
    if (file.openRead(st.drive, core::joinPrefix(st.config.spectraDir, path)) != 0) return false;
    std::string bytes;
    // The file is read to its end before parsing, since the heading below is cut from the same
    // bytes and the checksum is asked for after the last read.
    for (int c = file.get(); c >= 0; c = file.get()) bytes += static_cast<char>(c);
    const files::TextSpectrum t = files::parseSpectrumText(std::string_view(bytes));
    // A truncated text is still accepted as long as it gave two points; any other kind of ending
    // makes the file not a spectrum.
    if ((t.end != files::TextEnd::Complete && t.end != files::TextEnd::Truncated) ||
        t.points.angle.size() < 2)
        return false;
    scan.name = vga::toUtf8(path);
    // Everything up to the first line break. A text without one is taken whole, because substr
    // accepts npos as its length.
    scan.heading = vga::toUtf8(bytes.substr(0, bytes.find_first_of("\r\n")));
    scan.angle.assign(t.points.angle.begin(), t.points.angle.end());
    scan.rate.assign(t.points.rate.begin(), t.points.rate.end());
    scan.lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
    scan.checksum = file.checksum();
    // After a read error the checksum is still stored, but is not marked as known.
    scan.checksumKnown = file.lastReadError() == 0;
    return true;
}

// `s` padded with blanks to `column` characters (UTF-8), never cut: one
// that reaches the column already gets one blank.
void padTo(std::string& s, std::size_t column) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "σ", two bytes
    // long, counts as one column.
    std::size_t chars = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
    // Padding to column 6, " Zr K" has 5 characters and gets one blank; " Pb L3" already has 6 and
    // also gets one, so neighbouring fields do not run together.
    s.append(chars < column ? column - chars : 1, ' ');
}

// Asks for the element of a file whose name and heading give none; 0 on Esc.
int askElement(core::ProgramState& st, toolkit::Ui& ui, const std::string& name) {
    // Repeats until elementOfWord knows the word or Esc is pressed. An empty entry is no element
    // either, so it rings the bell and asks again.
    vga::Screen& s = ui.screen;
    for (;;) {
        toolkit::drawHelpLine(
            s, toolkit::say(ui.texts, " Elemento del absorbente de ") + vga::cp(name) + ":", 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        // Declared inside the loop, so each round starts with an empty field instead of the
        // refused word.
        std::string typed;
        s.setTextCursor(8, 20);
        toolkit::editField(ui, typed, 12, st.entryStyle);
        // editField leaves the Esc character in the text; it is tested first because it means
        // giving up and not a wrong element.
        if (typed == "\x1b") return 0;
        if (const int z = elementOfWord(typed); z != 0) return z;
        ui.bell();
    }
}

// The first line of a file (UTF-8): a spectrum text file's heading, which
// may give the counting time; "" when it cannot be read.
std::string headingOf(core::ProgramState& st, const std::string& path) {
    platform::DosFile file;
    if (file.openRead(st.drive, core::joinPrefix(st.config.spectraDir, path)) != 0) return "";
    std::string line;
    // Stops at the first line break or at 512 bytes, so a file without line breaks is not read
    // whole for its heading.
    for (int c = file.get(); c >= 0 && c != '\r' && c != '\n' && line.size() < 512; c = file.get())
        line += static_cast<char>(c);
    return vga::toUtf8(line);
}

}  // namespace

// Turns a finished MoseleyResult into box rows and journal records without touching the program's
// state. The order of the rows is: each scan's edges and its L doublet, the fit to the measured
// edges, the same fit to the tables, and the offset used.
Results moseleyResults(const MoseleyInput& in, const MoseleyResult& r,
                       const toolkit::Texts* texts) {
    Results results;
    // The results come from several files, so no stretch of one loaded spectrum applies to them.
    results.stretch = {core::FROM_NONE, "angle", std::nan(""), std::nan("")};
    // The rows are wider than the room right of column 19: the box moves left.
    results.column = kResultBoxFitted;
    // The columns: the edge, its angle, wavelength and energy with their
    // sigmas, the tables' energy and sigma_K.
    constexpr std::size_t kAngle = 10, kLambda = 27, kEnergy = 43, kTable = 60, kSigmaK = 68;
    results.row(" Elem. Z  borde (°)        lambda (pm)     E (keV)          tablas  σK");
    for (const MoseleyRow& row : r.rows) {
        const std::string sym = science::elementSymbol(row.Z);
        // row.scan is an index into in.scans, so `in` must be the very input from which `r` was
        // computed.
        const std::string file = in.scans[row.scan].name;
        // A scan without an edge gets a row in the box but no journal record, as there is no value
        // to record.
        if (!row.ok()) {
            results.row(" " + sym + "  " + file + " (sin borde)");
            continue;
        }
        for (const MoseleyEdge& e : row.edges) {
            const bool k = e.shell == "K";
            std::string text = " " + sym + " " + e.shell;
            // The atomic number stands four columns before the angle: two digits and a gap.
            padTo(text, kAngle - 4);
            text += formatted("%2.0f", row.Z);
            padTo(text, kAngle);
            text += valueWithSigma(e.step.angle, e.step.sigma);
            padTo(text, kLambda);
            text += valueWithSigma(e.measured.lambda, e.measured.sigmaLambda);
            padTo(text, kEnergy);
            text += valueWithSigma(e.measured.energy, e.measured.sigmaEnergy);
            padTo(text, kTable);
            text += formatted("%.3f", e.tabulatedKeV);
            if (k) {
                padTo(text, kSigmaK);
                text += formatted("%.2f", e.screening);
            }
            results.row(text);
            std::string note = sym + " " + e.shell + " edge, file " + file;
            if (e.step.leftOut > 0)
                note += "; " + std::to_string(e.step.leftOut) + " points of rate 0 left out";
            // The keys are the same for each shell; the shell named in the note is what tells an
            // L3 record from a K one.
            results.record({"edge_angle", e.step.angle, e.step.sigma, "°", note});
            results.record({"lambda_K", e.measured.lambda, e.measured.sigmaLambda, "pm", note});
            results.record({"E_K", e.measured.energy, e.measured.sigmaEnergy, "keV", note});
            if (k) results.record({"sigma_K", e.screening, std::nan(""), "", note});
        }
        // Finite when moseley() found both the L2 and the L3 edge in the same scan, which is what
        // the separation needs.
        if (std::isfinite(row.lDoubletScreening)) {
            results.row(" " + sym +
                        " L2-L3: " + valueWithSigma(row.lSeparation, row.sigmaLSeparation) +
                        " keV (" + toolkit::translate(texts, "tablas") + " " +
                        formatted("%.3f", row.tabulatedLSeparation) +
                        "), σL = " + formatted("%.2f", row.lDoubletScreening));
            const std::string note = sym + " L2-L3 doublet, file " + file;
            results.record(
                {"L2_L3_separation", row.lSeparation, row.sigmaLSeparation, "keV", note});
            results.record({"sigma_L", row.lDoubletScreening, std::nan(""), "", note});
        }
    }
    const science::MoseleyFit& m = r.measured;
    // A straight line needs two points, so with fewer than two K edges the row says that two
    // elements are needed.
    if (m.ok && r.Z.size() >= 2) {
        results.row(" Moseley: R = " + valueWithSigma(m.rydberg, m.sigmaRydberg) +
                    " eV, s = " + valueWithSigma(m.screening, m.sigmaScreening));
        // Two elements leave no degree of freedom: no chi2/ndf.
        if (std::isfinite(m.chi2PerNdf)) results.row(formatted(" chi2/ndf = %.2f", m.chi2PerNdf));
        if (const std::string sc = scatterRow(texts, m.errorScale); !sc.empty()) results.row(sc);
        const std::string note = std::to_string(r.Z.size()) + " K edges, sqrt(E) = sqrt(R)(Z - s)" +
                                 (m.errorScale > 1 ? ", " + scatterNote(m.errorScale) : "");
        results.record({"R_inf", m.rydberg, m.sigmaRydberg, "eV", note});
        results.record({"screening", m.screening, m.sigmaScreening, "", note});
    } else {
        results.row(" Moseley: hacen falta dos elementos con su borde K");
    }
    // The same law fitted to the tabulated energies of the same elements. Whatever the law itself
    // fails to describe affects both fits alike, so comparing the two R values shows the effect of
    // the measurement better than comparing with 13.606 eV directly.
    if (r.tabulated.ok) {
        results.row(" Tablas: R = " + formatted("%.3f", r.tabulated.rydberg) +
                    " eV, s = " + formatted("%.3f", r.tabulated.screening) + " (13.606 eV)");
        results.record({"R_inf_table", r.tabulated.rydberg, std::nan(""), "eV",
                        "the same fit on the tabulated K edges"});
    }
    results.row(" Desplazamiento " + formatted("%.3f", r.offset) + "°" +
                (r.offsetFromEmission ? " (líneas del espectro no atenuado)" : ""));
    addMoseleyReport(in, r, results);
    return results;
}

// Picks the files, reads them, settles their elements, runs moseley() and then draws the graph and
// shows the box. Cancelling, an unreadable file or Esc at the element question all return before
// any curve is changed, so an earlier graph's data survives them.
toolkit::MenuOutcome runMoseley(core::ProgramState& st, toolkit::Ui& ui) {
    std::vector<std::string> paths;
    if (!files::pickFiles(st, ui, paths)) return toolkit::MenuOutcome::KeepOpen;
    MoseleyInput in;
    in.reference = st.reference;
    // The same fallback to Cu as in moseley(), so both places agree on which element of a name is
    // the anode's and has to be passed over.
    const int anodeZ = science::elementNumber(st.reference.anodeSet ? st.reference.anode : "Cu");
    for (const std::string& p : paths) {
        MoseleyScan scan;
        // One file that is not a spectrum ends the command; the scans read before it are dropped.
        if (!readScan(st, p, scan)) {
            toolkit::showMessage(ui, vga::cp("  " + vga::toUtf8(p) + ": no es un espectro. "));
            return toolkit::MenuOutcome::KeepOpen;
        }
        // Z is stored only when it was typed. For the other scans it stays unset and moseley()
        // derives it again from the same name and heading.
        if (elementOfScan(scan.name, scan.heading, anodeZ) == 0) {
            scan.Z = askElement(st, ui, p);
            if (scan.Z == 0) return toolkit::MenuOutcome::KeepOpen;
        }
        in.scans.push_back(std::move(scan));
    }
    // in.emission will point to this object, so it is declared at function level to outlive each
    // use of `in`.
    MoseleyScan emission;
    const core::Spectrum& u = st.unattenuated;
    if (u.count > 1) {
        for (int i = 1; i <= u.count; ++i) {
            const auto k = static_cast<std::size_t>(i);
            emission.angle.push_back(u.angle[k]);
            emission.rate.push_back(u.rate[k]);
            emission.lambda.push_back(u.lambda[k]);
        }
        // Its counting time as the spectrum or Parámetros give it, else as
        // its file's heading does: the lines are then weighted as on the
        // command line.
        emission.countingTime = core::countingTimeOf(st, u);
        emission.heading = headingOf(st, u.fileName);
        in.emission = &emission;
    } else {
        // Set only when there is no emission spectrum, so that the correction in wavelength is not
        // added to an offset in angle obtained from the lines.
        in.zeroErrorPm = st.params.zeroError;
    }
    const MoseleyResult r = moseley(in);

    // The graph: sqrt(E) against Z, measured and tabulated, the fitted line.
    core::Curve &c = st.curves.moseley, &tab = st.curves.moseleyTable,
                &line = st.curves.moseleyLine;
    // All three curves are emptied first; a run whose fit fails then shows no line left over from
    // an earlier one.
    c = tab = line = core::Curve{};
    c.from = tab.from = line.from = core::FROM_NONE;
    // The results follow the order of the files. Sorting by Z puts the lightest element at point 1
    // and the heaviest at point `count`, which the ends of the fitted line below rely on.
    std::vector<std::size_t> order(r.Z.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return r.Z[a] < r.Z[b]; });
    for (std::size_t i = 0;
         i < order.size() && i < static_cast<std::size_t>(core::maxSpectrumPoints); ++i) {
        const std::size_t k = order[i], p = i + 1;
        // Energies are in keV, and the factor 1000 turns them into eV, the unit of R. The error
        // follows from d√E = dE / (2√E): for 9 keV ± 0.01 keV, y is 94.87 and dy is 10 / 189.7,
        // about 0.053.
        const double y = std::sqrt(r.energy[k] * 1000);
        c.x[p] = tab.x[p] = static_cast<float>(r.Z[k]);
        c.y[p] = static_cast<float>(y);
        c.dy[p] = static_cast<float>(r.sigmaEnergy[k] * 1000 / (2 * y));
        tab.y[p] = static_cast<float>(std::sqrt(r.tabulatedEnergy[k] * 1000));
        c.count = tab.count = static_cast<std::int16_t>(p);
    }
    if (r.measured.ok && c.count >= 2) {
        // A straight line needs its two ends: √R (Z - s) at the lowest and at the highest Z
        // measured.
        for (std::size_t e = 1; e <= 2; ++e) {
            const float z = c.x[e == 1 ? 1 : static_cast<std::size_t>(c.count)];
            line.x[e] = z;
            line.y[e] =
                static_cast<float>(std::sqrt(r.measured.rydberg) * (z - r.measured.screening));
        }
        line.count = 2;
    }
    // The graph is drawn before the box; with no K edge at all there are no points, and the last
    // argument is false.
    showExperimentGraph(st, ui, core::GRAPH_MOSELEY, c.count > 0);
    const Results results = moseleyResults(in, r, ui.texts);
    showResults(st, ui, results);
    if (st.moseleyDone == 1) {
        ui.screen.fillRect(1, 51, 638, 463, 0);
        graphs::showGraphWindow(st, ui);
    }
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
