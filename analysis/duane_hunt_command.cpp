// Calcular, Duane-Hunt: the rows of analysis/duane_hunt_pipeline.h for the
// file read in the Leer name box, or the files marked in its file list, as
// a graph, a box and journal lines.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/duane_hunt_pipeline.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "files/xry_dialog.h"
#include "files/xry_reader.h"
#include "graphs/graph_window.h"
#include "science/duane_hunt.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

// A value for the graph's singles; noValue beyond their range.
float single(double v) {
    // NaN and the infinities fail this comparison too, so they become noValue along with the
    // finite values that are too large.
    return std::fabs(v) < 3e38 ? static_cast<float>(v) : core::noValue;
}

// The onset model's rows below the flank rule's, and its journal lines.
void onsetRows(const toolkit::Texts* texts, const DuaneHuntResult& dh,
               std::span<const DuaneHuntFile> inputs, const std::string& name, Results& results) {
    const auto tr = [&](const char* s) { return toolkit::translate(texts, s); };
    const science::PlanckFit& o = dh.onsetFit;
    // Without an onset line nothing else is written here: the method's spread, the zeros and the
    // three journal records are skipped as well.
    if (o.line.status != science::FitStatus::Ok) {
        results.row(tr(" Modelo del inicio: hacen falta dos series"));
        return;
    }
    // h and its sigma are scaled by the same 1e34, so the row shows both as the figures in front
    // of E-34.
    results.row(tr(" Modelo del inicio: h = (") + valueWithSigma(o.h * 1e34, o.sigmaH * 1e34) +
                ") E-34 J s");
    // methodSigma stays NaN until at least two variants have given an h, and then neither this row
    // nor its journal record is made.
    if (std::isfinite(dh.methodSigma))
        results.row(tr(" σ del método = ") + formatted("%.3f", dh.methodSigma * 1e34) +
                    " E-34 J s");
    // The tabulated h in J s. The deviations are signed percentages of it: an h of 6.70e-34 gives
    // 100 * 0.0739 / 6.626, shown as +1.1 %.
    constexpr double tabulated = 6.62607015e-34;
    results.row(tr(" Desviación de las tablas: inicio ") +
                formatted("%+.1f %%", 100 * (o.h - tabulated) / tabulated) + tr(", flanco ") +
                formatted("%+.1f %%", 100 * (dh.fit.h - tabulated) / tabulated));
    if (dh.inconsistent) results.row(tr(" Inconsistente: las series no concuerdan (chi2/ndf > 2)"));
    const science::PlanckFit& c = dh.correctedFit;
    if (!dh.anyZero) {
        results.row(tr(" Ningún fichero da su cero: sin Kα y Kβ"));
    } else {
        // Having a zero does not ensure a corrected line, so the fit's own status is tested before
        // its h is shown.
        if (c.line.status == science::FitStatus::Ok)
            results.row(tr(" Con el cero de cada fichero: h = (") +
                        valueWithSigma(c.h * 1e34, c.sigmaH * 1e34) + ") E-34 J s");
        // duaneHunt adds one FileZero for each file, fitted or not, so the same i picks the zero
        // and the file it belongs to.
        for (std::size_t i = 0; i < dh.zeros.size(); ++i) {
            const FileZero& z = dh.zeros[i];
            if (z.fitted)
                results.row(tr(" Cero por las líneas: ") + valueWithSigma(z.offset, z.sigma) + "°" +
                            (inputs.size() > 1 ? "  " + inputs[i].name : std::string()));
        }
    }
    // The note shared by the journal records below. It is English and bypasses tr, unlike the rows
    // for the screen.
    const std::string on = std::to_string(o.used) + " series of " + name +
                           ", onset model (Kramers shape, window to 60 %, free blur)";
    results.record({"h_onset", o.h, o.sigmaH, "J s", on});
    if (std::isfinite(dh.methodSigma))
        results.record({"h_method_sigma", dh.methodSigma, science::kNoFitValue, "J s",
                        "spread of h over " + std::to_string(dh.variants.size()) +
                            " flank bands, windows and shapes"});
    // The same condition as the screen row for the corrected h, so the box and the journal agree
    // on whether it exists.
    if (dh.anyZero && c.line.status == science::FitStatus::Ok)
        results.record({"h_onset_line_corrected", c.h, c.sigmaH, "J s",
                        on + ", each file's zero from its lines"});
}

