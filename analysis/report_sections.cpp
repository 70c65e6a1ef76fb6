/*
 * Turns the program state and a command's Results into the sections of the lab report: figures,
 * fits, comparisons, settings and the files read. addDuaneHuntReport, addMoseleyReport and
 * compareWithTable fill Results first; sectionOf then copies that part and adds what the state
 * holds, such as the graph shown, the parameters and the loaded spectra. recordSection and
 * recordGraphSection append the outcome to st.report, so Results must be complete before they run.
 * Where a figure has a fit, its residuals are computed while both point lists can still be read,
 * because moving a series into the figure empties the local one.
 */
#include "analysis/report_sections.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "core/graph_kinds.h"
#include "core/journal.h"
#include "files/graph_figure.h"
#include "files/xry_reader.h"
#include "science/duane_hunt.h"
#include "science/reference_data.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

// Null stands for a run without loaded texts. Otherwise the pointer refers into st, so it must not
// outlive it.
const toolkit::Texts* textsOf(const core::ProgramState& st) {
    return st.texts.empty() ? nullptr : &st.texts;
}

// Strips spaces only, at both ends; a string of nothing but spaces gives "". Needed because rows
// written for the box start with a space that the report does not want.
std::string trimmed(std::string s) {
    const auto start = s.find_first_not_of(' ');
    if (start == std::string::npos) return "";
    s.erase(0, start);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The title of a result without an experiment's name: its graph's.
std::string experimentOf(const core::ProgramState& st, const Results& results) {
    // A name set by the command wins. Only without one is the graph's figure built, just to take
    // its title, with "Resultado" when that is empty too.
    if (!results.experiment.empty()) return results.experiment;
    const core::ReportFigure f = files::graphFigure(st);
    return f.title.empty() ? "Resultado" : f.title;
}

std::string number(float v) {
    return core::roundTripText(v);
}

}  // namespace

// The order of the push_back calls is the order of the settings in the section. Labels are stored
// in Spanish as they stand; only words inside the values go through translate.
std::vector<core::ReportSetting> settingsInForce(const core::ProgramState& st) {
    const toolkit::Texts* texts = textsOf(st);
    const core::AnalysisParams& p = st.params;
    const core::ReferenceParams& r = st.reference;
    std::vector<core::ReportSetting> out;
    out.push_back({"E, error de cero", number(p.zeroError) + " pm"});
    out.push_back({"F, constante", number(p.constantF)});
    // A thickness that was never entered is still in force, so its value is shown with a suffix
    // that tells it from one the user gave.
    out.push_back(
        {"G, grosor del absorbente",
         number(p.absorberThickness) + " cm" +
             (p.thicknessEntered ? "" : toolkit::translate(texts, " (por defecto, sin entrar)"))});
    out.push_back({"f1, fondo sin atenuar", number(p.backgroundUnatt) + " 1/s"});
    out.push_back({"f2, fondo atenuado", number(p.backgroundAtt) + " 1/s"});
    out.push_back({"D, desplazamiento relativo", number(p.relativeShift) + " pm"});
    std::string times;
    // Each loaded spectrum adds "name: time", joined with "; ", for instance "a: 10 s; b:
    // desconocido". A time that is not finite is written as unknown rather than as a number.
    for (const core::Spectrum* s : {&st.unattenuated, &st.attenuated}) {
        if (s->loaded != 1) continue;
        const double t = core::countingTimeOf(st, *s);
        times += (times.empty() ? "" : "; ") + vga::toUtf8(s->fileName) + ": " +
                 (std::isfinite(t) ? core::roundTripText(t) + " s"
                                   : toolkit::translate(texts, "desconocido"));
    }
    // Empty here means that neither spectrum is loaded. The time in the parameters then stands in,
    // if positive; zero counts as unknown.
    if (times.empty())
        times = p.countingTime > 0 ? number(p.countingTime) + " s"
                                   : toolkit::translate(texts, "desconocido");
    out.push_back({"Tiempo de medida", times});
    out.push_back({"Cristal", r.crystal + ", 2d = " + core::roundTripText(r.crystalTwoD) + " pm"});
    out.push_back({"Ánodo", r.anode});
    // The density is appended only when the reference has a value for it, so an absorber without
    // one shows its bare name.
    out.push_back({"Absorbente", r.absorber.empty()
                                     ? toolkit::translate(texts, "ninguno")
                                     : r.absorber + (core::hasValue(r.density)
                                                         ? ", " + number(r.density) + " g/cm³"
                                                         : "")});
    out.push_back({"Tablas", toolkit::translate(texts, tableSource())});
    return out;
}

