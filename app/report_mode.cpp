/*
 * Builds an HTML report from the named files without any user interface. The files are read whole
 * into memory, one automatic analysis looks at the set, and its findings are turned into result
 * records with figures, fits and comparisons, which become the sections of the report. Files are
 * referred to by their position throughout, so the list of files read and the list of analysis
 * results must stay in the same order. The sections come in a fixed sequence: lines and voltage
 * series file by file, then the joint analyses, the filter pairs and the single absorber edges. A
 * table of the sections goes to the output stream only after the report has been written.
 */
#include "app/report_mode.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "analysis/automatic.h"
#include "analysis/report_sections.h"
#include "core/journal.h"
#include "files/spectrum_reader.h"
#include "files/xry_reader.h"
#include "platform/crc32.h"
#include "platform/file_save.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"
#include "vga/cp437.h"

#ifndef KELVANO_VERSION
// Used when the build defines no version. It has to be a string literal, because reportHead joins
// it to the program name at compile time.
#define KELVANO_VERSION "0.1.0"
#endif

namespace app {

namespace {

// Keeps the whole content, so that the checksum, the automatic analysis and the later parsing for
// the figures all rest on the same bytes, even if the file changes on disk meanwhile.
struct ReadFile {
    std::string name, bytes;
    std::uint32_t crc = 0;
};

// An empty series means that the file is cited as a whole; the summary table then prints its name
// without a colon.
core::ReportFile reportFile(const ReadFile& f, std::string series) {
    return {f.name, std::move(series), f.crc, true};
}

// The points of a spectrum of the set: a text file, or series `series`
// (1-based) of a measurement file.
bool spectrumPoints(const ReadFile& f, int series, const core::ReferenceParams& reference,
                    std::vector<double>& lambda, std::vector<double>& rate) {
    // Series 0 stands for a text file, which has no series; numbers from 1 are series of a
    // measurement file. A text without any points counts as a failure.
    if (series == 0) {
        const files::TextSpectrum t = files::parseSpectrumText(std::string_view(f.bytes));
        lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
        rate.assign(t.points.rate.begin(), t.points.rate.end());
        return !lambda.empty();
    }
    files::ByteReader in{std::string_view(f.bytes)};
    files::XryFile x;
    files::XryProblem problem;
    if (!files::parseXry(in, x, problem, static_cast<std::size_t>(-1))) return false;
    files::XryPoints pts;
    int code = 0;
    const auto k = static_cast<std::size_t>(series - 1);
    // The bound is tested first because the next operand reads x.series[k]. The crystal spacing of
    // the reference is handed on for the conversion to wavelengths.
    if (k >= x.series.size() ||
        !files::seriesPoints(x, series - 1, static_cast<int>(x.series[k].valueCount), pts, code,
                             reference.crystalTwoD))
        return false;
    lambda.assign(pts.lambda.begin(), pts.lambda.end());
    rate.assign(pts.rate.begin(), pts.rate.end());
    return true;
}

// The lines of one spectrum, as Líneas gives them.
analysis::Results linesResults(const ReadFile& f, const analysis::AutoSpectrum& s,
                               const core::ReferenceParams& reference) {
    const science::LineAnalysis& a = s.setup.lines;
    analysis::Results r;
    r.experiment = "Líneas del espectro";
    // The figures are put together here from the spectrum itself, as in the other result builders
    // of the report.
    r.graphFigure = false;
    r.stretch = {core::FROM_NONE, "angle", a.from, a.to};
    // Common tail of the notes, so that each record can be traced to its source by itself, for
    // example "4 lines, anode Mo, 2d 402.8 pm; file run.xry series 2". The series is left out for
    // a text file.
    const std::string on = std::to_string(a.lines.size()) + " lines, anode " + s.setup.anode +
                           ", 2d " + core::roundTripText(a.twoD) + " pm; file " + f.name +
                           (s.series > 0 ? " series " + std::to_string(s.series) : "");
    for (const science::AssignedLine& l : a.lines)
        r.record({"line_lambda", l.lambda, l.sigma, "pm",
                  "order " + std::to_string(l.order) + " " + science::lineNameText(l.line) +
                      "; table " + core::roundTripText(l.tabulated) + " pm; " + on});
    // These are the wavelengths fitted over several orders together, one for each line name,
    // whereas the records above hold one value for each line and order.
    for (const science::FittedLine& fl : a.fitted)
        r.record({"line_lambda_fit", fl.lambda, fl.sigma, "pm",
                  std::string(science::lineNameText(fl.line)) + " in " + std::to_string(fl.peaks) +
                      " orders; " + on});
    if (a.offsetFitted) r.record({"angle_offset", a.offset, a.sigmaOffset, "deg", on});
    // The figure: the spectrum with the lines marked.
    core::ReportFigure fig;
    fig.title = "Espectro y líneas";
    fig.names = f.name + (s.series > 0 ? ":" + std::to_string(s.series) : "");
    fig.xLabel = "λ (pm)";
    fig.yLabel = "R (1/s)";
    std::vector<double> lambda, rate;
    // If the points cannot be read again, the figure is still added with its line marks and no
    // curve.
    if (spectrumPoints(f, s.series, reference, lambda, rate)) {
        core::ReportSeries points{"", core::SeriesStyle::Other, {}};
        for (std::size_t i = 0; i < lambda.size() && i < rate.size(); ++i)
            points.points.push_back({lambda[i], rate[i]});
        fig.series.push_back(std::move(points));
    }
    // The spectrum's axis is n λ, as Bragg's law gives it, so a line is marked at its wavelength
    // times its order: 71 pm in second order stands at 142 pm.
    for (const science::AssignedLine& l : a.lines)
        fig.marks.push_back({l.lambda * l.order, std::string(science::lineNameText(l.line)) +
                                                     " n=" + std::to_string(l.order)});
    r.figures.push_back(std::move(fig));
    // The names have to follow the order of the fitted values: the offset first if it was fitted,
    // then the lines.
    std::vector<std::pair<std::string, std::string>> names;
    if (a.offsetFitted) names.push_back({"δ", "°"});
    for (const science::FittedLine& fl : a.fitted)
        names.push_back({std::string("λ ") + science::lineNameText(fl.line), "pm"});
    // If the number of names and values differs, the fit is left out, since its values would
    // otherwise appear under the wrong names.
    if (a.fit.ok() && a.fit.values.size() == names.size())
        r.fits.push_back(analysis::reportFit(a.fit, "Centros de las líneas", "n λ = 2d sin(θ - δ)",
                                             names, a.errorScale));
    // Compares each order by itself with the table, so a line found in two orders gives two
    // comparisons.
    for (const science::AssignedLine& l : a.lines)
        r.comparisons.push_back(
            {std::string("λ ") + science::lineNameText(l.line) + " n=" + std::to_string(l.order),
             "pm", l.lambda, l.sigma, l.tabulated, analysis::tableSource()});
    r.files.push_back(reportFile(f, s.series > 0 ? std::to_string(s.series) : ""));
    return r;
}

// Writes a series in the form the command line uses, "run.xry:2"; a text file, with series 0,
// keeps its plain name.
std::string seriesName(const ReadFile& f, int series) {
    return f.name + (series > 0 ? ":" + std::to_string(series) : "");
}

// A spectrum of the set as the report draws it: rate against wavelength.
core::ReportSeries spectrumSeries(const ReadFile& f, int series,
                                  const core::ReferenceParams& reference) {
    // The named series is returned even when nothing could be read, and then has no points, so the
    // figure keeps both its entries.
    core::ReportSeries out{seriesName(f, series), core::SeriesStyle::Other, {}};
    std::vector<double> lambda, rate;
    if (spectrumPoints(f, series, reference, lambda, rate))
        for (std::size_t i = 0; i < lambda.size() && i < rate.size(); ++i)
            out.points.push_back({lambda[i], rate[i]});
    return out;
}

// A filtered spectrum and its unattenuated one, as the automatic analyses
// found them: both spectra, the transmission, the lambda-cube law over the
// stretch they chose with its fit, and the foil's K edge on the
// transmission when they fitted one.
analysis::Results pairResults(const analysis::AutoPair& p, const ReadFile& u, const ReadFile& a,
                              const core::ReferenceParams& reference) {
    analysis::Results r;
    r.experiment = "Transmisión de un par con filtro";
    r.graphFigure = false;
    r.stretch = {core::FROM_BOTH, "lambda", p.from, p.to};
    // Unattenuated first, then attenuated, the order in which the two spectra are added to the
    // figure.
    const std::string names =
        seriesName(u, p.unattenuatedSeries) + " - " + seriesName(a, p.attenuatedSeries);

    core::ReportFigure spectra;
    spectra.title = "Espectros";
    spectra.names = names;
    spectra.xLabel = "λ (pm)";
    spectra.yLabel = "R (1/s)";
    spectra.series.push_back(spectrumSeries(u, p.unattenuatedSeries, reference));
    spectra.series.push_back(spectrumSeries(a, p.attenuatedSeries, reference));
    r.figures.push_back(std::move(spectra));

    core::ReportFigure transmission;
    transmission.title = "Curva de transmisión";
    transmission.names = names;
    transmission.xLabel = "λ (pm)";
    transmission.yLabel = "T = r'/R'";
    core::ReportSeries t{"", core::SeriesStyle::Data, {}};
    // NaN marks a point without an uncertainty. The list of uncertainties may be shorter than the
    // curve or empty, so its length is tested for each point.
    for (std::size_t k = 0; k < p.lambda.size() && k < p.T.size(); ++k)
        t.points.push_back({p.lambda[k], p.T[k], k < p.sigmaT.size() ? p.sigmaT[k] : std::nan("")});
    transmission.series.push_back(std::move(t));
    transmission.stretchFrom = p.from;
    transmission.stretchTo = p.to;
    r.figures.push_back(std::move(transmission));

    const science::LambdaLawFit& law = p.law;
    // Without a successful fit the law's figure and its records are left out, but the spectra and
    // the transmission remain in the section.
    if (law.line.status == science::FitStatus::Ok) {
        core::ReportFigure f;
        f.title = "Ley lambda cubo";
        f.names = names;
        f.xLabel = "ln(λ/pm)";
        f.yLabel = "ln(µ·cm)";
        core::ReportSeries points{"", core::SeriesStyle::Data, {}};
        // Leaves out points without a finite logarithm, such as those where the transmission
        // reaches 1 and µ is no longer positive.
        for (std::size_t k = 0; k < p.lnLambda.size() && k < p.lnMu.size(); ++k)
            if (std::isfinite(p.lnLambda[k]) && std::isfinite(p.lnMu[k]))
                points.points.push_back({p.lnLambda[k], p.lnMu[k],
                                         k < p.sigmaLnMu.size() ? p.sigmaLnMu[k] : std::nan("")});
        // The figure's axis is ln λ, so the ends of the stretch, held in pm, are converted as
        // well.
        f.stretchFrom = std::log(p.from);
        f.stretchTo = std::log(p.to);
        core::ReportSeries line{"", core::SeriesStyle::Fit, {}};
        // Two points are enough, as the law is a straight line in these coordinates.
        for (const double x : {f.stretchFrom, f.stretchTo})
            line.points.push_back({x, law.S * x + law.lnCk});
        // The residuals of the points the stretch holds (its ends are
        // singles of the curve: a hair's room at either end).
        const double room = 1e-6 * (f.stretchTo - f.stretchFrom);
        // Has to be computed before the two series are moved into the figure below, which empties
        // them.
        f.residuals = core::residualsAgainst(points.points, line.points, f.stretchFrom - room,
                                             f.stretchTo + room);
        f.series.push_back(std::move(points));
        f.series.push_back(std::move(line));
        r.figures.push_back(std::move(f));
        // Widens the uncertainties for the scatter of the points: a sigma of 0.05 with a scale of
        // 2 is recorded as 0.1. The records mention the scatter only for a scale above 1.
        const double scale = p.errorScale;
        r.fits.push_back(analysis::reportFit(law.line.report, "Recta de ln µ sobre ln λ",
                                             "ln(µ·cm) = S ln(λ/pm) + ln(Ck·cm)",
                                             {{"S", ""}, {"ln Ck", ""}}, scale));
        const std::string how = std::string(law.line.weighted ? "weighted" : "unweighted") +
                                (scale > 1 ? "; " + analysis::scatterNote(scale) : "");
        r.record({"S", law.S, law.sigmaS * scale, "", how});
        // Recorded for a weighted fit alone, since without uncertainties of the points chi squared
        // has no scale to be judged by.
        if (law.line.weighted) r.record({"chi2_ndf", law.line.chi2PerNdf, std::nan(""), "", how});
        r.record({"lambda_mean", law.lambdaMean, std::nan(""), "pm",
                  "exp of the mean of ln lambda of the fit"});
    }
    if (p.edge && p.edge->step.ok) {
        const analysis::FoilPairEdge& e = *p.edge;
        const std::string sym = science::elementSymbol(p.Z);
        // NaN takes the place of the counting time, which a ratio of two rates does not have.
        r.figures.push_back(analysis::stepEdgeFigure(e.angle, e.T, std::nan(""), e.step,
                                                     "Borde de absorción",
                                                     names + ", " + sym + " K", "T = r'/R'", "K"));
        // The unit is empty because the step is one of transmission; edgeResults passes "1/s" for
        // a step in a rate.
        core::ReportFit fit = analysis::stepEdgeFit(e.step, "");
        fit.model = sym + " K: " + fit.model;
        r.fits.push_back(std::move(fit));
        const std::string note = sym + " K edge on the transmission" +
                                 std::string(e.offsetFromLines ? ", offset from the lines" : "");
        r.record({"edge_angle", e.step.angle, e.step.sigma, "°", note});
        r.record({"lambda_K", e.measured.lambda, e.measured.sigmaLambda, "pm", note});
        r.record({"E_K", e.measured.energy, e.measured.sigmaEnergy, "keV", note});
        r.comparisons.push_back({"λK " + sym, "pm", e.measured.lambda, e.measured.sigmaLambda,
                                 e.tabulatedPm, analysis::tableSource()});
    }
    // The warning is passed twice, in the screen's code page and in its original encoding.
    for (const std::string& w : p.warnings) r.warn(vga::cp(w), w);
    r.files.push_back(
        reportFile(u, p.unattenuatedSeries > 0 ? std::to_string(p.unattenuatedSeries) : ""));
    // Compares addresses, which works because the caller passes elements of one list: the same
    // file is the same object. Two series of one file are both cited, while one series used for
    // both roles is cited once.
    if (&u != &a || p.attenuatedSeries != p.unattenuatedSeries)
        r.files.push_back(
            reportFile(a, p.attenuatedSeries > 0 ? std::to_string(p.attenuatedSeries) : ""));
    return r;
}

// The edges of an absorber scan the automatic analyses found, without a
// Moseley set: the scan with each edge's step fit.
analysis::Results edgeResults(const analysis::AutoEdge& edge, const ReadFile& f) {
    analysis::Results r;
    r.experiment = "Borde de absorción";
    r.graphFigure = false;
    // No stretch was chosen for an absorber scan, and NaN at both ends says so.
    r.stretch = {core::FROM_NONE, "angle", std::nan(""), std::nan("")};
    const files::TextSpectrum t = files::parseSpectrumText(std::string_view(f.bytes));
    const std::vector<double> angle(t.points.angle.begin(), t.points.angle.end());
    const std::vector<double> rate(t.points.rate.begin(), t.points.rate.end());
    // The first line of the text, cut before either kind of line end; a text without a line end is
    // taken whole. The counting time is looked for in it.
    const std::string heading = f.bytes.substr(0, f.bytes.find_first_of("\r\n"));
    const double dt = analysis::countingTimeOfHeading(heading);
    const std::string sym = science::elementSymbol(edge.Z);
    for (const analysis::MoseleyEdge& e : edge.row.edges) {
        // The counting time is passed on only if the step was fitted with weights; otherwise NaN
        // takes its place, as for a transmission.
        r.figures.push_back(analysis::stepEdgeFigure(
            angle, rate, e.step.weighted ? dt : std::nan(""), e.step, "Borde de absorción",
            f.name + ", " + sym + " " + e.shell, "R (1/s)", e.shell));
        core::ReportFit fit = analysis::stepEdgeFit(e.step, "1/s");
        fit.model = sym + " " + e.shell + ": " + fit.model;
        r.fits.push_back(std::move(fit));
        const std::string note =
            sym + " " + e.shell + " edge, file " + f.name + ", anode " + edge.anode;
        r.record({"edge_angle", e.step.angle, e.step.sigma, "°", note});
        r.record({"lambda_K", e.measured.lambda, e.measured.sigmaLambda, "pm", note});
        r.record({"E_K", e.measured.energy, e.measured.sigmaEnergy, "keV", note});
        // The screening constant is recorded for the K shell alone, while an edge of another shell
        // still gets its angle, wavelength and energy.
        if (e.shell == "K") r.record({"sigma_K", e.screening, std::nan(""), "", note});
        r.comparisons.push_back({"E " + sym + " " + e.shell, "keV", e.measured.energy,
                                 e.measured.sigmaEnergy, e.tabulatedKeV, analysis::tableSource()});
    }
    r.files.push_back(reportFile(f, ""));
    return r;
}

// A default object, with ok false, also means "not parsed yet", which lets writeReport parse a
// file when it is first needed.
struct ParsedXry {
    files::XryFile x;
    bool ok = false;
};

// The checksum is the one taken when the file was read, so it belongs to exactly the bytes parsed
// here.
ParsedXry parsed(const ReadFile& f) {
    ParsedXry p;
    files::ByteReader in{std::string_view(f.bytes)};
    files::XryProblem problem;
    p.ok = files::parseXry(in, p.x, problem, static_cast<std::size_t>(-1));
    p.x.checksum = f.crc;
    p.x.checksumKnown = true;
    return p;
}

}  // namespace

// Takes the local time at the moment of the call, which is when the report is put together.
files::ReportHead reportHead() {
    return {core::isoLocalTime(std::time(nullptr)), "kelvano " KELVANO_VERSION};
}

// Returns 0 once the report is written and 1 on failure, with the reason on err. The first file
// that cannot be read ends the run before any analysis, so the target is not touched.
int writeReport(const std::string& target, const std::vector<std::string>& named,
                const core::ReferenceParams& reference, const toolkit::Texts* texts,
                std::ostream& out, std::ostream& err) {
    std::vector<ReadFile> read;
    std::vector<analysis::AutoFile> autoFiles;
    for (const std::string& path : named) {
        // Binary mode keeps the system from translating line ends, which would change both the
        // checksum and the measurement data.
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            err << "kelvano: cannot open '" << path << "'\n";
            return 1;
        }
        ReadFile f;
        f.name = std::filesystem::path(path).filename().string();
        f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // Catches a failure during reading, after the file had opened without trouble; a cut-off
        // content would otherwise be analysed as if it were complete.
        if (in.bad()) {
            err << "kelvano: cannot read '" << path << "'\n";
            return 1;
        }
        platform::Crc32 crc;
        crc.add(f.bytes.data(), f.bytes.size());
        f.crc = crc.value();
        // Must stand before the move that follows, which takes the name and bytes out of f. Both
        // lists grow together, so one index serves for both.
        autoFiles.push_back({f.name, f.bytes, ""});
        read.push_back(std::move(f));
    }
    const analysis::AutoSetResult set = analysis::analyseAutomatically(autoFiles, reference);

