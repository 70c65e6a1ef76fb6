/*
 * Sorts a set of files by their contents, runs the analyses that suit each one and gathers the
 * results with their warnings. The main function first parses each file and finds the set-up of
 * its spectra, then looks across files for a single-voltage set, absorber scans by anode, and
 * filtered and unattenuated pairs. The parsed data and the results lie in two parallel vectors, so
 * a file index is good for both. The later stages depend on the earlier ones: grouping needs the
 * anode found from the lines, and pairing needs the set-ups and the absorber elements.
 */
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
#include "platform/headless.h"
#include "science/reference_data.h"
#include "vga/screen.h"

namespace analysis {

namespace {

// Stands for a value that is not known. The code detects it with std::isfinite, so it must never
// be a finite number.
constexpr double kNaN = science::kNoFitValue;

// A positive number of a series' parameter line, or NaN.
double positive(const std::string& text) {
    const double v = core::parseNumber(text);
    return std::isfinite(v) && v > 0 ? v : kNaN;
}

// A value that is not finite gives an empty string, so callers that must not print a gap test the
// value first. fixed(12.34, 1) gives "12.3".
std::string fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// "30 kV" in a heading: 30; NaN when it says none (or two different ones).
double voltageOfHeading(const std::string& heading) {
    // Stays NaN until a first voltage is read. "30 kV" written twice gives 30, while "30 kV and 35
    // kV" gives NaN, since neither can be preferred.
    double found = kNaN;
    for (std::size_t k = heading.find("kV"); k != std::string::npos;
         k = heading.find("kV", k + 2)) {
        // Walks backwards from the unit: first over spaces, then over digits and dots. In "U = 30
        // kV" the unit is at 7, end stops at 6 and start at 4, which leaves "30".
        std::size_t end = k;
        while (end > 0 && heading[end - 1] == ' ') --end;
        std::size_t start = end;
        while (start > 0 && (std::isdigit(static_cast<unsigned char>(heading[start - 1])) != 0 ||
                             heading[start - 1] == '.'))
            --start;
        if (start == end) continue;
        const double v = core::parseNumber(heading.substr(start, end - start));
        // Written as a negation so that a NaN from the parser is skipped along with zero.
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
        // kV is filled for a series of a measurement file alone; a text file has just headingKV. A
        // series gets the same value in both, so headingKV can be read for either kind.
        double kV = kNaN, headingKV = kNaN, countingTime = kNaN;
        double storedTwoD = 0, usedTwoD = 0;
    };
    std::vector<Points> spectra;
};

// Looks at the first line only. Without a line end, end is npos and substr takes the whole
// content.
bool startsAsXry(const std::string& bytes) {
    const std::size_t end = bytes.find_first_of("\r\n");
    return files::isXryMagic(std::string_view(bytes).substr(0, end));
}

// Tries the kinds in a fixed order: unreadable, measurement, spectrum, table. The first that fits
// decides, and what fits none stays Other. Problems go to warnings and do not stop the set.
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
        // A file that fails to parse keeps the kind Measurement but has no spectra, and its xry is
        // emptied so that no partial content remains. The later stages pass over it because its
        // spectra are empty.
        if (!files::parseXry(reader, p.xry, problem, static_cast<std::size_t>(-1))) {
            warnings.push_back("line " + std::to_string(problem.line) + ": " + problem.reason);
            p.xry = files::XryFile{};
            return p;
        }
        for (std::size_t k = 0; k < p.xry.series.size(); ++k) {
            const files::XrySeries& s = p.xry.series[k];
            // An empty series is left out, yet the numbering still follows the file: if series 2
            // is empty, the spectra are numbered 1 and 3.
            if (s.valueCount == 0) continue;
            files::XryPoints pts;
            int code = 0;
            Parsed::Points sp;
            sp.series = static_cast<int>(k) + 1;
            // One bad series costs only itself: it is dropped with a warning and the others are
            // still analysed.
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
    // A truncated spectrum is still used, with a warning. One without points falls through to the
    // table test below.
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
    // One column is not enough for a table; such a file stays Other. No points are kept for a
    // table, so it takes part in no analysis.
    if (files::parseTable(f.bytes, table, problem) && table.columns >= 2) {
        p.kind = AutoKind::RateTable;
        p.heading = f.bytes.substr(0, f.bytes.find_first_of("\r\n"));
    }
    return p;
}

// Only the plus sign has to be added, as a negative number prints its own: 0.0123 gives "+1.23 %"
// and -0.005 gives "-0.50 %".
std::string percent(double relative) {
    return (relative >= 0 ? "+" : "") + fixed(100 * relative, 2) + " %";
}

// The set-up's disagreements and doubts, as --lines notes them.
void setupWarnings(const science::LineSetup& s, const std::string& where,
                   std::vector<std::string>& warnings) {
    const science::LineAnalysis& a = s.lines;
    // An empty string or a value that is not finite means there is nothing to report, so each note
    // is added only when its field is filled.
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
    // The deviation is given twice, relative and in sigmas. A line found at 154.77 with 154.00
    // tabulated and a sigma of 0.35 reads "+0.50 %, 2.2 sigma".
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
    // Takes the first spectrum whose anode was really identified from its lines. An anode that was
    // set or assumed does not count, so callers can tell a finding from a default.
    for (const AutoSpectrum& s : r.spectra)
        if (s.setup.lines.ok && s.setup.anodeFrom == science::SetupSource::Lines)
            return s.setup.anode;
    return "";
}

// The apparatus a file's other analyses take: the user's, else the anode its
// lines are of.
core::ReferenceParams referenceOf(const AutoFileResult& r, const core::ReferenceParams& user) {
    // The anode found is marked as set, so the analysis that receives this copy takes it as given.
    // An anode set by the user is never replaced.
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
    // Rows count series from 0 and the warnings from 1, hence the + 1.
    for (const DuaneHuntRow& row : dh.rows)
        if (row.reason != DuaneHuntReason::None) left[row.reason].push_back(row.series + 1);
    for (const auto& [reason, series] : left) {
        std::string list;
        for (std::size_t k = 0; k < series.size(); ++k) {
            // A number with direct neighbours on both sides is replaced by one dash. For 1, 2, 3,
            // 5: "1", then 2 adds "-", 3 follows the dash without a comma, and 5 gives "1-3,5".
            // Two neighbours alone stay "1,2". This needs the series in ascending order; list is
            // not empty here, since the first number is always written.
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
    // Wavelengths are handed on only when the file itself has them as a column. Those computed
    // from the angles are left out, so that they do not pass for independent data.
    if (s.columns) scan.lambda = s.lambda;
    scan.countingTime = p.kind == AutoKind::Measurement ? s.countingTime : kNaN;
    return scan;
}

// Words of a name or heading that say a scan went through an absorber, and
// those that say it did not.
bool mentions(const std::string& text, std::initializer_list<const char*> words) {
    // Lowers a copy of the text byte by byte, so the words searched for must be given in lower
    // case.
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* w : words)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}
bool saysUnattenuated(const std::string& name, const std::string& heading) {
    for (const std::string* t : {&name, &heading})
        if (mentions(*t, {"no filter", "nofilter", "no-filter", "no absorber", "no-absorber",
                          "noabsorber", "without", "ohne", "sin filtro", "baseline"}))
            return true;
    return false;
}
bool saysAbsorber(const std::string& name, const std::string& heading) {
    // The negative phrases must be tested first, because "no filter" also contains "filter". One
    // such phrase in either the name or the heading outweighs an absorber word in the other.
    if (saysUnattenuated(name, heading)) return false;
    for (const std::string* t : {&name, &heading})
        if (mentions(*t, {"absorber", "filter", "foil", "absorbent", "filtro", "folie"}))
            return true;
    return false;
}

// The spectra of a pair in a state of their own, computed as the Calcular
// commands compute them (Parámetros at their defaults); no error is shown.
struct PairState {
    // The ui is built from screen and platform. Members are initialised in the order they are
    // declared, so ui has to stay last.
    PairState()
        : st(std::make_unique<core::ProgramState>()), platform({}, nullptr), ui{screen, platform} {
        st->errorPolicy = core::ErrorPolicy::Startup;
    }
    std::unique_ptr<core::ProgramState> st;
    vga::Screen screen;
    platform::HeadlessPlatform platform;
    toolkit::Ui ui;
};

// Fills the program's arrays, which count from 1, from vectors that count from 0. Points beyond
// maxSpectrumPoints are dropped, and lambda must be as long as angle.
void loadSpectrum(const Parsed::Points& p, core::Spectrum& s) {
    s = core::Spectrum{};
    const int n = std::min<int>(static_cast<int>(p.angle.size()), core::maxSpectrumPoints);
    for (int i = 1; i <= n; ++i) {
        s.angle[i] = static_cast<float>(p.angle[static_cast<std::size_t>(i - 1)]);
        s.rate[i] = static_cast<float>(p.rate[static_cast<std::size_t>(i - 1)]);
        s.lambda[i] = static_cast<float>(p.lambda[static_cast<std::size_t>(i - 1)]);
    }
    s.count = static_cast<std::int16_t>(n);
    s.countingTime =
        std::isfinite(p.countingTime) ? static_cast<float>(p.countingTime) : core::noValue;
    s.tubeVoltage = std::isfinite(p.kV) ? static_cast<float>(p.kV) : core::noValue;
    // With a wavelength column the wavelengths do not rest on a 2d, so it is set to 0 here.
    s.twoD = p.columns ? 0 : p.usedTwoD;
    s.twoDStored = p.storedTwoD > 0;
    s.loaded = 1;
}

bool sameSetup(const AutoSpectrum& a, const AutoSpectrum& b) {
    const science::LineSetup &x = a.setup, &y = b.setup;
    // The two values of 2d may differ by 0.2 %: 402.8 and 403.4 pass, 402.8 and 404.0 do not. The
    // negated form also rejects a NaN ratio, for example when both are 0.
    if (!(std::fabs(x.twoD / y.twoD - 1) <= 0.002)) return false;
    const auto known = [](const science::LineSetup& s) {
        return s.anodeFrom == science::SetupSource::Lines ||
               s.anodeFrom == science::SetupSource::User;
    };
    // Anodes are compared only when both come from the lines or the user; a merely assumed one
    // must not separate two scans. In the same way, an unknown voltage on either side does not
    // prevent a match.
    if (known(x) && known(y) && x.anode != y.anode) return false;
    if (std::isfinite(a.kV) && std::isfinite(b.kV) && a.kV != b.kV) return false;
    return true;
}

// The zero offset of a spectrum's lines (0 when they give none).
double offsetOf(const science::LineSetup& s) {
    // The offset is in degrees. One fitted with the lines comes first, then the implied one, and 0
    // means that no correction is made.
    if (!s.lines.ok) return 0;
    if (s.lines.offsetFitted) return s.lines.offset;
    return s.implied.ok ? s.implied.offset : 0;
}

// The transmission and the lambda-cube law of a pair. The stretch is chosen
// without the user: the longest run of consecutive points of ln mu that have
// a value, a transmission from 0.1 to below 1, lie (the voltage known, the
// wavelength with the unattenuated lines' offset) between 1.15 lambda_min
// and 0.95 of 2 lambda_min, more than three widths from every peak of the
// unattenuated spectrum, and on one side of every edge of the filter; at
// least five points.
void computePair(PairState& ps, const Parsed::Points& u, const AutoSpectrum& us,
                 const Parsed::Points& a, AutoPair& pair) {
    core::ProgramState& st = *ps.st;
    // The state is shared by all pairs, so the parameters are set back and both spectra
    // overwritten before anything is computed. The curve functions below read from st and write to
    // it, so their order matters.
    st.params = core::AnalysisParams{};
    loadSpectrum(u, st.unattenuated);
    loadSpectrum(a, st.attenuated);
    RunErrors errors(st, ps.ui);
    // With two points or fewer the pair is still reported, but with empty vectors and this
    // warning.
    if (transmissionCurve(st, errors) <= 2) {
        pair.warnings.push_back("no transmission: the unattenuated scan brackets too few points");
        return;
    }
    attenuationCoefficients(st, errors);
    lnLnValues(st, errors);
    const core::Curve& t = st.curves.transmission;
    const core::Curve& law = st.curves.lambdaLaw;
    // Entry k - 1 belongs to point k of the transmission curve. Its attenuatedPoint counts from 1
    // and leads back to the angle in the attenuated scan.
    const std::vector<TransmissionRates> rates = transmissionRates(st);
    // The points are copied out before a stretch is chosen, so the transmission is in the result
    // even when no S can be given. The program's marker for a missing value becomes NaN on the
    // way.
    for (int k = 1; k <= t.count; ++k) {
        pair.lambda.push_back(t.x[k]);
        pair.T.push_back(t.y[k]);
        pair.sigmaT.push_back(core::hasValue(t.dy[static_cast<std::size_t>(k)])
                                  ? t.dy[static_cast<std::size_t>(k)]
                                  : kNaN);
        const auto value = [](float v) { return core::hasValue(v) ? double{v} : kNaN; };
        pair.lnLambda.push_back(value(law.x[k]));
        pair.lnMu.push_back(value(law.y[k]));
        pair.sigmaLnMu.push_back(value(law.dy[static_cast<std::size_t>(k)]));
    }
    const double twoD = us.setup.twoD > 0 ? us.setup.twoD : u.usedTwoD;
    const double offset = offsetOf(us.setup);
    // The unattenuated scan's voltage is preferred; the attenuated scan's heading fills in when it
    // is unknown.
    const double kV = std::isfinite(us.kV) ? us.kV : a.headingKV;
    const double lambdaMin = std::isfinite(kV) ? science::lambdaMinForVoltage(kV) : kNaN;
    std::vector<double> edges;
    if (pair.Z > 0)
        for (const science::Edge& e : science::absorptionEdges(pair.Z)) edges.push_back(e.lambda);
    // Takes the wavelength back to an angle, removes the offset and converts again. With 2d = 400
    // pm and an offset of 0.5 degrees, 200 pm is 30 degrees, and 29.5 degrees gives 197.0 pm. The
    // clamp keeps the argument within the domain of asin.
    const auto corrected = [&](double lambda) {
        if (!(twoD > 0) || offset == 0) return lambda;
        const double angle = std::asin(std::clamp(lambda / twoD, -1.0, 1.0)) - offset * M_PI / 180;
        return twoD * std::sin(angle);
    };
    const auto admissible = [&](int k) {
        if (!core::hasValue(law.x[k]) || !core::hasValue(law.y[k])) return false;
        // Near T = 1 the logarithm of -ln T diverges, and at T >= 1 it does not exist, so such
        // points cannot enter the law.
        if (!(t.y[k] >= 0.1f && t.y[k] < 1)) return false;
        const double lc = corrected(t.x[k]);
        // For lambda_min = 40 pm this keeps 46 to 76 pm. From 2 lambda_min on, the second order of
        // shorter wavelengths can be reflected at the same angle and falsify the transmission. An
        // unknown voltage skips the test here, but then no fit is made below.
        if (std::isfinite(lambdaMin) && !(lc > 1.15 * lambdaMin && lc < 0.95 * 2 * lambdaMin))
            return false;
        const double angle = a.angle[static_cast<std::size_t>(
            rates[static_cast<std::size_t>(k - 1)].attenuatedPoint - 1)];
        // Peaks are compared by measured angle, without the offset, because their centres come
        // from the same uncorrected scale.
        for (const science::SpectrumPeak& p : us.setup.lines.peaks)
            if (std::fabs(angle - p.centre) < 3 * p.width) return false;
        return true;
    };
    const auto across = [&](int k) {  // an edge between points k-1 and k
        const double l0 = corrected(t.x[k - 1]), l1 = corrected(t.x[k]);
        // The product is negative when the edge lies between the two points and 0 when it falls on
        // one of them; both count as crossing.
        for (double e : edges)
            if ((l0 - e) * (l1 - e) <= 0) return true;
        return false;
    };
    // These start values make an empty run of length 0, so the first admissible point already
    // replaces them.
    int bestA = 0, bestB = -1;
    for (int k = 1, start = 0; k <= t.count; ++k) {
        if (!admissible(k)) {
            start = 0;
            continue;
        }
        // The test of start comes first so that across is asked only when point k - 1 belongs to
        // the run; at k = 1 there is no point before it. Crossing an edge starts a new run at k
        // instead of ending the search.
        if (start == 0 || across(k)) start = k;
        // Only a longer run replaces the best, so of two equal ones the first stays. With points 2
        // to 4 and 6 to 9 admissible, 2 to 4 is held until k = 9, when 9 - 6 = 3 exceeds 4 - 2 =
        // 2.
        if (k - start > bestB - bestA) {
            bestA = start;
            bestB = k;
        }
    }
    if (!std::isfinite(lambdaMin)) {
        pair.warnings.push_back(
            "no S: the tube voltage is not known, so the stretch cannot be "
            "kept between lambda_min and 2 lambda_min");
        return;
    }
    if (bestB - bestA + 1 < 5) {
        pair.warnings.push_back(
            "no S: no stretch of five points or more clear of the lines, "
            "the edges, lambda_min, 2 lambda_min and T < 0.1");
        return;
    }
    std::vector<float> x, y;
    std::vector<double> sigma;
    for (int k = bestA; k <= bestB; ++k) {
        x.push_back(law.x[k]);
        y.push_back(law.y[k]);
        sigma.push_back(law.dy[static_cast<std::size_t>(k)]);
    }
    pair.law = science::fitLambdaLaw(x, y, sigma);
    // If the fit with sigmas does not succeed, it is repeated without them. The warning below
    // tells which of the two was used. When both fail, from and to stay NaN.
    if (pair.law.line.status != science::FitStatus::Ok) pair.law = science::fitLambdaLaw(x, y, {});
    if (pair.law.line.status != science::FitStatus::Ok) return;
    pair.errorScale = pair.law.line.report.errorScale();
    pair.from = t.x[bestA];
    pair.to = t.x[bestB];
    pair.warnings.push_back(
        "S over " + std::to_string(bestB - bestA + 1) + " points, " + fixed(pair.from, 1) + " to " +
        fixed(pair.to, 1) + " pm, " + (pair.law.line.weighted ? "weighted" : "unweighted") +
        (pair.errorScale > 1 ? ", sigma x " + fixed(pair.errorScale, 1) + " from the scatter"
                             : std::string()));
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
    // Reached only by a value outside the enumeration; the switch has no default.
    return "other";
}

AutoSetResult analyseAutomatically(std::span<const AutoFile> input,
                                   const core::ReferenceParams& reference) {
    AutoSetResult out;
    std::vector<Parsed> parsed;
    parsed.reserve(input.size());
    // Without tabulated lines for the anode the search for lines is not run at all, and every
    // spectrum gets the reason as its problem.
    const bool anodeKnown =
        science::anodeLines(science::elementNumber(reference.anode)).has_value();

    // Each file alone: the set-up and the lines of every spectrum, the
    // Duane-Hunt limits of a measurement file.
    for (const AutoFile& f : input) {
        AutoFileResult r;
        r.name = f.name;
        // One entry is added here and one to out.files at the end of each pass, also for
        // unreadable files, so that the indices agree in the stages below.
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
                // Only a voltage from a measurement file is passed on; one read from a text
                // heading is kept in s.kV and used later for pairing.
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
            // Must follow the loop over the spectra, as referenceOf looks for the anode in
            // r.spectra.
            DuaneHuntResult dh = duaneHunt(std::span(&file, 1), referenceOf(r, reference), false);
            // Without rows the result is discarded, which also keeps the file out of the
            // single-voltage set below.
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
            // A set counts each voltage once: series at 30, 30 and 30 kV leave one entry and the
            // file qualifies, while 30 and 35 kV leave two and it does not.
            std::set<double> kV;
            for (const AutoSpectrum& s : r.spectra)
                if (std::isfinite(s.kV)) kV.insert(s.kV);
            if (kV.size() != 1) continue;
            const core::ReferenceParams ref = referenceOf(r, reference);
            // Files are grouped by text, the anode and 2d to two decimals, as in "Mo 402.80".
            // Differences of 2d that vanish in the rounding do not split a group.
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
            // Of groups of equal size the first in key order stays.
            out.duaneHuntFiles = members;
        }
        if (!out.duaneHuntFiles.empty()) {
            std::vector<DuaneHuntFile> files;
            // The entries point into parsed, which must not grow or move while duaneHunt uses
            // them.
            for (std::size_t i : out.duaneHuntFiles)
                files.push_back({&parsed[i].xry, out.files[i].name, -1});
            // Any member could supply the anode, because the group's key makes it the same for
            // all.
            out.duaneHunt = duaneHunt(
                files, referenceOf(out.files[out.duaneHuntFiles.front()], reference), false);
        }
    }

    // Absorber scans: the text spectra that name one element other than the
    // anode, by anode.
    {
        std::map<std::string, std::vector<std::size_t>> byAnode;
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            AutoFileResult& r = out.files[i];
            if (r.kind != AutoKind::Spectrum || parsed[i].spectra.empty()) continue;
            if (!saysAbsorber(r.name, parsed[i].heading)) continue;
            // The anode is the user's, else the one of the scan's own lines, else Cu.
            std::string anode = reference.anodeSet ? reference.anode : linesAnodeOf(r);
            if (anode.empty()) anode = "Cu";
            // The anode's number is passed along because a name may mention the anode as well as
            // the foil. A result of 0 means that no element could be settled on, and the scan gets
            // no edge.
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
            // The scans go in with the order of members, so row.scan below can be turned back into
            // a file index through members.
            for (std::size_t i : members)
                in.scans.push_back(scanOf(out.files[i].name, parsed[i], parsed[i].spectra.front()));
            MoseleyResult m = moseley(in);
            std::set<int> kElements;
            for (const MoseleyRow& row : m.rows) {
                AutoFileResult& r = out.files[members[row.scan]];
                // The edge was created for every member above, so it can be dereferenced. The row
                // is stored even if it failed, which keeps its problem in the result.
                r.edge->row = row;
                if (!row.ok()) continue;
                // Elements are counted, not scans: two foils of the same element give one point of
                // Moseley's law.
                for (const MoseleyEdge& e : row.edges)
                    if (e.shell == "K") kElements.insert(row.Z);
                for (const MoseleyEdge& e : row.edges)
                    if (e.step.errorScale > 1)
                        r.warnings.push_back(e.shell + " edge: sigma x " +
                                             fixed(e.step.errorScale, 1) + " from the scatter");
            }
            if (kElements.size() >= 2 && m.measured.ok &&
                kElements.size() > std::set<int>{}.size() && !out.moseley) {
                // Just one result is kept for the set, from the first anode in alphabetical order
                // that qualifies.
                out.moseleyFiles = members;
                out.moseleyAnode = anode;
                out.moseley = std::move(m);
            }
        }
    }