// Lists the unattenuated spectrum before the attenuated one. A spectrum needs both its bit in the
// mask and loaded equal to 1, so a mask naming both still gives an empty list when nothing is
// loaded.
std::vector<core::ReportFile> spectraRead(const core::ProgramState& st, std::int16_t spectra) {
    std::vector<core::ReportFile> out;
    for (const auto& [bit, s] : {std::pair{core::FROM_UNATTENUATED, &st.unattenuated},
                                 std::pair{core::FROM_ATTENUATED, &st.attenuated}}) {
        if ((spectra & bit) == 0 || s->loaded != 1) continue;
        const std::string name = vga::toUtf8(s->fileName);
        // The name is split at its first colon: "run.xry:2" gives the file "run.xry" and the
        // series "2". Without a colon find returns npos, substr(0, npos) keeps the whole name, and
        // the series stays empty.
        const auto colon = name.find(':');
        core::ReportFile f;
        f.name = name.substr(0, colon);
        f.series = colon == std::string::npos ? "" : name.substr(colon + 1);
        f.crc32 = s->checksum;
        f.crcKnown = s->checksumKnown;
        out.push_back(f);
    }
    return out;
}

// Copies the summary numbers before looking at the fit's status, so a failed fit still appears
// with its title, model and point count but without parameters or correlations.
core::ReportFit reportFit(const science::FitReport& report, const char* title, std::string model,
                          const std::vector<std::pair<std::string, std::string>>& parameters,
                          double scale) {
    core::ReportFit f;
    f.title = title;
    f.model = std::move(model);
    f.weighted = report.weighted;
    f.points = report.points;
    f.ndf = report.ndf;
    f.chi2 = report.chi2;
    f.scale = scale;
    // A p-value needs residuals measured in known sigmas. For an unweighted fit chi2 has no such
    // scale, and the field keeps its default.
    if (report.weighted) f.pValue = science::chiSquarePValue(report.chi2, report.ndf);
    if (!report.ok()) return f;
    const int n = static_cast<int>(report.values.size());
    for (int i = 0; i < n; ++i) {
        core::ReportParameter p;
        // Names are matched to values by position, so the caller must list them in the fit's own
        // order. A value beyond the end of the list is kept, with an empty name and unit.
        if (static_cast<std::size_t>(i) < parameters.size()) {
            p.name = parameters[static_cast<std::size_t>(i)].first;
            p.unit = parameters[static_cast<std::size_t>(i)].second;
        }
        p.value = report.value(i);
        // Only the sigmas take the scale. A common factor cancels out of the correlations, which
        // are therefore copied below as they are.
        p.sigma = report.sigma(i) * scale;
        f.parameters.push_back(p);
    }
    // The n by n matrix is stored flat, row after row: element (i, j) lands at i * n + j. Two
    // parameters give the order (0,0), (0,1), (1,0), (1,1).
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) f.correlation.push_back(report.correlation(i, j));
    return f;
}

// Starts from the plain graph and appends the overlay after the graph's own series. The marks and
// the stretch replace those of the graph figure, even when Results left them empty or NaN.
core::ReportFigure figureWithFit(const core::ProgramState& st, const Results& results) {
    core::ReportFigure f = files::graphFigure(st);
    for (const core::ReportSeries& s : results.overlay) f.series.push_back(s);
    f.marks = results.marks;
    f.stretchFrom = results.overlayFrom;
    f.stretchTo = results.overlayTo;
    if (results.residuals) {
        // The first Data series is set against the first Fit series. The search comes after the
        // overlay is appended, both because the fit is usually in it and because push_back could
        // invalidate the iterators.
        const auto data = std::find_if(
            f.series.begin(), f.series.end(),
            [](const core::ReportSeries& s) { return s.style == core::SeriesStyle::Data; });
        const auto fit = std::find_if(
            f.series.begin(), f.series.end(),
            [](const core::ReportSeries& s) { return s.style == core::SeriesStyle::Fit; });
        if (data != f.series.end() && fit != f.series.end())
            f.residuals =
                core::residualsAgainst(data->points, fit->points, f.stretchFrom, f.stretchTo);
    }
    return f;
}

