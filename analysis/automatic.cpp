#include "analysis/automatic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/run_errors.h"
#include "core/numtext.h"
#include "files/spectrum_reader.h"
#include "files/table_reader.h"
#include "files/xry_reader.h"
#include "science/reference_data.h"

namespace analysis {

namespace {

constexpr double kNaN = science::kNoFitValue;

// A positive number of a series' parameter line, or NaN.
double positive(const std::string& text) {
    const double v = core::parseNumber(text);
    return std::isfinite(v) && v > 0 ? v : kNaN;
}

std::string fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// "30 kV" in a heading: 30; NaN when it says none (or two different ones).
double voltageOfHeading(const std::string& heading) {
    double found = kNaN;
    for (std::size_t k = heading.find("kV"); k != std::string::npos;
         k = heading.find("kV", k + 2)) {
        std::size_t end = k;
        while (end > 0 && heading[end - 1] == ' ') --end;
        std::size_t start = end;
        while (start > 0 && (std::isdigit(static_cast<unsigned char>(heading[start - 1])) != 0 ||
                             heading[start - 1] == '.'))
            --start;
        if (start == end) continue;
        const double v = core::parseNumber(heading.substr(start, end - start));
        if (!(v > 0)) continue;
        if (std::isfinite(found) && found != v) return kNaN;
        found = v;
    }
    return found;
}

// What one file holds, parsed once.
struct Parsed {
    AutoKind kind = AutoKind::Other;
    std::string heading;  // a text file's first line
    files::XryFile xry;
    // The points of each spectrum: a text file's one, each series with
    // points of a measurement file.
    struct Points {
        int series = 0;
        std::vector<double> angle, rate, lambda;  // lambda: a text file's column, or computed
        bool columns = false;                     // lambda is a text file's column
        double kV = kNaN, headingKV = kNaN, countingTime = kNaN;
        double storedTwoD = 0, usedTwoD = 0;
    };
    std::vector<Points> spectra;
};

bool startsAsXry(const std::string& bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return files::isXryMagic(std::string_view(bytes).substr(0, end));
}

Parsed parse(const AutoFile& f, const core::ReferenceParams& reference,
             std::vector<std::string>& warnings) {
    Parsed p;
    if (!f.unreadable.empty()) {
        p.kind = AutoKind::Unreadable;
        warnings.push_back(f.unreadable);
        return p;
    }
    if (startsAsXry(f.bytes)) {
        p.kind = AutoKind::Measurement;
        files::ByteReader reader{std::string_view(f.bytes)};
        files::XryProblem problem;
        if (!files::parseXry(reader, p.xry, problem, static_cast<std::size_t>(-1))) {
            warnings.push_back("line " + std::to_string(problem.line) + ": " + problem.reason);
            p.xry = files::XryFile{};
            return p;
        }
        for (std::size_t k = 0; k < p.xry.series.size(); ++k) {
            const files::XrySeries& s = p.xry.series[k];
            if (s.valueCount == 0) continue;
            files::XryPoints pts;
            int code = 0;
            Parsed::Points sp;
            sp.series = static_cast<int>(k) + 1;
            if (!files::seriesPoints(p.xry, static_cast<int>(k), static_cast<int>(s.valueCount),
                                     pts, code, reference.crystalTwoD)) {
                warnings.push_back("series " + std::to_string(k + 1) +
                                   ": an angle or a wavelength out of range");
                continue;
            }
            sp.angle.assign(pts.angle.begin(), pts.angle.end());
            sp.rate.assign(pts.rate.begin(), pts.rate.end());
            sp.lambda.assign(pts.lambda.begin(), pts.lambda.end());
            sp.kV = positive(s.voltage);
            sp.headingKV = sp.kV;
            sp.countingTime = positive(s.countingTime);
            sp.storedTwoD = p.xry.twoD;
            sp.usedTwoD = files::usedTwoD(p.xry, reference.crystalTwoD);
            p.spectra.push_back(std::move(sp));
        }
        return p;
    }
    const files::TextSpectrum t = files::parseSpectrumText(std::string_view(f.bytes));
    if ((t.end == files::TextEnd::Complete || t.end == files::TextEnd::Truncated) &&
        !t.points.angle.empty()) {
        p.kind = AutoKind::Spectrum;
        p.heading = f.bytes.substr(0, f.bytes.find_first_of("\r\n"));
        Parsed::Points sp;
        sp.angle.assign(t.points.angle.begin(), t.points.angle.end());
        sp.rate.assign(t.points.rate.begin(), t.points.rate.end());
        sp.lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
        sp.columns = true;
        sp.headingKV = voltageOfHeading(p.heading);
        sp.countingTime = countingTimeOfHeading(p.heading);
        if (t.end == files::TextEnd::Truncated)
            warnings.push_back("the file holds more than " + std::to_string(files::kMaxPoints) +
                               " points: the first " + std::to_string(files::kMaxPoints) +
                               " were read");
        p.spectra.push_back(std::move(sp));
        return p;
    }
    files::Table table;
    files::TableProblem problem;
    if (files::parseTable(f.bytes, table, problem) && table.columns >= 2) {
        p.kind = AutoKind::RateTable;
        p.heading = f.bytes.substr(0, f.bytes.find_first_of("\r\n"));
    }
    return p;
}

std::string percent(double relative) {
    return (relative >= 0 ? "+" : "") + fixed(100 * relative, 2) + " %";
}

// The set-up's disagreements and doubts, as --lines notes them.
void setupWarnings(const science::LineSetup& s, const std::string& where,
                   std::vector<std::string>& warnings) {
    const science::LineAnalysis& a = s.lines;
    if (!s.linesAnode.empty())
        warnings.push_back(where + "the lines are of the anode " + s.linesAnode);
    if (std::isfinite(s.storedTwoD))
        warnings.push_back(where + "the file stores 2d = " + fixed(s.storedTwoD, 3) + " pm");
    if (std::isfinite(s.columnsTwoD))
        warnings.push_back(where + "the wavelength column gives 2d = " + fixed(s.columnsTwoD, 3) +
                           " pm");
    if (s.misfit)
        warnings.push_back(where + "the lines do not fit the crystal" +
                           (std::isfinite(s.linesTwoD)
                                ? ": they give 2d = " + fixed(s.linesTwoD, 3) + " +- " +
                                      fixed(s.sigmaLinesTwoD, 3) + " pm"
                                : std::string()));
    for (const science::OffTableLine& l : s.offTables)
        warnings.push_back(where + science::lineNameText(l.line) +
                           (l.order > 0 ? " of order " + std::to_string(l.order) : std::string()) +
                           " lies " + percent(l.lambda / l.tabulated - 1) + ", " +
                           fixed(std::fabs(l.lambda - l.tabulated) / l.sigma, 1) +
                           " sigma from the table");
    if (a.ok && a.errorScale > 1)
        warnings.push_back(where + "line sigmas x " + fixed(a.errorScale, 1) + " from the scatter");
}

std::string seriesWhere(const Parsed& p, int series) {
    return p.kind == AutoKind::Measurement ? "series " + std::to_string(series) + ": "
                                           : std::string();
}

// The anode the lines of a file were found with, or "".
std::string linesAnodeOf(const AutoFileResult& r) {
    for (const AutoSpectrum& s : r.spectra)
        if (s.setup.lines.ok && s.setup.anodeFrom == science::SetupSource::Lines)
            return s.setup.anode;
    return "";
}

// The apparatus a file's other analyses take: the user's, else the anode its
// lines are of.
core::ReferenceParams referenceOf(const AutoFileResult& r, const core::ReferenceParams& user) {
    core::ReferenceParams ref = user;
    if (!user.anodeSet) {
        const std::string found = linesAnodeOf(r);
        if (!found.empty()) {
            ref.anode = found;
            ref.anodeSet = true;
        }
    }
    return ref;
}

void duaneHuntWarnings(const DuaneHuntResult& dh, std::vector<std::string>& warnings) {
    // One warning per reason, naming the series it leaves out.
    std::map<DuaneHuntReason, std::vector<std::size_t>> left;
    for (const DuaneHuntRow& row : dh.rows)
        if (row.reason != DuaneHuntReason::None) left[row.reason].push_back(row.series + 1);
    for (const auto& [reason, series] : left) {
        std::string list;
        for (std::size_t k = 0; k < series.size(); ++k) {
            if (k > 0 && k + 1 < series.size() && series[k - 1] + 1 == series[k] &&
                series[k + 1] == series[k] + 1) {
                if (list.back() != '-') list += "-";
                continue;
            }
            if (!list.empty() && list.back() != '-') list += ",";
            list += std::to_string(series[k]);
        }
        warnings.push_back(std::string("no lambda_min for series ") + list + ": " +
                           reasonCommandText(reason));
    }
    if (dh.inconsistent)
        warnings.push_back("Duane-Hunt: the limits disagree (chi2/ndf of their line above 2)");
}

MoseleyScan scanOf(const std::string& name, const Parsed& p, const Parsed::Points& s) {
    MoseleyScan scan;
    scan.name = name;
    scan.heading = p.heading;
    scan.angle = s.angle;
    scan.rate = s.rate;
    if (s.columns) scan.lambda = s.lambda;
    scan.countingTime = p.kind == AutoKind::Measurement ? s.countingTime : kNaN;
    return scan;
}

}  // namespace

const char* autoKindText(AutoKind kind) {
    switch (kind) {
        case AutoKind::Measurement:
            return "measurement";
        case AutoKind::Spectrum:
            return "spectrum";
        case AutoKind::RateTable:
            return "table";
        case AutoKind::Other:
            return "other";
        case AutoKind::Unreadable:
            return "unreadable";
    }
    return "other";
}

AutoSetResult analyseAutomatically(std::span<const AutoFile> input,
                                   const core::ReferenceParams& reference) {
    AutoSetResult out;
    std::vector<Parsed> parsed;
    parsed.reserve(input.size());
    const bool anodeKnown =
        science::anodeLines(science::elementNumber(reference.anode)).has_value();

    // Each file alone: the set-up and the lines of every spectrum, the
    // Duane-Hunt limits of a measurement file.
    for (const AutoFile& f : input) {
        AutoFileResult r;
        r.name = f.name;
        parsed.push_back(parse(f, reference, r.warnings));
        const Parsed& p = parsed.back();
        r.kind = p.kind;
        for (const Parsed::Points& sp : p.spectra) {
            AutoSpectrum s;
            s.series = sp.series;
            s.kV = std::isfinite(sp.kV) ? sp.kV : sp.headingKV;
            s.countingTime = sp.countingTime;
            s.points = sp.angle.size();
            if (anodeKnown) {
                science::LineSetupInput in;
                in.angle = sp.angle;
                in.rate = sp.rate;
                if (sp.columns) in.lambda = sp.lambda;
                in.countingTime = p.kind == AutoKind::Measurement ? sp.countingTime : kNaN;
                in.tubeVoltage = sp.kV;
                in.storedTwoD = sp.storedTwoD;
                in.anode = reference.anode;
                in.anodeSet = reference.anodeSet;
                in.crystal = reference.crystal;
                in.crystalTwoD = reference.crystalTwoD;
                in.crystalSet = reference.crystalSet;
                in.mode = science::LineFitMode::Wavelengths;
                s.setup = science::analyseLineSetup(in);
                if (s.setup.lines.ok) setupWarnings(s.setup, seriesWhere(p, sp.series), r.warnings);
            } else {
                s.setup.lines.problem = "no tabulated lines of the anode " + reference.anode;
            }
            r.spectra.push_back(std::move(s));
        }
        if (p.kind == AutoKind::Measurement && !p.spectra.empty()) {
            const DuaneHuntFile file{&p.xry, f.name, -1};
            DuaneHuntResult dh = duaneHunt(std::span(&file, 1), referenceOf(r, reference));
            if (dh.rowsOf(0) > 0) {
                duaneHuntWarnings(dh, r.warnings);
                r.duaneHunt = std::move(dh);
            }
        }
        out.files.push_back(std::move(r));
    }

    // A single-voltage set: measurement files of one voltage each, no two of
    // the same, with one anode and 2d.
    {
        std::map<std::string, std::vector<std::size_t>> bySetup;
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            const AutoFileResult& r = out.files[i];
            if (!r.duaneHunt || r.spectra.empty()) continue;
            std::set<double> kV;
            for (const AutoSpectrum& s : r.spectra)
                if (std::isfinite(s.kV)) kV.insert(s.kV);
            if (kV.size() != 1) continue;
            const core::ReferenceParams ref = referenceOf(r, reference);
            const std::string key =
                ref.anode + " " + fixed(files::usedTwoD(parsed[i].xry, reference.crystalTwoD), 2);
            bySetup[key].push_back(i);
        }
        for (const auto& [key, members] : bySetup) {
            std::set<double> voltages;
            bool distinct = true;
            for (std::size_t i : members)
                distinct = distinct && voltages.insert(out.files[i].spectra.front().kV).second;
            if (members.size() < 2 || !distinct) continue;
            // The largest such set is the folder's.
            if (members.size() <= out.duaneHuntFiles.size()) continue;
            out.duaneHuntFiles = members;
        }
        if (!out.duaneHuntFiles.empty()) {
            std::vector<DuaneHuntFile> files;
            for (std::size_t i : out.duaneHuntFiles)
                files.push_back({&parsed[i].xry, out.files[i].name, -1});
            out.duaneHunt =
                duaneHunt(files, referenceOf(out.files[out.duaneHuntFiles.front()], reference));
        }
    }