    // Pairs: a filtered scan and the unattenuated one of the same set-up.
    {
        struct Candidate {
            std::size_t file;
            int index;  // into the parsed spectra
        };
        // Scans that say they had no filter are kept apart from those that say nothing, because
        // the former are preferred as partners.
        std::vector<Candidate> plain, explicitPlain, filtered;
        std::vector<std::pair<Candidate, Candidate>> found;
        for (std::size_t i = 0; i < out.files.size(); ++i) {
            const AutoFileResult& r = out.files[i];
            const Parsed& p = parsed[i];
            if (r.kind == AutoKind::Spectrum && !p.spectra.empty()) {
                if (saysAbsorber(r.name, p.heading))
                    filtered.push_back({i, 0});
                else if (saysUnattenuated(r.name, p.heading))
                    explicitPlain.push_back({i, 0});
                else if (!r.edge)
                    plain.push_back({i, 0});
            }
            // A measurement file's later scan over the first one's angles
            // with rates below it at 9 points in 10.
            if (r.kind == AutoKind::Measurement && p.spectra.size() >= 2) {
                const Parsed::Points& first = p.spectra.front();
                for (std::size_t k = 1; k < p.spectra.size(); ++k) {
                    const Parsed::Points& s = p.spectra[k];
                    // A series needs at least 10 points, as many as the first, the same first
                    // angle and the same voltage. An unknown voltage never matches, since NaN
                    // differs from itself.
                    if (s.angle.size() < 10 || s.angle.size() != first.angle.size() ||
                        s.angle.front() != first.angle.front() || s.kV != first.kV)
                        continue;
                    std::size_t below = 0;
                    for (std::size_t j = 0; j < s.rate.size(); ++j)
                        if (s.rate[j] < first.rate[j]) ++below;
                    // Whole numbers avoid rounding at the limit: of 20 points, 18 below give 180
                    // >= 180 and pass, 17 do not. Equal rates do not count as below.
                    if (10 * below >= 9 * s.rate.size())
                        found.push_back({{i, 0}, {i, static_cast<int>(k)}});
                }
            }
        }
        for (const Candidate& f : filtered) {
            const Parsed::Points& a = parsed[f.file].spectra.front();
            const AutoSpectrum& as = out.files[f.file].spectra.front();
            const auto fits = [&](const Candidate& c) {
                const Parsed::Points& u = parsed[c.file].spectra.front();
                AutoSpectrum us = out.files[c.file].spectra.front();
                // The scans overlap over 4 fifths of the filtered one.
                const double overlap = std::min(u.angle.back(), a.angle.back()) -
                                       std::max(u.angle.front(), a.angle.front());
                // For a filtered scan from 5 to 15 degrees at least 8 degrees must be shared: a
                // partner from 4 to 14 shares 9 and fits, one from 3 to 12 shares 7 and does not.
                // Scans that do not meet give a negative overlap. The angles must ascend.
                return sameSetup(us, as) && overlap >= 0.8 * (a.angle.back() - a.angle.front());
            };
            const Candidate* chosen = nullptr;
            // The first fitting scan in file order wins, and the silent ones are tried only when
            // no explicit one fits. The same unattenuated scan may serve several filtered ones.
            for (const Candidate& c : explicitPlain)
                if (chosen == nullptr && fits(c)) chosen = &c;
            for (const Candidate& c : plain)
                if (chosen == nullptr && fits(c)) chosen = &c;
            if (chosen != nullptr) found.push_back({*chosen, f});
        }
        if (!found.empty()) {
            // One state serves all pairs and is built only when there are some.
            PairState ps;
            for (const auto& [u, a] : found) {
                AutoPair pair;
                pair.unattenuated = u.file;
                pair.attenuated = a.file;
                const Parsed::Points& up =
                    parsed[u.file].spectra[static_cast<std::size_t>(u.index)];
                const Parsed::Points& ap =
                    parsed[a.file].spectra[static_cast<std::size_t>(a.index)];
                const AutoSpectrum& us =
                    out.files[u.file].spectra[static_cast<std::size_t>(u.index)];
                pair.unattenuatedSeries = up.series;
                pair.attenuatedSeries = ap.series;
                // Only text scans have an edge entry, so for pairs within a measurement file Z
                // stays 0: no filter edges bound the stretch and no K edge is sought.
                if (out.files[a.file].edge) pair.Z = out.files[a.file].edge->Z;
                computePair(ps, up, us, ap, pair);
                // The foil's K edge on the transmission, when the scan holds it.
                if (pair.Z > 0 && us.setup.lines.ok) {
                    const std::vector<science::Edge> e = science::absorptionEdges(pair.Z);
                    const double twoD = us.setup.twoD;
                    const double off = offsetOf(us.setup);
                    // The scan's range in wavelength, with the offset removed: at 2d = 400 pm and
                    // no offset, 5 to 30 degrees cover 34.9 to 200 pm. The K edge must lie
                    // strictly inside.
                    const double from = twoD * std::sin((ap.angle.front() - off) * M_PI / 180);
                    const double to = twoD * std::sin((ap.angle.back() - off) * M_PI / 180);
                    if (!e.empty() && std::string(e.front().shell) == "K" &&
                        e.front().lambda > from && e.front().lambda < to) {
                        core::ReferenceParams ref = reference;
                        // The unattenuated scan supplies the anode when the user set none, but it
                        // is marked as set only if its lines identified it.
                        if (!ref.anodeSet) {
                            ref.anode = us.setup.anode;
                            ref.anodeSet = us.setup.anodeFrom == science::SetupSource::Lines;
                        }
                        pair.edge = foilPairEdge(scanOf(out.files[a.file].name, parsed[a.file], ap),
                                                 scanOf(out.files[u.file].name, parsed[u.file], up),
                                                 pair.Z, ref);
                        // A failed step stays in pair.edge with its problem, so a filled edge
                        // alone does not mean that one was found.
                        if (!pair.edge->step.ok)
                            pair.warnings.push_back("no K edge on the transmission: " +
                                                    pair.edge->step.problem);
                    }
                }
                out.pairs.push_back(std::move(pair));
            }
        }
    }
    return out;
}

}  // namespace analysis
