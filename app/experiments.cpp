// The command-line forms of the Duane-Hunt and line-spectrum analyses.
#include "app/experiments.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/duane_hunt_pipeline.h"
#include "analysis/results.h"
#include "app/open_files.h"
#include "app/table_output.h"
#include "core/numtext.h"
#include "files/spectrum_reader.h"
#include "files/xry_reader.h"
#include "science/duane_hunt.h"
#include "science/kalpha_doublet.h"
#include "science/line_setup.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"

namespace app {

namespace {

// A text without CR or LF makes find_first_of return npos, and substr then takes it whole, so a
// file of one unended line is still judged by that line.
bool startsAsXry(const std::string& bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return files::isXryMagic(std::string_view(bytes).substr(0, end));
}

// Fills `why` on failure alone, as "FILE: line N: reason", which the callers hand to refuse()
// unchanged. What x holds after a failure is not used: both callers return at once.
bool parseMeasurement(const std::string& input, const std::string& bytes, files::XryFile& x,
                      std::string& why) {
    files::ByteReader reader{std::string_view(bytes)};
    files::XryProblem problem;
    if (files::parseXry(reader, x, problem, static_cast<std::size_t>(-1))) return true;
    why = input + ": line " + std::to_string(problem.line) + ": " + problem.reason;
    return false;
}

// A positive number of a series' parameter line, or NaN.
double positive(const std::string& text) {
    // Zero, negative and infinite values all become NaN, and so does NaN itself, so later code has
    // a single mark for "not known" and cannot take a counting time of 0 for a real one.
    const double v = core::parseNumber(text);
    return std::isfinite(v) && v > 0 ? v : std::nan("");
}

// `relative` is a fraction, not a percentage: 0.0123 gives "1.23 %".
std::string percent(double relative) {
    return fixedText(100 * relative, 2) + " %";
}

std::string signedPercent(double relative) {
    return (relative >= 0 ? "+" : "") + percent(relative);
}

// The limit 0.01 is a fraction, 1 %, and a match exactly on it still counts. The comparison is
// negated so that a NaN deviation also ends in "no known crystal"; written as > 0.01 it would let
// NaN through to the label. The null test comes first because the label is read through the
// pointer.
std::string nearestText(const science::CrystalMatch& m) {
    if (m.crystal == nullptr || !(std::fabs(m.relative) <= 0.01))
        return "no known crystal within 1 %";
    return "nearest " + m.crystal->label + " " + signedPercent(m.relative);
}

// The rows after the table of --lines: the set-up and where it comes from,
// what a single order hides, the peaks that are no lines, and the notes.
void printLineSetup(const science::LineSetup& s, bool truncated, std::ostream& out) {
    const science::LineAnalysis& a = s.lines;
    const bool fitted = s.twoDFrom == science::SetupSource::Fitted;
    // With a fitted 2d the crystal cell says "unnamed" even when a crystal matches, because the
    // value came from the lines and not from that crystal; the nearest one is then named after the
    // source, in the same row.
    out << "crystal\t"
        << (s.crystal.crystal != nullptr && !fitted ? s.crystal.crystal->label : "unnamed") << "\t"
        << fixedText(s.twoD, 3) << "\t" << science::setupSourceText(s.twoDFrom);
    if (s.twoDFrom == science::SetupSource::Columns && s.columnOrder > 1)
        out << " of order " << s.columnOrder;
    if (fitted) out << "; " << nearestText(s.crystal);
    out << "\n";
    out << "anode\t" << s.anode << "\t" << science::setupSourceText(s.anodeFrom) << "\n";
    // The implied offset is shown when the fit held the offset at 0 and the estimate succeeded.
    // The note further down that begins "one order" tests the same condition, so the rows and
    // their explanation appear together; change both or neither.
    if (!a.offsetFitted && s.implied.ok) {
        out << "offset_implied_deg\t" << fixedText(s.implied.offset, 4) << "\t"
            << fixedText(s.implied.sigmaOffset, 4)
            << "\tone order holds the offset at 0; the tabulated lines give this one\n";
        // These wavelengths are the ones after the implied offset, from s.implied.lines; the
        // line_..._pm rows that printLines wrote before keep the values of the fit with the offset
        // at 0.
        for (const science::AssignedLine& l : s.implied.lines)
            out << "line_" << science::lineNameText(l.line) << "_after_offset_pm\t"
                << fixedText(l.lambda, 3) << "\t" << fixedText(l.sigma, 3) << "\t"
                << fixedText(l.tabulated, 3) << "\n";
    }
    for (const science::UnplacedPeak& p : a.unplaced)
        out << "unassigned\t" << fixedText(p.peak.centre, 4) << "\t" << fixedText(p.peak.width, 4)
            << "\t" << science::peakFateText(p.why) << "\n";
    if (!s.linesAnode.empty()) out << "note\tthe lines are of the anode " << s.linesAnode << "\n";
    // A value that is not finite means there is nothing to report; the same test guards the note
    // on the wavelength column.
    if (std::isfinite(s.storedTwoD))
        out << "note\tthe file stores 2d = " << fixedText(s.storedTwoD, 3) << " pm\n";
    if (std::isfinite(s.columnsTwoD))
        out << "note\tthe wavelength column gives 2d = " << fixedText(s.columnsTwoD, 3) << " pm\n";
    // The note stands even when the lines yield no 2d of their own; the figures and the nearest
    // crystal are added only when linesTwoD is finite, and the line end is written in both cases.
    if (s.misfit) {
        out << "note\tthe lines do not fit the crystal";
        if (std::isfinite(s.linesTwoD))
            out << ": they give 2d = " << fixedText(s.linesTwoD, 3) << " +- "
                << fixedText(s.sigmaLinesTwoD, 3) << " pm, " << nearestText(s.linesCrystal);
        out << "\n";
    }
    // The deviation is given twice, relative and in sigmas. With lambda 71.5, tabulated 71.0 and
    // sigma 0.25 the note says "+0.70 %" and "2.0 sigma"; the sign stands on the percentage alone.
    for (const science::OffTableLine& l : s.offTables) {
        out << "note\t" << science::lineNameText(l.line);
        if (l.order > 0) out << " of order " << l.order;
        out << " lies " << signedPercent(l.lambda / l.tabulated - 1) << ", "
            << fixedText(std::fabs(l.lambda - l.tabulated) / l.sigma, 1)
            << " sigma from the table\n";
    }
    // One sentence built in pieces: each fitted line adds a clause ending in a comma, and the
    // closing words after the loop complete it. The distances come from a.fitted, thus from before
    // the implied offset is applied.
    if (!a.offsetFitted && s.implied.ok) {
        out << "note\tone order: the offset is held at 0;";
        for (const science::FittedLine& f : a.fitted)
            out << " " << science::lineNameText(f.line) << " lies "
                << fixedText(f.lambda - f.tabulated, 3) << " pm from the table,";
        out << " as an offset of " << fixedText(s.implied.offset, 4) << " deg gives\n";
    }
    // An empty text from scatterNote means there is nothing to say about the scale, and the row is
    // dropped rather than printed blank.
    if (const std::string scatter = analysis::scatterNote(a.errorScale); !scatter.empty())
        out << "note\t" << scatter << "\n";
    out << "note\t" << analysis::weightingNote(a.timed) << "\n";
    if (truncated)
        out << "note\tthe file holds more than " << core::maxSpectrumPoints << " points: the first "
            << core::maxSpectrumPoints << " were read\n";
}

}  // namespace

namespace {

// The onset model's rows after the flank rule's: h with its statistical
// and its method sigma, how far both lie from the tabulated h, whether the
// limits agree, and h again with each file's own zero.
void printOnset(const analysis::DuaneHuntResult& dh, const std::vector<std::string>& inputs,
                std::ostream& out) {
    // Each series' onset limit: its row names the series (FILE:N with several files).
    for (const analysis::DuaneHuntRow& row : dh.rows) {
        const science::OnsetLimit& on = row.onset;
        // A series without an onset gets no row and no reason here, unlike the flank rule's table,
        // which keeps a row for each one left out.
        if (on.problem != science::OnsetProblem::None) continue;
        // row.file indexes `inputs` and row.series counts from 0, so series index 2 is shown as
        // "series 3", or as "a.xry:3" when several files were named, the form the command line
        // takes.
        out << "lambda_min_onset_pm\t" << fixedText(on.lambdaMin, 3) << "\t"
            << fixedText(on.sigma, 3) << "\t"
            << (inputs.size() > 1 ? inputs[row.file] + ":" : std::string("series "))
            << row.series + 1 << ", blur " << fixedText(on.blur, 3) << " pm\n";
    }
    const science::PlanckFit& o = dh.onsetFit;
    const bool ok = o.line.status == science::FitStatus::Ok;
    // Without a fit the value and sigma cells stay empty and the reason goes into the fourth
    // column, so a script reading by column never takes the words for a number.
    out << "h_onset_1e-34Js\t"
        << (ok ? fixedText(o.h * 1e34, 4) + "\t" + fixedText(o.sigmaH * 1e34, 4)
               : std::string("\t\tfewer than two series give an onset"))
        << "\n";
    out << "h_method_sigma_1e-34Js\t"
        << (std::isfinite(dh.methodSigma) ? fixedText(dh.methodSigma * 1e34, 4) : std::string())
        << "\n";
    // The value of h fixed by definition in the SI, in J s. The results are compared with it; it
    // does not enter the fits here.
    const double tabulated = 6.62607015e-34;
    // The absolute part is in units of 1e-34 J s, the other in percent: h = 6.70e-34 gives "0.074
    // (1.1 %)". A value below the tabulated one shows a minus, one above it no sign.
    const auto deviation = [&](const science::PlanckFit& f) {
        return fixedText((f.h - tabulated) * 1e34, 3) + " (" +
               fixedText(100 * (f.h - tabulated) / tabulated, 1) + " %)";
    };
    // Only the onset fit needs testing here: printDuaneHunt calls this function after it has found
    // dh.fit to be Ok, and the flank rule's deviation relies on that.
    if (ok) {
        out << "note\tthe onset model gives h " << deviation(o) << " from the tabulated 6.62607015";
        out << ", the flank rule " << deviation(dh.fit) << "\n";
        out << "note\tonset model: Kramers shape, window to 60 % of the first maximum, free blur; "
               "method sigma: the spread over "
            << dh.variants.size() << " flank bands, windows and shapes\n";
    }
    // The flag is decided in the analysis; this prints the two figures behind it, with "-" for an
    // onset chi2/ndf that is not finite.
    if (dh.inconsistent)
        out << "note\tinconsistent: the series disagree (chi2/ndf of the limits' line above 2: "
            << (std::isfinite(o.line.chi2PerNdf) ? fixedText(o.line.chi2PerNdf, 2)
                                                 : std::string("-"))
            << " onset model, " << fixedText(dh.fit.line.chi2PerNdf, 2) << " flank rule)\n";
    // With no zero fitted in any file there is nothing to correct by, so the corrected h and the
    // list of zeros are both passed over.
    if (!dh.anyZero) {
        out << "note\tno file's zero could be fitted: no scan reaches the anode's K alpha and K "
               "beta\n";
        return;
    }
    const science::PlanckFit& c = dh.correctedFit;
    if (c.line.status == science::FitStatus::Ok)
        out << "h_onset_line_corrected_1e-34Js\t" << fixedText(c.h * 1e34, 4) << "\t"
            << fixedText(c.sigmaH * 1e34, 4) << "\n";
    // dh.zeros runs parallel to `inputs`, one entry per file named and in the same order; the
    // index i is used for both.
    for (std::size_t i = 0; i < dh.zeros.size(); ++i) {
        const analysis::FileZero& z = dh.zeros[i];
        out << "note\tzero of " << inputs[i] << ": "
            << (z.fitted ? fixedText(z.offset, 4) + " +- " + fixedText(z.sigma, 4) +
                               " deg from the lines of series " + std::to_string(z.series + 1)
                         : std::string("none (its scan does not reach K alpha and K beta)"))
            << "\n";
    }
}

}  // namespace

// Works in stages: split the names, read and parse every file, analyse them together, check that
// each file contributed, and only then print. Refusals up to the heading therefore leave `out`
// untouched; the one after it, for a missing constant, comes when the table is already written.
int printDuaneHunt(const std::vector<std::string>& named, const core::ReferenceParams& reference,
                   std::ostream& out, std::ostream& err) {
    if (named.empty()) return refuse(err, "no measurement file");
    // FILE:N names series N of FILE alone.
    std::vector<std::string> inputs;
    // Runs parallel to `inputs`: the index from 0 of the one series asked for, or a negative
    // number for the whole file. The refusal below adds 1 to get back the number the user typed.
    std::vector<int> only;
    for (const std::string& n : named) {
        const NamedFile f = splitSeries(n);
        inputs.push_back(f.path);
        only.push_back(f.series);
    }
    // Every file is read and checked before anything is printed.
    std::vector<files::XryFile> parsed(inputs.size());
    std::vector<analysis::DuaneHuntFile> files;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        std::string why;
        const std::optional<std::string> bytes = readWholeFile(input, why);
        if (!bytes) return refuse(err, why);
        // Tested before parsing so that a file of another kind is told so plainly, instead of
        // getting the parser's complaint about some line.
        if (!startsAsXry(*bytes))
            return refuse(err, input + ": not a measurement file (its first line is not XR01)");
        if (!parseMeasurement(input, *bytes, parsed[i], why)) return refuse(err, why);
        // The entry keeps a pointer into `parsed`, which got its full size before the loop.
        // Growing that vector here with push_back could move its elements and leave the earlier
        // pointers dangling.
        files.push_back({&parsed[i], input, only[i]});
    }
    const analysis::DuaneHuntResult dh = analysis::duaneHunt(files, reference);
    // One file without rows refuses the whole run, even if the others have good series, so a
    // result never silently rests on fewer files than were named.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (dh.rowsOf(i) == 0)
            return refuse(err,
                          inputs[i] + (only[i] >= 0 ? ": series " + std::to_string(only[i] + 1) +
                                                          " has no points or no tube voltage"
                                                    : std::string(": no series with points "
                                                                  "and a tube voltage")));