// Reads the state as it is at the moment of the call, so it has to run while the graph, spectra
// and parameters behind the result are still in force. The time stamp is taken here too.
core::ReportSection sectionOf(const core::ProgramState& st, const Results& results) {
    core::ReportSection s;
    s.title = experimentOf(st, results);
    s.time = core::isoLocalTime(std::time(nullptr));
    // The graph comes before the command's own figures. It is left out when the command opted out
    // or when graphState matches no known kind of graph.
    if (results.graphFigure && core::findKind(st, st.graphState) != nullptr)
        s.figures.push_back(figureWithFit(st, results));
    s.figures.insert(s.figures.end(), results.figures.begin(), results.figures.end());
    s.fits = results.fits;
    s.comparisons = results.comparisons;
    s.settings = settingsInForce(st);
    // warningRows holds the box's CP437 rows, so they are converted to UTF-8 first and then
    // stripped of their padding.
    for (const std::string& w : results.warningRows) s.warnings.push_back(trimmed(vga::toUtf8(w)));
    // A file list filled by the command takes precedence. An empty one means that the result came
    // from the spectra in memory, which are then chosen by the stretch's bits.
    s.files = results.files.empty() ? spectraRead(st, results.stretch.spectra) : results.files;
    s.stretch = results.stretch;
    s.entries = results.journalEntries();
    return s;
}

void recordSection(core::ProgramState& st, const Results& results) {
    st.report.push_back(sectionOf(st, results));
}

// Runs sectionOf on a Results that holds nothing but a name and a spectra mask. graphFigure keeps
// its default of true, which is what puts the graph in the section.
void recordGraphSection(core::ProgramState& st, const char* experiment) {
    Results r;
    r.experiment = experiment;
    // Without these bits spectraRead would select nothing and the section would name no files.
    r.stretch.spectra = core::FROM_BOTH;
    core::ReportSection s = sectionOf(st, r);
    // The spectra it came from, before the curve.
    if (st.graphState != core::GRAPH_SPECTRA)
        s.figures.insert(s.figures.begin(), files::graphFigure(st, core::GRAPH_SPECTRA));
    st.report.push_back(std::move(s));
}

// Looks both quantities up among the recorded entries, so the command must have recorded them
// before this call. If either is missing no comparison is added.
void compareWithTable(Results& results, const char* measured, const char* table,
                      std::string shownName, std::string unit) {
    const core::JournalEntry *m = nullptr, *t = nullptr;
    for (const core::JournalEntry& e : results.entries) {
        // The null test keeps the first entry of a quantity when it occurs more than once. The
        // pointers stay valid below because only comparisons grows, not entries.
        if (e.quantity == measured && m == nullptr) m = &e;
        if (e.quantity == table && t == nullptr) t = &e;
    }
    if (m == nullptr || t == nullptr) return;
    results.comparisons.push_back(
        {std::move(shownName), std::move(unit), m->value, m->sigma, t->value, tableSource()});
}

// The name depends on the target the program is built for: under Emscripten the text says that the
// tables come with the program.
std::string tableSource() {
#ifdef __EMSCRIPTEN__
    return "xraylib (tablas del programa)";
#else
    return "xraylib";
#endif
}