    // The state the sections take their parameters in force from.
    auto st = std::make_unique<core::ProgramState>();
    // Only the reference values and the texts are set; everything else in the state keeps its
    // defaults.
    st->reference = reference;
    if (texts != nullptr) st->texts = *texts;
    std::vector<core::ReportSection> sections;
    auto add = [&](const analysis::Results& r) { sections.push_back(analysis::sectionOf(*st, r)); };

    // Holds the parsed measurement files by file index, so that the joint analysis further down
    // can reuse them. It is sized once and never grows, which keeps the pointers taken into it
    // valid.
    std::vector<ParsedXry> xry(read.size());
    for (std::size_t i = 0; i < set.files.size() && i < read.size(); ++i) {
        const analysis::AutoFileResult& f = set.files[i];
        for (const analysis::AutoSpectrum& s : f.spectra)
            if (s.setup.lines.ok && !s.setup.lines.lines.empty())
                add(linesResults(read[i], s, s.setup.lines.ok ? reference : reference));
        if (f.duaneHunt && !f.duaneHunt->kV.empty()) {
            xry[i] = parsed(read[i]);
            if (!xry[i].ok) continue;
            const analysis::DuaneHuntFile input{&xry[i].x, read[i].name};
            // The same analysis as for several files, here given a span over one, so that each
            // file with voltages has a section of its own.
            const analysis::DuaneHuntResult dh =
                analysis::duaneHunt(std::span(&input, 1), reference);
            add(analysis::duaneHuntResults(std::span(&input, 1), dh, reference, texts));
        }
    }
    // A joint fit in addition to the sections of the single files. Files not parsed so far are
    // parsed now, and one that fails is left out.
    if (set.duaneHunt && set.duaneHuntFiles.size() >= 2) {
        std::vector<analysis::DuaneHuntFile> inputs;
        for (const std::size_t i : set.duaneHuntFiles) {
            if (!xry[i].ok) xry[i] = parsed(read[i]);
            if (xry[i].ok) inputs.push_back({&xry[i].x, read[i].name});
        }
        const analysis::DuaneHuntResult dh = analysis::duaneHunt(inputs, reference);
        add(analysis::duaneHuntResults(inputs, dh, reference, texts));
    }
    if (set.moseley && set.moseleyFiles.size() >= 2) {
        analysis::MoseleyInput in;
        in.reference = reference;
        // The anode found by the analysis replaces the reference one in this copy only; the other
        // sections go on using the reference as given.
        if (!set.moseleyAnode.empty()) {
            in.reference.anode = set.moseleyAnode;
            in.reference.anodeSet = true;
        }
        for (const std::size_t i : set.moseleyFiles) {
            const files::TextSpectrum t = files::parseSpectrumText(std::string_view(read[i].bytes));
            analysis::MoseleyScan scan;
            scan.name = read[i].name;
            scan.heading = read[i].bytes.substr(0, read[i].bytes.find_first_of("\r\n"));
            scan.angle.assign(t.points.angle.begin(), t.points.angle.end());
            scan.rate.assign(t.points.rate.begin(), t.points.rate.end());
            scan.lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
            // A scan in which no edge was found keeps the default Z of its type.
            if (set.files[i].edge) scan.Z = set.files[i].edge->Z;
            scan.checksum = read[i].crc;
            scan.checksumKnown = true;
            in.scans.push_back(std::move(scan));
        }
        add(analysis::moseleyResults(in, analysis::moseley(in), texts));
    }
    for (const analysis::AutoPair& p : set.pairs)
        if (p.unattenuated < read.size() && p.attenuated < read.size())
            add(pairResults(p, read[p.unattenuated], read[p.attenuated], reference));
    // With a Moseley analysis the edges belong to that section, so separate edge sections are made
    // only in its absence.
    if (!set.moseley)
        for (std::size_t i = 0; i < set.files.size() && i < read.size(); ++i)
            if (set.files[i].edge && set.files[i].edge->row.ok())
                add(edgeResults(*set.files[i].edge, read[i]));
    // Nothing is written in this case, so an earlier report at the target stays as it is.
    if (sections.empty()) {
        err << "kelvano: no analysis fits the files given (no lines, no series with voltages, no "
               "absorber scans of two elements)\n";
        return 1;
    }
    const std::string html = files::reportHtml(sections, reportHead(), texts);
    // Zero means success here. The table follows afterwards, so its appearance tells a script that
    // the report is in place.
    if (platform::writeWholeFile(target, html) != 0) {
        err << "kelvano: cannot write '" << target << "'\n";
        return 1;
    }
    out << "section\ttitle\tfiles\tresults\n";
    for (std::size_t k = 0; k < sections.size(); ++k) {
        std::string names;
        // Joins the cited files with spaces and adds the series where there is one, for example
        // "a.txt run.xry:2".
        for (const core::ReportFile& f : sections[k].files)
            names += (names.empty() ? "" : " ") + f.name + (f.series.empty() ? "" : ":" + f.series);
        // Sections are numbered from 1; the last column counts the recorded results, not the
        // figures or fits.
        out << k + 1 << "\t" << sections[k].title << "\t" << names << "\t"
            << sections[k].entries.size() << "\n";
    }
    return 0;
}

}  // namespace app