    // With several files a first column names each row's file.
    const bool several = inputs.size() > 1;
    out << (several ? "file\t" : "")
        << "series\tU_kV\tdt_s\tlambda_min_pm\tsigma_pm\te_U_lambda_min_over_c_1e-34Js\tflank_"
           "points\tbackground_per_s\tnote\n";
    for (const analysis::DuaneHuntRow& row : dh.rows) {
        // Rows refer to their series by file and series index, so `parsed` must stay unchanged
        // after the analysis. Voltage and counting time are printed as the text the file holds,
        // not as converted numbers.
        const files::XrySeries& s = parsed[row.file].series[row.series];
        const science::ShortWavelengthLimit& lim = row.limit;
        if (several) out << inputs[row.file] << "\t";
        out << row.series + 1 << "\t" << s.voltage << "\t" << s.countingTime << "\t";
        // A series left out keeps its place in the table: three empty cells stand for the limit,
        // its sigma and the product, so flank points, background and note fall under their own
        // headings.
        if (row.reason != analysis::DuaneHuntReason::None) {
            out << "\t\t\t" << lim.flankPoints << "\t" << fixedText(lim.background, 2)
                << "\tleft out: " << analysis::reasonCommandText(row.reason) << "\n";
            continue;
        }
        // Each row also shows the h that its limit alone would give: 35 kV with 35.42 pm comes to
        // about 6.625. The closing tab leaves the note cell empty.
        out << fixedText(lim.lambdaMin, 3) << "\t" << fixedText(lim.sigma, 3) << "\t"
            << fixedText(science::planckFromLimit(row.kV, lim.lambdaMin) * 1e34, 4) << "\t"
            << lim.flankPoints << "\t" << fixedText(lim.background, 2) << "\t\n";
    }
    const science::PlanckFit& p = dh.fit;
    // The onset rows are not printed on this path either. dh.kV has one entry per series that gave
    // a limit, here none or one, which picks the wording of the refusal.
    if (p.line.status != science::FitStatus::Ok) {
        out << "h_1e-34Js\t\t\tfewer than two series give a limit\n";
        out << "series_used\t" << dh.kV.size() << "\n";
        // The table stands, but no constant came of it.
        return refuse(err, "no Planck constant: " +
                               std::string(dh.kV.empty() ? "no series gives a limit"
                                                         : "one series alone gives a limit"));
    }
    // The factor 1e34 goes with the unit in the row's name; the two must change together, for
    // sigma as well.
    out << "h_1e-34Js\t" << fixedText(p.h * 1e34, 4) << "\t" << fixedText(p.sigmaH * 1e34, 4)
        << "\n";
    out << "k_pm_kV\t" << fixedText(p.k, 2) << "\t" << fixedText(p.sigmaK, 2) << "\n";
    out << "lambda_min_intercept_pm\t" << fixedText(p.l0, 3) << "\t" << fixedText(p.sigmaL0, 3)
        << "\n";
    out << "chi2_per_ndf\t" << fixedText(p.line.chi2PerNdf, 2) << "\n";
    out << "series_used\t" << p.used << "\n";
    printOnset(dh, inputs, out);
    return 0;
}