// Fills everything but the rows and journal lines of a Duane-Hunt result. Figures and files are
// replaced, while fits and comparisons are appended, so a second call on the same Results would
// repeat the latter.
void addDuaneHuntReport(std::span<const DuaneHuntFile> files, const DuaneHuntResult& dh,
                        const core::ReferenceParams& reference, Results& results) {
    results.experiment = "Duane-Hunt";
    // The graph on screen is not what these files show, so sectionOf must not add it.
    results.graphFigure = false;
    results.figures = duaneHuntFigures(files, dh, reference);
    const std::vector<std::pair<std::string, std::string>> names{{"k", "pm kV"}, {"λ0", "pm"}};
    // The flank's line and the onset model's line are judged separately; either may fail and the
    // other is still reported. Both use the same parameter names and the same tabulated h.
    if (dh.fit.line.status == science::FitStatus::Ok) {
        results.fits.push_back(reportFit(dh.fit.line.report, "Recta de los límites (flanco)",
                                         "λmin = k / U + λ0, h = e k / c", names,
                                         dh.fit.errorScale));
        results.comparisons.push_back(
            {"h (flanco)", "J s", dh.fit.h, dh.fit.sigmaH, kPlanckTable, "CODATA 2018"});
    }
    if (dh.onsetFit.line.status == science::FitStatus::Ok) {
        results.fits.push_back(
            reportFit(dh.onsetFit.line.report, "Recta de los límites (modelo del inicio)",
                      "λmin = k / U + λ0, h = e k / c", names, dh.onsetFit.errorScale));
        results.comparisons.push_back(
            {"h (inicio)", "J s", dh.onsetFit.h, dh.onsetFit.sigmaH, kPlanckTable, "CODATA 2018"});
    }
    results.files.clear();
    for (std::size_t f = 0; f < files.size(); ++f) {
        core::ReportFile r;
        r.name = files[f].name;
        std::string series;
        // Series are numbered from 0 in the rows and from 1 in the report: rows with series 0 and
        // 2 of this file give "1, 3". Rows are listed whether or not their limit was found.
        for (const DuaneHuntRow& row : dh.rows)
            if (row.file == f)
                series += (series.empty() ? "" : ", ") + std::to_string(row.series + 1);
        r.series = series;
        r.crc32 = files[f].file->checksum;
        r.crcKnown = files[f].file->checksumKnown;
        results.files.push_back(r);
    }
}