    // Absorber scans: the text spectra that name one element other than the
    // anode, by anode.
    {
        std::map<std::string, std::vector<std::size_t>> byAnode;
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            AutoFileResult& r = out.files[i];
            if (r.kind != AutoKind::Spectrum || parsed[i].spectra.empty()) continue;
            std::string anode = reference.anodeSet ? reference.anode : linesAnodeOf(r);
            if (anode.empty()) anode = "Cu";
            const int Z = elementOfScan(r.name, parsed[i].heading, science::elementNumber(anode));
            if (Z == 0) continue;
            r.edge = AutoEdge{Z, anode, {}};
            byAnode[anode].push_back(i);
        }
        for (const auto& [anode, members] : byAnode) {
            MoseleyInput in;
            in.reference = reference;
            in.reference.anode = anode;
            in.reference.anodeSet = true;
            for (std::size_t i : members)
                in.scans.push_back(scanOf(out.files[i].name, parsed[i], parsed[i].spectra.front()));
            MoseleyResult m = moseley(in);
            std::set<int> kElements;
            for (const MoseleyRow& row : m.rows) {
                AutoFileResult& r = out.files[members[row.scan]];
                r.edge->row = row;
                if (!row.ok()) continue;
                for (const MoseleyEdge& e : row.edges)
                    if (e.shell == "K") kElements.insert(row.Z);
                for (const MoseleyEdge& e : row.edges)
                    if (e.step.errorScale > 1)
                        r.warnings.push_back(e.shell + " edge: sigma x " +
                                             fixed(e.step.errorScale, 1) + " from the scatter");
            }
            if (kElements.size() >= 2 && m.measured.ok &&
                kElements.size() > std::set<int>{}.size() && !out.moseley) {
                out.moseleyFiles = members;
                out.moseleyAnode = anode;
                out.moseley = std::move(m);
            }
        }
    }
    (void)parsed;
    return out;
}

}  // namespace analysis