// The files' names (CP437) as the first column of the box shows them: the
// start they all share dropped up to its last '-', '_' or '.' (the lab's
// "mo-nacl-27kv-...", "mo-nacl-28kv-..." tell apart by what follows), then
// cut to `width` (toolkit::cutName).
std::vector<std::string> shownNames(const std::vector<std::string>& names, std::size_t width) {
    // Starts as the whole first name and can only shrink, so it never exceeds the length of a name
    // already compared.
    std::size_t common = names.empty() ? 0 : names.front().size();
    for (const std::string& n : names) {
        std::size_t k = 0;
        while (k < common && k < n.size() && n[k] == names.front()[k]) ++k;
        common = k;
    }
    // The search runs backwards from the last shared character. For "mo-nacl-27kv-a" and
    // "mo-nacl-28kv-a" the shared start is "mo-nacl-2", 9 characters; the last separator in it is
    // at index 7, so 8 characters go and "27kv-a" and "28kv-a" remain.
    const std::size_t cut = names.empty()
                                ? std::string::npos
                                : names.front().find_last_of("-_.", common == 0 ? 0 : common - 1);
    // Names with no shared start, or with no separator in it, are kept from their first character.
    // Otherwise drop is at most common, so the substr below stays within every name.
    const std::size_t drop = common == 0 || cut == std::string::npos ? 0 : cut + 1;
    std::vector<std::string> out;
    for (const std::string& n : names) out.push_back(toolkit::cutName(n.substr(drop), width));
    return out;
}

}  // namespace

// Turns a finished calculation into screen rows and journal records without recalculating the
// limits. `inputs` must not be empty and must be the files `dh` was made from, in the same order,
// because the rows and zeros refer to them by index. The flank rule's h comes first, then the
// series, then the onset model's rows and the report.
Results duaneHuntResults(std::span<const DuaneHuntFile> inputs, const DuaneHuntResult& dh,
                         const core::ReferenceParams& reference, const toolkit::Texts* texts) {
    const science::PlanckFit& fit = dh.fit;
    const std::vector<DuaneHuntRow>& rows = dh.rows;
    const bool several = inputs.size() > 1;
    std::vector<std::string> typed;  // the names as typed (CP437)
    // In CP437 a character is one byte, so sizes counted on these names are screen columns.
    for (const DuaneHuntFile& f : inputs) typed.push_back(vga::cp(f.name));
    // What the journal names the limits' source by: the file, or the files.
    std::string source = inputs.front().name;
    if (several) {
        source = std::to_string(inputs.size()) + " files (";
        for (std::size_t i = 0; i < inputs.size(); ++i)
            source += (i > 0 ? " " : "") + inputs[i].name;
        source += ")";
    }
    Results results;
    results.stretch = {core::FROM_NONE, "lambda", std::nan(""), std::nan("")};
    if (fit.line.status == science::FitStatus::Ok) {
        results.row(" h = (" + valueWithSigma(fit.h * 1e34, fit.sigmaH * 1e34) +
                    ") E-34 J s  (tablas 6.626)");
        results.row(" l0 = " + valueWithSigma(fit.l0, fit.sigmaL0) + " pm");
        if (const std::string s = scatterRow(texts, fit.errorScale); !s.empty()) results.row(s);
    } else {
        results.row(" h: hacen falta dos series con su límite");
    }
    // With several files each row starts with its file and series, NAME:N.
    constexpr std::size_t kFileColumn = 13;
    // Room for the colon and the longest series number. With a twelfth series it becomes 3, which
    // leaves 13 - 3 = 10 columns for the file name.
    std::size_t suffix = 2;  // ":N"
    for (const DuaneHuntRow& r : rows)
        suffix = std::max(suffix, 1 + std::to_string(r.series + 1).size());
    // Empty for a single file; the loop below indexes it only when there are several.
    const std::vector<std::string> shown =
        several ? shownNames(typed, kFileColumn - suffix) : std::vector<std::string>{};
    results.row(several ? " fichero:serie  U(kV)  lambda min(pm)   e U lambda min / c"
                        : " serie  U(kV)  lambda min(pm)   e U lambda min / c");
    for (const DuaneHuntRow& r : rows) {
        const std::string& name = inputs[r.file].name;
        std::string head;
        if (several) {
            std::string cell = shown[r.file] + ":" + std::to_string(r.series + 1);
            // Pads short cells and never cuts a long one. The padding comes before the conversion
            // to UTF-8, where a character may take several bytes and size() would no longer count
            // columns.
            cell.resize(std::max(cell.size(), kFileColumn), ' ');
            head = " " + vga::toUtf8(cell) + formatted("  %5.1f  ", r.kV);
        } else {
            head = formatted(" %4.0f", static_cast<double>(r.series + 1)) +
                   formatted("  %5.1f  ", r.kV);
        }
        // A series without a limit still shows its voltage and the reason, but leaves no
        // lambda_min record in the journal.
        if (r.reason != DuaneHuntReason::None) {
            results.row(head + "(" + toolkit::translate(texts, reasonScreenText(r.reason)) + ")");
            continue;
        }
        // The last column is h from this one limit, without the intercept l0 that the fitted line
        // allows for: 30 kV and 41.3 pm give about 6.622 E-34.
        results.row(
            head + valueWithSigma(r.limit.lambdaMin, r.limit.sigma) + "   " +
            formatted("%.3f E-34", science::planckFromLimit(r.kV, r.limit.lambdaMin) * 1e34));
        // The journal keeps the voltage as round-trip text, where the screen row rounds it to one
        // decimal.
        results.record({"lambda_min", r.limit.lambdaMin, r.limit.sigma, "pm",
                        "series " + std::to_string(r.series + 1) + " of " +
                            std::to_string(inputs[r.file].file->series.size()) + ", " +
                            core::roundTripText(r.kV) + " kV, " +
                            std::to_string(r.limit.flankPoints) + " flank points; file " + name});
    }
    if (fit.line.status == science::FitStatus::Ok) {
        const std::string on = std::to_string(fit.used) + " series of " + source +
                               ", lambda_min = k / U + l0" +
                               (fit.errorScale > 1 ? ", " + scatterNote(fit.errorScale) : "");
        // h and the intercept come from one fit, so both records carry the same note.
        results.record({"h", fit.h, fit.sigmaH, "J s", on});
        results.record({"lambda_min_intercept", fit.l0, fit.sigmaL0, "pm", on});
    }
    onsetRows(texts, dh, inputs, source, results);
    addDuaneHuntReport(inputs, dh, reference, results);
    return results;
}