// Builds the line figure first, then one figure and one fit for each edge, and last the list of
// scans. Figures are appended here, after any already in Results.
void addMoseleyReport(const MoseleyInput& in, const MoseleyResult& r, Results& results) {
    results.experiment = "Moseley";
    results.graphFigure = false;
    core::ReportFigure f;
    f.title = "Moseley";
    f.xLabel = "Z";
    f.yLabel = "√E (√eV)";
    core::ReportSeries measured{"", core::SeriesStyle::Data, {}};
    core::ReportSeries tables{"tablas", core::SeriesStyle::Tabulated, {}};
    for (std::size_t k = 0; k < r.Z.size(); ++k) {
        // The factor 1000 takes the energies to the eV of the axis label. The sigma follows from
        // the derivative of the root: 9 ± 0.03 becomes y = 94.87 with 30 / (2 * 94.87) = 0.16.
        const double y = std::sqrt(r.energy[k] * 1000);
        measured.points.push_back(
            {static_cast<double>(r.Z[k]), y, r.sigmaEnergy[k] * 1000 / (2 * y)});
        tables.points.push_back(
            {static_cast<double>(r.Z[k]), std::sqrt(r.tabulatedEnergy[k] * 1000)});
    }
    const auto byZ = [](const core::ReportPoint& a, const core::ReportPoint& b) {
        return a.x < b.x;
    };
    // The line below takes its ends from the first and last point, so the points must be in order
    // of Z. Both lists are sorted alike.
    std::sort(measured.points.begin(), measured.points.end(), byZ);
    std::sort(tables.points.begin(), tables.points.end(), byZ);
    const science::MoseleyFit& m = r.measured;
    // Without a valid fit or with fewer than two points the figure still shows the measured and
    // tabulated values, but no line, residuals, fit or comparison.
    if (m.ok && measured.points.size() >= 2) {
        core::ReportSeries line{"", core::SeriesStyle::Fit, {}};
        // Two points are enough for a straight line, so it is evaluated only at the smallest and
        // largest Z measured.
        for (const double z : {measured.points.front().x, measured.points.back().x})
            line.points.push_back({z, std::sqrt(m.rydberg) * (z - m.screening)});
        f.residuals =
            core::residualsAgainst(measured.points, line.points, std::nan(""), std::nan(""));
        f.series.push_back(std::move(line));
        core::ReportFit fit;
        fit.title = "Recta de Moseley";
        fit.model = "√E = √R∞ (Z - s)";
        fit.parameters = {{"R∞", "eV", m.rydberg, m.sigmaRydberg},
                          {"s", "", m.screening, m.sigmaScreening}};
        fit.points = m.points;
        // Two parameters, R∞ and s, are taken off the number of points: five points leave 3.
        fit.ndf = m.points - 2;
        fit.weighted = m.weighted;
        fit.scale = m.errorScale;
        // Only the reduced chi2 is at hand, so the full one is recovered by multiplying: 1.5 over
        // 4 degrees of freedom gives 6. With no degree of freedom left neither number is set.
        if (m.weighted && fit.ndf > 0) {
            fit.chi2 = m.chi2PerNdf * fit.ndf;
            fit.pValue = science::chiSquarePValue(fit.chi2, fit.ndf);
        }
        results.fits.push_back(fit);
        results.comparisons.push_back(
            {"R∞", "eV", m.rydberg, m.sigmaRydberg, kRydbergTable, "CODATA 2018"});
    }
    f.series.push_back(std::move(measured));
    f.series.push_back(std::move(tables));
    results.figures.push_back(std::move(f));
    // Each scan's edge with its step fit.
    for (const MoseleyRow& row : r.rows) {
        // A row refers to its scan by index; one outside the input is skipped before it is used to
        // subscript.
        if (row.scan >= in.scans.size()) continue;
        const MoseleyScan& scan = in.scans[row.scan];
        for (const MoseleyEdge& e : row.edges) {
            // The scan's own counting time is preferred, and its heading is the fallback. The time
            // reaches the figure only for a weighted step, so an unweighted one is drawn without
            // error bars.
            const double dt = std::isfinite(scan.countingTime)
                                  ? scan.countingTime
                                  : countingTimeOfHeading(scan.heading);
            results.figures.push_back(
                stepEdgeFigure(scan.angle, scan.rate, e.step.weighted ? dt : std::nan(""), e.step,
                               "Borde de absorción",
                               scan.name + ", " + science::elementSymbol(row.Z) + " " + e.shell,
                               "R (1/s)", e.shell));
            // stepEdgeFit gives every edge the same title and formula, so the element and shell
            // are put before the model to tell the fits apart.
            core::ReportFit fit = stepEdgeFit(e.step, "1/s");
            fit.model = science::elementSymbol(row.Z) + " " + e.shell + ": " + fit.model;
            results.fits.push_back(std::move(fit));
        }
    }
    results.files.clear();
    for (const MoseleyScan& s : in.scans) {
        core::ReportFile file;
        file.name = s.name;
        file.crc32 = s.checksum;
        file.crcKnown = s.checksumKnown;
        results.files.push_back(file);
    }
}

// Can be called with a failed step: the points are drawn and the function returns before the
// curve, marks and residuals. A counting time that is NaN, zero or negative leaves the points
// without sigmas.
core::ReportFigure stepEdgeFigure(std::span<const double> angle, std::span<const double> y,
                                  double countingTime, const science::StepEdge& step,
                                  std::string title, std::string names, std::string yLabel,
                                  const std::string& shell) {
    core::ReportFigure f;
    f.title = std::move(title);
    f.names = std::move(names);
    f.xLabel = "ángulo (°)";
    f.yLabel = std::move(yLabel);
    core::ReportSeries data{"", core::SeriesStyle::Data, {}};
    const bool counted = std::isfinite(countingTime) && countingTime > 0;
    for (std::size_t i = 0; i < angle.size() && i < y.size(); ++i) {
        // Points with a missing angle or value are dropped, not drawn as zero. The loop also stops
        // at the shorter of the two spans.
        if (!std::isfinite(angle[i]) || !std::isfinite(y[i])) continue;
        // Counting statistics: N = rate * time has the sigma √N, so the rate has √(rate / time). A
        // rate of 400 over 4 s gives 10. A negative rate is taken as 0 to keep the root real.
        data.points.push_back(
            {angle[i], y[i],
             counted ? std::sqrt(std::max(y[i], 0.0) / countingTime) : std::nan("")});
    }
    f.series.push_back(std::move(data));
    if (!step.ok) return f;
    core::ReportSeries curve{"", core::SeriesStyle::Fit, {}};
    constexpr int kSteps = 120;
    // The bound is inclusive: 120 intervals make 121 points, the first exactly at step.from and
    // the last at step.to.
    for (int i = 0; i <= kSteps; ++i) {
        const double t = step.from + (step.to - step.from) * i / kSteps;
        curve.points.push_back({t, science::stepEdgeAt(step, t)});
    }
    f.stretchFrom = step.from;
    f.stretchTo = step.to;
    f.marks.push_back({step.angle, shell});
    // The data were moved into f.series above, so they are read from there. The curve must still
    // be whole here, which is why it is moved in only afterwards.
    f.residuals = core::residualsAgainst(f.series.front().points, curve.points, step.from, step.to);
    f.series.push_back(std::move(curve));
    return f;
}

