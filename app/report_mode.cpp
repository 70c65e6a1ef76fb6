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

#ifndef KELVANO_VERSION
#define KELVANO_VERSION "0.1.0"
#endif

namespace app {

namespace {

struct ReadFile {
    std::string name, bytes;
    std::uint32_t crc = 0;
};

core::ReportFile reportFile(const ReadFile& f, std::string series) {
    return {f.name, std::move(series), f.crc, true};
}

// The points of a spectrum of the set: a text file, or series `series`
// (1-based) of a measurement file.
bool spectrumPoints(const ReadFile& f, int series, const core::ReferenceParams& reference,
                    std::vector<double>& lambda, std::vector<double>& rate) {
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
    r.graphFigure = false;
    r.stretch = {core::FROM_NONE, "angle", a.from, a.to};
    const std::string on = std::to_string(a.lines.size()) + " lines, anode " + s.setup.anode +
                           ", 2d " + core::roundTripText(a.twoD) + " pm; file " + f.name +
                           (s.series > 0 ? " series " + std::to_string(s.series) : "");
    for (const science::AssignedLine& l : a.lines)
        r.record({"line_lambda", l.lambda, l.sigma, "pm",
                  "order " + std::to_string(l.order) + " " + science::lineNameText(l.line) +
                      "; table " + core::roundTripText(l.tabulated) + " pm; " + on});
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
    if (spectrumPoints(f, s.series, reference, lambda, rate)) {
        core::ReportSeries points{"", core::SeriesStyle::Other, {}};
        for (std::size_t i = 0; i < lambda.size() && i < rate.size(); ++i)
            points.points.push_back({lambda[i], rate[i]});
        fig.series.push_back(std::move(points));
    }
    for (const science::AssignedLine& l : a.lines)
        fig.marks.push_back({l.lambda * l.order, std::string(science::lineNameText(l.line)) +
                                                     " n=" + std::to_string(l.order)});
    r.figures.push_back(std::move(fig));
    std::vector<std::pair<std::string, std::string>> names;
    if (a.offsetFitted) names.push_back({"δ", "°"});
    for (const science::FittedLine& fl : a.fitted)
        names.push_back({std::string("λ ") + science::lineNameText(fl.line), "pm"});
    if (a.fit.ok() && a.fit.values.size() == names.size())
        r.fits.push_back(analysis::reportFit(a.fit, "Centros de las líneas", "n λ = 2d sin(θ - δ)",
                                             names, a.errorScale));
    for (const science::AssignedLine& l : a.lines)
        r.comparisons.push_back(
            {std::string("λ ") + science::lineNameText(l.line) + " n=" + std::to_string(l.order),
             "pm", l.lambda, l.sigma, l.tabulated, analysis::tableSource()});
    r.files.push_back(reportFile(f, s.series > 0 ? std::to_string(s.series) : ""));
    return r;
}

struct ParsedXry {
    files::XryFile x;
    bool ok = false;
};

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

files::ReportHead reportHead() {
    return {core::isoLocalTime(std::time(nullptr)), "kelvano " KELVANO_VERSION};
}

int writeReport(const std::string& target, const std::vector<std::string>& named,
                const core::ReferenceParams& reference, const toolkit::Texts* texts,
                std::ostream& out, std::ostream& err) {
    std::vector<ReadFile> read;
    std::vector<analysis::AutoFile> autoFiles;
    for (const std::string& path : named) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            err << "kelvano: cannot open '" << path << "'\n";
            return 1;
        }
        ReadFile f;
        f.name = std::filesystem::path(path).filename().string();
        f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            err << "kelvano: cannot read '" << path << "'\n";
            return 1;
        }
        platform::Crc32 crc;
        crc.add(f.bytes.data(), f.bytes.size());
        f.crc = crc.value();
        autoFiles.push_back({f.name, f.bytes, ""});
        read.push_back(std::move(f));
    }
    const analysis::AutoSetResult set = analysis::analyseAutomatically(autoFiles, reference);

    // The state the sections take their parameters in force from.
    auto st = std::make_unique<core::ProgramState>();
    st->reference = reference;
    if (texts != nullptr) st->texts = *texts;
    std::vector<core::ReportSection> sections;
    auto add = [&](const analysis::Results& r) { sections.push_back(analysis::sectionOf(*st, r)); };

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
            const analysis::DuaneHuntResult dh =
                analysis::duaneHunt(std::span(&input, 1), reference);
            add(analysis::duaneHuntResults(std::span(&input, 1), dh, reference, texts));
        }
    }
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
            if (set.files[i].edge) scan.Z = set.files[i].edge->Z;
            scan.checksum = read[i].crc;
            scan.checksumKnown = true;
            in.scans.push_back(std::move(scan));
        }
        add(analysis::moseleyResults(in, analysis::moseley(in), texts));
    }
    if (sections.empty()) {
        err << "kelvano: no analysis fits the files given (no lines, no series with voltages, no "
               "absorber scans of two elements)\n";
        return 1;
    }
    const std::string html = files::reportHtml(sections, reportHead(), texts);
    if (platform::writeWholeFile(target, html) != 0) {
        err << "kelvano: cannot write '" << target << "'\n";
        return 1;
    }
    out << "section\ttitle\tfiles\tresults\n";
    for (std::size_t k = 0; k < sections.size(); ++k) {
        std::string names;
        for (const core::ReportFile& f : sections[k].files)
            names += (names.empty() ? "" : " ") + f.name + (f.series.empty() ? "" : ":" + f.series);
        out << k + 1 << "\t" << sections[k].title << "\t" << names << "\t"
            << sections[k].entries.size() << "\n";
    }
    return 0;
}

}  // namespace app