namespace {

// The rows of --doublet after the set-up: how the doublet was fitted, then
// its constants.
void printDoublet(const science::DoubletFit& d, std::ostream& out) {
    out << "note\tK alpha doublet of order " << d.order << " fitted over " << fixedText(d.from, 2)
        << " to " << fixedText(d.to, 2) << " deg (" << d.points << " points), "
        << analysis::weightingNote(d.timed) << "\n";
    if (!d.separationFree)
        out << "note\tthe separation held at the tabulated one (K alpha seen as one line)\n";
    if (const std::string scatter = analysis::scatterNote(d.errorScale); !scatter.empty())
        out << "note\tdoublet: " << scatter << "\n";
    // Negated so that a NaN sigma also counts as not resolved. A ratio of 0.5 with sigma 0.1
    // passes in silence; with sigma 0.6 the note is written.
    if (!(d.sigmaRatio < d.ratio))
        out << "note\tthe two lines are not resolved: their ratio is not determined\n";
    out << "doublet_width_deg\t" << fixedText(d.width, 4) << "\t" << fixedText(d.sigmaWidth, 4)
        << "\n";
    // The cell stays empty for an unweighted fit, or when no degrees of freedom are left, which
    // also keeps the division from being by zero.
    out << "doublet_chi2_per_ndf\t"
        << (d.fit.weighted && d.ndf > 0 ? fixedText(d.chi2 / d.ndf, 2) : "") << "\n";
    out << "Ka1_pm\t" << fixedText(d.lambda1, 4) << "\t" << fixedText(d.sigma1, 4) << "\t"
        << fixedText(d.tabulated1, 3) << "\n";
    out << "Ka2_pm\t" << fixedText(d.lambda2, 4) << "\t" << fixedText(d.sigma2, 4) << "\t"
        << fixedText(d.tabulated2, 3) << "\n";
    // This row ends after the sigma; the wavelengths and the separation have a tabulated value as
    // a further column.
    out << "ratio\t" << fixedText(d.ratio, 4) << "\t" << fixedText(d.sigmaRatio, 4) << "\n";
    out << "separation_pm\t" << fixedText(d.separation, 4) << "\t"
        << fixedText(d.sigmaSeparation, 4) << "\t" << fixedText(d.tabulatedSeparation(), 3) << "\n";
}

}  // namespace