// Names the five parameters in the order in which the step fit holds them; reportFit matches them
// by position.
core::ReportFit stepEdgeFit(const science::StepEdge& step, const std::string& yUnit) {
    // The slope b is a change of y per degree: "1/s" gives "1/s/°", and a y without a unit, such
    // as a transmission, gives "1/°".
    const std::string perDegree = yUnit.empty() ? "1/°" : yUnit + "/°";
    core::ReportFit f = reportFit(
        step.fit, "Escalón del borde", "y = a + b (θ - θ0) + c Φ((θ - θ0)/w)",
        {{"a", yUnit}, {"b", perDegree}, {"c", yUnit}, {"θ0", "°"}, {"w", "°"}}, step.errorScale);
    // The fit's fourth parameter is theta0 from the steepest rise.
    if (f.parameters.size() > 3) {
        // A failed fit has no parameters, hence the size test above. The sigma set here replaces
        // the one that reportFit had already scaled.
        f.parameters[3].value = step.angle;
        f.parameters[3].sigma = step.sigma;
    }
    return f;
}

core::ReportFigure lineSpectrumFigure(const core::ProgramState& st,
                                      const std::vector<MarkedLine>& lines) {
    core::ReportFigure f;
    const core::Spectrum& s = st.unattenuated;
    f.title = "Espectro y líneas";
    f.names = vga::toUtf8(s.fileName);
    f.xLabel = "λ (pm)";
    f.yLabel = "R (1/s)";
    core::ReportSeries series;
    series.style = core::SeriesStyle::Other;
    // The spectrum's arrays are read from index 1 up to and including count. A point needs both
    // its wavelength and its rate, otherwise it is left out.
    for (int i = 1; i <= s.count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        if (core::hasValue(s.lambda[k]) && core::hasValue(s.rate[k]))
            series.points.push_back({s.lambda[k], s.rate[k]});
    }
    f.series.push_back(std::move(series));
    // A line seen in order n stands at n times its wavelength on this axis: 71 pm in order 2 is
    // marked at 142 pm.
    for (const MarkedLine& l : lines)
        f.marks.push_back({l.lambda * l.order, l.name + " n=" + std::to_string(l.order)});
    return f;
}