// Reads the files, calculates, and only then replaces the curves and the remembered names. The
// early returns come before those changes, so a cancelled reading or a file without usable series
// leaves the previous graph data in place.
toolkit::MenuOutcome runDuaneHunt(core::ProgramState& st, toolkit::Ui& ui) {
    std::vector<files::XryFile> parsed;
    std::vector<std::string> typed;
    const std::vector<std::string>& last = st.curves.duaneHuntFiles;
    if (!files::readWholeMeasurements(st, ui, last.empty() ? std::string() : last.front(), parsed,
                                      typed))
        return toolkit::MenuOutcome::KeepOpen;
    std::vector<DuaneHuntFile> inputs;
    // Each input points into `parsed`, which must therefore not be resized or destroyed while
    // `inputs` is in use.
    for (std::size_t i = 0; i < parsed.size(); ++i)
        inputs.push_back({&parsed[i], vga::toUtf8(typed[i])});
    const bool several = inputs.size() > 1;
    const DuaneHuntResult dh = duaneHunt(inputs, st.reference);
    const std::vector<DuaneHuntRow>& rows = dh.rows;
    const std::vector<double>&kV = dh.kV, &lambda = dh.lambdaMin, &sigma = dh.sigma;
    if (!several && rows.empty()) {
        toolkit::showMessage(ui, vga::cp("  El fichero no tiene series con puntos y tensión. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    // One file without rows stops the whole command. A row with a rejection reason still counts,
    // so a file whose series all fail to give a limit passes this test.
    for (std::size_t i = 0; several && i < inputs.size(); ++i)
        if (dh.rowsOf(i) == 0) {
            toolkit::showMessage(
                ui,
                "  " + typed[i] + toolkit::say(ui.texts, ": sin series con puntos y tensión. "));
            return toolkit::MenuOutcome::KeepOpen;
        }
    const science::PlanckFit& fit = dh.fit;

    // The graph: lambda_min against 1/U, the fitted line under it.
    core::Curve& c = st.curves.duaneHunt;
    c = core::Curve{};
    c.from = core::FROM_NONE;
    // In order of 1/U, so that the abscissae rise with the point number.
    std::vector<std::size_t> order(kV.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // 1/U rises as U falls, hence the descending voltages: 25, 35 and 30 kV are taken as 35, 30,
    // 25, with abscissae 0.0286, 0.0333 and 0.04. Sorting indices keeps each voltage with its own
    // limit and sigma.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return kV[a] > kV[b]; });
    for (std::size_t i = 0;
         i < order.size() && i < static_cast<std::size_t>(core::maxSpectrumPoints); ++i) {
        // Curve points are numbered from 1. The count follows each stored point, so it is 0
        // without limits and stops at maxSpectrumPoints with too many.
        const auto p = i + 1;
        c.x[p] = single(1 / kV[order[i]]);
        c.y[p] = single(lambda[order[i]]);
        c.dy[p] = single(sigma[order[i]]);
        c.count = static_cast<std::int16_t>(p);
    }
    core::Curve& line = st.curves.duaneHuntLine;
    line = core::Curve{};
    // A straight line needs only its ends. The points are sorted, so the first and the last
    // abscissa are the extremes of the graph.
    if (fit.line.status == science::FitStatus::Ok && c.count >= 2) {
        for (int e = 1; e <= 2; ++e) {
            const float xe = c.x[e == 1 ? 1 : static_cast<std::size_t>(c.count)];
            line.x[static_cast<std::size_t>(e)] = xe;
            line.y[static_cast<std::size_t>(e)] = single(fit.k * xe + fit.l0);
        }
        line.count = 2;
    }
    // These names are kept as typed, in CP437; the first is offered when the command next asks for
    // a file.
    st.curves.duaneHuntFiles = typed;
    showExperimentGraph(st, ui, core::GRAPH_DUANE_HUNT, c.count > 0);

    const Results results = duaneHuntResults(inputs, dh, st.reference, ui.texts);
    showResults(st, ui, results);
    if (st.duaneHuntDone == 1) {
        ui.screen.fillRect(1, 51, 638, 463, 0);
        graphs::showGraphWindow(st, ui);
    }
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