// Both kinds of file are brought to the same vectors of angle and rate, and from there on one path
// serves them. Everything that can refuse the spectrum itself comes before the heading line; a
// failed doublet refuses after the table.
int printLines(const std::string& input, int series, bool fitTwoD,
               const core::ReferenceParams& reference, std::ostream& out, std::ostream& err,
               bool doublet) {
    std::string why;
    const std::optional<std::string> bytes = readWholeFile(input, why);
    if (!bytes) return refuse(err, why);
    std::vector<double> angle, rate, lambda;
    // These starting values stay as they are for a spectrum text file, which supplies none of the
    // three: NaN for an unknown counting time and voltage, 0 for no stored 2d.
    double dt = std::nan(""), kV = std::nan(""), stored = 0;
    bool truncated = false;
    // The content decides which reader is used, not the extension, so a renamed measurement file
    // is still read as one.
    if (startsAsXry(*bytes)) {
        files::XryFile x;
        if (!parseMeasurement(input, *bytes, x, why)) return refuse(err, why);
        const int n = static_cast<int>(x.series.size());
        int k = series - 1;
        if (series == 0) {
            // When every series is empty the search stops at n, which the check below refuses, so
            // no separate case is needed.
            k = 0;
            while (k < n && x.series[static_cast<std::size_t>(k)].valueCount == 0) ++k;
        }
        // The range is tested before the index is used, and a negative `series` is caught by k <
        // 0. Asking for series 5 of a file of 3 gives k = 4 and "no series 5 with points (the file
        // has 3)".
        if (k < 0 || k >= n || x.series[static_cast<std::size_t>(k)].valueCount == 0)
            return refuse(err, input + ": no series " +
                                   (series == 0 ? std::string("with points")
                                                : std::to_string(series) + " with points") +
                                   " (the file has " + std::to_string(n) + ")");
        files::XryPoints pts;
        int code = 0;
        const files::XrySeries& s = x.series[static_cast<std::size_t>(k)];
        if (!files::seriesPoints(x, k, static_cast<int>(s.valueCount), pts, code,
                                 reference.crystalTwoD))
            return refuse(err, input + ": an angle or a wavelength out of range");
        angle.assign(pts.angle.begin(), pts.angle.end());
        rate.assign(pts.rate.begin(), pts.rate.end());
        dt = positive(s.countingTime);
        kV = positive(s.voltage);
        stored = x.twoD;
    } else {
        // Both 0 and 1 mean the one series a text file has.
        if (series > 1) return refuse(err, input + ": a spectrum file holds one series");
        const files::TextSpectrum t = files::parseSpectrumText(std::string_view(*bytes));
        // A truncated text is accepted: the points read are analysed and a note at the end tells
        // of the cut. Any other ending refuses the file, with the line where reading stopped.
        if (t.end != files::TextEnd::Complete && t.end != files::TextEnd::Truncated)
            return refuse(err, input + ": line " + std::to_string(t.line) +
                                   ": not a spectrum of three columns");
        angle.assign(t.points.angle.begin(), t.points.angle.end());
        rate.assign(t.points.rate.begin(), t.points.rate.end());
        // Filled for text files alone; with a measurement file `lambda` stays empty and the
        // analysis gets no wavelength column.
        lambda.assign(t.points.lambda.begin(), t.points.lambda.end());
        truncated = t.end == files::TextEnd::Truncated;
    }
    // Checks the anode of the settings before any analysis. The set-up may settle on another one,
    // which is why the doublet looks its lines up again by setup.anode.
    if (!science::anodeLines(science::elementNumber(reference.anode)))
        return refuse(err, "no tabulated lines of the anode " + reference.anode);
    science::LineSetupInput in;
    in.angle = angle;
    in.rate = rate;
    in.lambda = lambda;
    in.countingTime = dt;
    in.tubeVoltage = kV;
    in.storedTwoD = stored;
    in.anode = reference.anode;
    in.anodeSet = reference.anodeSet;
    in.crystal = reference.crystal;
    in.crystalTwoD = reference.crystalTwoD;
    in.crystalSet = reference.crystalSet;
    in.mode = fitTwoD ? science::LineFitMode::TwoD : science::LineFitMode::Wavelengths;
    const science::LineSetup setup = science::analyseLineSetup(in);
    const science::LineAnalysis& a = setup.lines;
    // The last refusal before output begins.
    if (!a.ok) return refuse(err, input + ": " + a.problem);
    const bool fitted = setup.twoDFrom == science::SetupSource::Fitted;
    out << "n\tline\tangle_deg\tsigma_deg\twidth_deg\tlambda_pm\tsigma_pm\ttabulated_pm\n";
    // One row per line and order, so a line seen in two orders has two rows here; the line_..._pm
    // rows after them give the fitted wavelength by line.
    for (const science::AssignedLine& l : a.lines) {
        out << l.order << "\t" << science::lineNameText(l.line) << "\t"
            << fixedText(l.peak.centre, 4) << "\t" << fixedText(l.peak.sigmaCentre, 4) << "\t"
            << fixedText(l.peak.width, 4) << "\t" << fixedText(l.lambda, 3) << "\t"
            << fixedText(l.sigma, 3) << "\t" << fixedText(l.tabulated, 3) << "\n";
    }
    for (const science::FittedLine& f : a.fitted) {
        out << "line_" << science::lineNameText(f.line) << "_pm\t" << fixedText(f.lambda, 3) << "\t"
            << fixedText(f.sigma, 3) << "\t" << fixedText(f.tabulated, 3) << "\n";
    }
    // A held offset is written as 0 with an empty sigma and the reason in the column after it, so
    // that it cannot be read as a measured zero.
    if (a.offsetFitted)
        out << "offset_deg\t" << fixedText(a.offset, 4) << "\t" << fixedText(a.sigmaOffset, 4)
            << "\n";
    else
        out << "offset_deg\t0\t\theld (no line in two orders)\n";
    // The word "given" marks a 2d that was put in and not fitted.
    out << "two_d_pm\t" << fixedText(a.twoD, 3) << "\t" << fixedText(a.sigmaTwoD, 3)
        << (fitted ? "\n" : "\tgiven\n");
    out << "chi2_per_ndf\t" << (a.ndf > 0 ? fixedText(a.chi2 / a.ndf, 2) : "") << "\n";
    out << "peaks_found\t" << a.peaks.size() << "\n";
    printLineSetup(setup, truncated, out);
    if (doublet) {
        const std::optional<science::AnodeLines> lines =
            science::anodeLines(science::elementNumber(setup.anode));
        // Without tabulated lines no fit is tried and the reason is set by hand, so both failures
        // leave through the same refusal below.
        science::DoubletFit d;
        if (lines)
            d = science::fitKAlphaDoublet(angle, rate, dt, a, *lines);
        else
            d.problem = "no tabulated lines of the anode";
        // The lines' table stands without the doublet.
        if (!d.ok) return refuse(err, input + ": no K alpha doublet: " + d.problem);
        printDoublet(d, out);
    }
    return 0;
}

}  // namespace app