// The first figure is present even when no limit was found or the line fit failed; the onset
// figures follow in the order of dh.rows, with unusable rows passed over.
std::vector<core::ReportFigure> duaneHuntFigures(std::span<const DuaneHuntFile> files,
                                                 const DuaneHuntResult& dh,
                                                 const core::ReferenceParams& reference) {
    std::vector<core::ReportFigure> out;
    // lambda_min against 1/U with the line and its residuals.
    core::ReportFigure main;
    main.title = "Duane-Hunt";
    main.xLabel = "1/U (1/kV)";
    main.yLabel = "λmin (pm)";
    std::string names;
    for (const DuaneHuntFile& f : files) names += (names.empty() ? "" : ", ") + f.name;
    main.names = names;
    core::ReportSeries limits{"", core::SeriesStyle::Data, {}};
    // kV, lambdaMin and sigma run in parallel, one element for each limit. A voltage of 25 kV is
    // plotted at x = 0.04.
    for (std::size_t i = 0; i < dh.kV.size(); ++i)
        limits.points.push_back({1 / dh.kV[i], dh.lambdaMin[i], dh.sigma[i]});
    std::sort(limits.points.begin(), limits.points.end(),
              [](const core::ReportPoint& a, const core::ReportPoint& b) { return a.x < b.x; });
    main.series.push_back(limits);
    // Needs a good fit and at least one point, since front and back below are undefined on an
    // empty list. The sort above makes them the ends of the range.
    if (dh.fit.line.status == science::FitStatus::Ok && !limits.points.empty()) {
        core::ReportSeries line{"", core::SeriesStyle::Fit, {}};
        for (const double x : {limits.points.front().x, limits.points.back().x})
            line.points.push_back({x, dh.fit.k * x + dh.fit.l0});
        main.residuals =
            core::residualsAgainst(limits.points, line.points, std::nan(""), std::nan(""));
        main.series.push_back(line);
    }
    out.push_back(std::move(main));

    // Each series' onset: the points up to past the flank, the flank's line
    // down to the background, the background before the rise.
    for (const DuaneHuntRow& r : dh.rows) {
        // Any reason other than None means that the row has no limit to draw.
        if (r.reason != DuaneHuntReason::None) continue;
        const files::XryFile& x = *files[r.file].file;
        files::XryPoints pts;
        int code = 0;
        if (!files::seriesPoints(x, static_cast<int>(r.series),
                                 static_cast<int>(x.series[r.series].valueCount), pts, code,
                                 reference.crystalTwoD))
            continue;
        const science::ShortWavelengthLimit& lim = r.limit;
        // The flank's ends are indices into the points just rebuilt. They are checked before use,
        // as a negative or too large one would read outside the arrays.
        if (lim.flankFirst < 0 || lim.flankLast >= pts.size()) continue;
        const double flankEnd = pts.lambda[static_cast<std::size_t>(lim.flankLast)];
        // Shows the rise and somewhat more: with λmin = 50 and the flank ending at 54, the points
        // go up to 54 + 1.5 * 4 = 60. The minimum of 1 keeps at least 1.5 pm beyond a very short
        // flank.
        const double reach = flankEnd + 1.5 * std::max(flankEnd - lim.lambdaMin, 1.0);
        core::ReportFigure f;
        f.title = "Inicio del continuo";
        f.names = files[r.file].name + ", " + core::roundTripText(r.kV) + " kV";
        f.xLabel = "λ (pm)";
        f.yLabel = "R (1/s)";
        core::ReportSeries data{"", core::SeriesStyle::Data, {}};
        const double dt = r.countingTime;
        double first = HUGE_VAL;
        for (int i = 0; i < pts.size(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double l = pts.lambda[k], rate = pts.rate[k];
            // Written as a negated comparison so that a NaN wavelength, which fails every
            // comparison, is dropped as well.
            if (!(l <= reach) || !std::isfinite(rate)) continue;
            const double sigma =
                std::isfinite(dt) && dt > 0 ? std::sqrt(std::max(rate, 0.0) / dt) : std::nan("");
            data.points.push_back({l, rate, sigma});
            first = std::min(first, l);
        }
        core::ReportSeries flank{"", core::SeriesStyle::Fit, {}};
        const double a = lim.line.slope, b = lim.line.intercept;
        // The flank's line is drawn from λmin, below the fitted points, up to the last of them, so
        // that the extrapolation that gives the limit can be seen.
        flank.points.push_back({lim.lambdaMin, a * lim.lambdaMin + b});
        flank.points.push_back({flankEnd, a * flankEnd + b});
        core::ReportSeries background{"", core::SeriesStyle::Tabulated, {}};
        if (std::isfinite(lim.background)) {
            // The background runs from the smallest wavelength drawn to λmin, where the flank's
            // line begins.
            background.points.push_back({first, lim.background});
            background.points.push_back({lim.lambdaMin, lim.background});
        }
        // The stretch covers only the points the flank was fitted to, not the extrapolated part,
        // and the residuals are limited to it.
        f.stretchFrom = pts.lambda[static_cast<std::size_t>(lim.flankFirst)];
        f.stretchTo = flankEnd;
        f.marks.push_back({lim.lambdaMin, "λmin"});
        f.residuals = core::residualsAgainst(data.points, flank.points, f.stretchFrom, f.stretchTo);
        f.series.push_back(std::move(data));
        f.series.push_back(std::move(flank));
        if (!background.points.empty()) f.series.push_back(std::move(background));
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace analysis
