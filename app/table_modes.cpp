// The command-line forms of the dead time, the voltage scan and
// Beer-Lambert.
#include "app/table_modes.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/beer_lambert_pipeline.h"
#include "analysis/results.h"
#include "app/open_files.h"
#include "app/table_output.h"
#include "core/numtext.h"
#include "files/table_reader.h"
#include "files/xry_reader.h"
#include "science/rate_fits.h"
#include "science/reference_data.h"

namespace app {

namespace {

// The table of `input` with at least `fewest` and at most `most` columns.
std::optional<files::Table> readTable(const std::string& input, std::size_t fewest,
                                      std::size_t most, const char* what, std::string& why) {
    // On failure readWholeFile has already put its reason in `why`, so the callers hand that text
    // to refuse unchanged.
    const std::optional<std::string> bytes = readWholeFile(input, why);
    if (!bytes) return std::nullopt;
    files::Table t;
    files::TableProblem p;
    if (!files::parseTable(*bytes, t, p)) {
        why = input + (p.line > 0 ? ": line " + std::to_string(p.line) : std::string()) + ": " +
              p.reason;
        return std::nullopt;
    }
    // Both bounds are inclusive. `what` completes the message by saying which columns the calling
    // mode expects, after the count that was found.
    if (t.columns < fewest || t.columns > most) {
        why = input + ": " + std::to_string(t.columns) + " columns; " + what;
        return std::nullopt;
    }
    return t;
}

// Writes nothing when scatterNote returns an empty text for this scale, so callers can call it for
// each fit without a test of their own.
void scatter(std::ostream& out, const char* what, double scale) {
    if (const std::string s = analysis::scatterNote(scale); !s.empty())
        out << "note\t" << what << ": " << s << "\n";
}

const char* modelName(science::CounterModel m) {
    return m == science::CounterModel::NonParalysable ? "non-paralysable" : "paralysable";
}

}  // namespace

// Fits first and prints afterwards: both refusals come before the first write to `out`, so a
// script never gets half a table. The point rows, the constants and F use the unweighted fits; the
// weighted ones add their own tau and chi2 lines.
int printDeadTime(const std::string& input, std::ostream& out, std::ostream& err) {
    std::string why;
    const std::optional<files::Table> t =
        readTable(input, 2, 2, "a dead-time table has the current (mA) and the rate (1/s)", why);
    if (!t) return refuse(err, why);
    const std::vector<double> I = t->column(0), N = t->column(1);
    const science::CurrentDeadTime dt = science::fitDeadTimeFromCurrent(I, N);
    if (!dt.ok())
        return refuse(err, input + ": the models do not fit (" + std::to_string(dt.points) +
                               " points with a current and a rate above 0)");
    using science::CounterModel;
    out << "I_mA\trate_per_s\tnonparalysable_per_s\tparalysable_per_s\n";
    for (std::size_t i = 0; i < I.size(); ++i) {
        out << I[i] << "\t" << N[i] << "\t";
        // The models are evaluated only where both current and rate are above 0. Other points keep
        // their row, and the single tab of the else branch leaves two empty cells, so each row has
        // the four columns of the header.
        if (I[i] > 0 && N[i] > 0)
            out << fixedText(
                       science::counterModel(CounterModel::NonParalysable,
                                             dt.nonParalysable.a * I[i], dt.nonParalysable.tau),
                       1)
                << "\t"
                << fixedText(science::counterModel(CounterModel::Paralysable,
                                                   dt.paralysable.a * I[i], dt.paralysable.tau),
                             1);
        else
            out << "\t";
        out << "\n";
    }
    // The two fits of each model are held by reference into `dt`, which outlives the loop. The
    // names become part of the row names that scripts look up, such as tau_paralysable_us.
    const struct {
        const char* name;
        const science::CounterModelFit &unweighted, &weighted;
    } models[] = {{"nonparalysable", dt.nonParalysable, dt.nonParalysableWeighted},
                  {"paralysable", dt.paralysable, dt.paralysableWeighted}};
    for (const auto& m : models) {
        out << "a_" << m.name << "_per_s_mA\t" << fixedText(m.unweighted.a, 0) << "\t"
            << fixedText(m.unweighted.sigmaA, 0) << "\n";
        out << "tau_" << m.name << "_us\t" << fixedText(m.unweighted.tau * 1e6, 2) << "\t"
            << fixedText(m.unweighted.sigmaTau * 1e6, 2) << "\n";
        out << "rms_" << m.name << "_per_s\t" << fixedText(m.unweighted.rms, 1) << "\n";
        out << "tau_" << m.name << "_weighted_us\t" << fixedText(m.weighted.tau * 1e6, 2) << "\t"
            << fixedText(m.weighted.sigmaTau * 1e6, 2) << "\n";
        out << "chi2_per_ndf_" << m.name << "\t" << fixedText(m.weighted.fit.chi2PerNdf(), 2)
            << "\n";
    }
    const science::CounterModelFit& best =
        dt.better == CounterModel::NonParalysable ? dt.nonParalysable : dt.paralysable;
    out << "better_model\t" << modelName(dt.better) << "\n";
    // The derivative of e^tau is e^tau itself, so sigma F = F * sigma tau. With tau = 100 us and
    // sigma 5 us, F prints as 1.0001000 and its sigma as 0.0000050; fewer decimals would lose the
    // sigma.
    const double F = std::exp(best.tau);
    out << "F\t" << fixedText(F, 7) << "\t" << fixedText(F * best.sigmaTau, 7) << "\n";
    out << "points_used\t" << dt.points << "\n";
    out << "note\tunweighted fits: sigma from the scatter; weighted: a rate N counts N in one "
           "second\n";
    scatter(out, "weighted non-paralysable", dt.nonParalysableWeighted.scale);
    scatter(out, "weighted paralysable", dt.paralysableWeighted.scale);
    out << "note\tF = e^tau, tau in s, of the " << modelName(dt.better) << " model\n";
    return 0;
}

// Finds the onset voltage from the table alone, then needs the angle and the crystal's 2d only to
// turn it into h. The fit and the wavelength are both checked before anything is printed.
int printVoltageScan(const std::string& input, double angleDeg,
                     const core::ReferenceParams& reference, std::ostream& out, std::ostream& err) {
    std::string why;
    const std::optional<files::Table> t =
        readTable(input, 2, 2, "a voltage scan has the tube voltage (kV) and the rate (1/s)", why);
    if (!t) return refuse(err, why);
    const std::vector<double> U = t->column(0), N = t->column(1);
    const science::VoltageOnset v = science::fitVoltageOnset(U, N);
    if (!v.ok())
        return refuse(err, input + ": no onset: fewer than three points rise above the background");
    const double twoD = reference.crystalTwoD;
    // First-order Bragg condition, with the angle turned into radians: 2d = 400 pm at 30 degrees
    // gives 200 pm.
    const double lambda = twoD * std::sin(angleDeg * std::acos(-1.0) / 180);
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // wavelengths.
    if (!(lambda > 0))
        return refuse(err, "--angle: no wavelength at " + fixedText(angleDeg, 3) + " deg");
    const double h = science::planckFromOnset(v.U0, lambda);
    // h is proportional to U0, so both have the same relative sigma. The angle and 2d are taken as
    // exact: a U0 known to 1 % gives h to 1 %.
    const double sigmaH = h * v.sigmaU0 / v.U0;
    const double p0 = v.line.value(0), p1 = v.line.value(1);
    out << "U_kV\trate_per_s\tpart\tline_per_s\n";
    for (std::size_t i = 0; i < U.size(); ++i) {
        // The voltage is tested before the rate, so a point at or above firstLineVoltage is "line"
        // however low its rate. Below it, twice the background divides the rest: with a background
        // of 5 per second, a rate of 9 is "background" and 12 is "onset".
        const bool onLine = U[i] >= v.firstLineVoltage;
        out << U[i] << "\t" << N[i] << "\t"
            << (onLine                     ? "line"
                : N[i] <= 2 * v.background ? "background"
                                           : "onset")
            << "\t" << (onLine ? fixedText(p0 + p1 * U[i], 2) : std::string()) << "\n";
    }
    out << "background_per_s\t" << fixedText(v.background, 3) << "\n";
    // The slope's sigma is multiplied by the fit's scale factor here, whereas sigmaU0 is printed
    // below as the fit returns it.
    out << "slope_per_s_kV\t" << fixedText(p1, 3) << "\t" << fixedText(v.line.sigma(1) * v.scale, 3)
        << "\n";
    out << "chi2_per_ndf\t" << fixedText(v.line.chi2PerNdf(), 2) << "\n";
    // The empty third cell keeps the sigma column in place, so the crystal's name lands in the
    // fourth.
    out << "two_d_pm\t" << fixedText(twoD, 3) << "\t\t" << reference.crystal << "\n";
    out << "lambda_pm\t" << fixedText(lambda, 3) << "\n";
    out << "U0_kV\t" << fixedText(v.U0, 3) << "\t" << fixedText(v.sigmaU0, 3) << "\n";
    out << "h_1e-34Js\t" << fixedText(h * 1e34, 4) << "\t" << fixedText(sigmaH * 1e34, 4) << "\n";
    out << "note\tthe line: " << v.linePoints << " points from " << v.firstLineVoltage
        << " kV, weighted: a rate N counts N in one second; the background held\n";
    scatter(out, "the line", v.scale);
    return 0;
}

// Both kinds of input are brought into one BeerLambertInput, and everything from the fit on is
// common to them. Each refusal comes before the first line of output.
int printBeerLambert(const std::string& named, double perDegreeMm, const std::string& absorber,
                     double zeroRate, std::ostream& out, std::ostream& err) {
    const NamedFile f = splitSeries(named);
    const std::string& input = f.path;
    std::string why;
    const std::optional<std::string> bytes = readWholeFile(input, why);
    if (!bytes) return refuse(err, why);
    analysis::BeerLambertInput in;
    // The first line of the content decides the format, not the file's name. In a file without a
    // line end find_first_of gives npos, and the whole text is tested.
    if (files::isXryMagic(std::string_view(*bytes).substr(0, bytes->find_first_of("\r\n")))) {
        files::XryFile x;
        files::ByteReader reader{std::string_view(*bytes)};
        files::XryProblem problem;
        if (!files::parseXry(reader, x, problem, static_cast<std::size_t>(-1)))
            return refuse(err,
                          input + ": line " + std::to_string(problem.line) + ": " + problem.reason);
        const int n = static_cast<int>(x.series.size());
        int k = f.series;
        // A negative series number means that none was named, so the first series with values is
        // taken. If all are empty, k ends as n and goes to thicknessSeries as it is.
        if (k < 0)
            for (k = 0; k < n && x.series[static_cast<std::size_t>(k)].valueCount == 0;) ++k;
        if (!analysis::thicknessSeries(x, k, perDegreeMm, in, why))
            return refuse(err, input + ": " + why);
        // NaN stands for an option that was not given. The series' own zero point is looked for
        // before adding one, so d = 0 cannot enter the fit from two sources.
        if (std::isfinite(zeroRate)) {
            if (analysis::hasZeroThickness(in))
                return refuse(err, input +
                                       ": the series has its own point at zero thickness; "
                                       "--zero-rate is for a series without one");
            analysis::addZeroThickness(in, zeroRate);
        }
    } else {
        if (std::isfinite(zeroRate))
            return refuse(err, input +
                                   ": --zero-rate goes with a series of a .xry file, not "
                                   "with a table");
        const std::optional<files::Table> t =
            readTable(input, 2, 4,
                      "a thickness table has the thickness (mm), the rate (1/s), "
                      "optionally a second rate and the current (mA)",
                      why);
        if (!t) return refuse(err, why);
        in.thickness = t->column(0);
        in.rates.push_back(t->column(1));
        // The current, if present, is the last column: three columns are d, rate, current; four
        // are d, rate, second rate, current. With two, `in.current` stays empty, which later code
        // reads as no division by the current.
        if (t->columns == 4) in.rates.push_back(t->column(2));
        if (t->columns >= 3) in.current = t->column(t->columns - 1);
    }
    std::optional<science::Absorber> element;
    double rho = science::kNoFitValue;
    if (!absorber.empty()) {
        element = science::parseAbsorber(absorber).absorber;
        if (element) rho = element->density;
    }
    const analysis::BeerLambertResult r = analysis::beerLambert(in, element, rho);
    if (!r.ok())
        return refuse(err, input + ": no attenuation: fewer than two points with a rate above 0");
    const std::vector<double>& d = in.thickness;
    const std::vector<double>& current = in.current;
    // The header is built under the same conditions and in the same order as the cells of each row
    // below; a column added to one must be added to the other.
    out << "d_mm";
    for (std::size_t c = 0; c < in.rates.size(); ++c)
        out << (c == 0 ? "\trate_per_s" : "\trate_2_per_s");
    if (!current.empty()) out << "\tI_mA";
    for (std::size_t c = 0; c < in.rates.size(); ++c)
        out << (c == 0 ? "\tln_rate\tfit" : "\tln_rate_2\tfit_2");
    out << "\n";
    for (std::size_t i = 0; i < d.size(); ++i) {
        out << fixedText(d[i], 4);
        for (const std::vector<double>& rate : in.rates) out << "\t" << rate[i];
        if (!current.empty()) out << "\t" << current[i];
        for (std::size_t c = 0; c < in.rates.size(); ++c) {
            // Without a current column the divisor is 1, so the logarithm is that of the plain
            // rate.
            const double I = current.empty() ? 1.0 : current[i];
            const double N = in.rates[c][i];
            // A rate or current that is not above 0 has no logarithm; the NaN becomes an empty
            // cell through fixedText, while the fitted value is still printed.
            const double y = N > 0 && I > 0 ? std::log(N / I) : std::nan("");
            const science::Attenuation& a = r.columns[c].fit;
            // d is in mm and mu in 1/cm, hence the division by 10. With an intercept of 6, mu = 5
            // per cm and d = 0.4 mm, the fit is 6 - 5 * 0.04 = 5.8.
            out << "\t" << fixedText(y, 4) << "\t"
                << fixedText(a.line.value(0) - a.mu * (d[i] / 10), 4);
        }
        out << "\n";
    }
    for (std::size_t c = 0; c < r.columns.size(); ++c) {
        const char* suffix = c == 0 ? "" : "_2";
        const science::Attenuation& a = r.columns[c].fit;
        out << "mu" << suffix << "_1_per_cm\t" << fixedText(a.mu, 3) << "\t"
            << fixedText(a.sigmaMu, 3) << "\n";
        out << "chi2_per_ndf" << suffix << "\t" << fixedText(a.line.chi2PerNdf(), 2) << "\n";
    }
    // This count is that of the first rate column, also when a second one was fitted.
    out << "points_used\t" << r.columns[0].fit.points << "\n";
    if (r.absorber) {
        out << "density_g_per_cm3\t" << fixedText(r.density, 4) << "\t\t" << absorber << "\n";
        for (std::size_t c = 0; c < r.columns.size(); ++c) {
            const char* suffix = c == 0 ? "" : "_2";
            const analysis::BeerLambertColumn& col = r.columns[c];
            out << "mu_over_rho" << suffix << "_cm2_per_g\t" << fixedText(col.muOverRho, 4) << "\t"
                << fixedText(col.sigmaMuOverRho, 4) << "\n";
            // One mu/rho can belong to several wavelengths, for instance on both sides of an
            // absorption edge, so each gets a line of its own under the same name.
            for (std::size_t k = 0; k < col.lambda.size(); ++k)
                out << "lambda_tabulated" << suffix << "_pm\t" << fixedText(col.lambda[k], 2)
                    << "\t" << fixedText(col.sigmaLambda[k], 2) << "\n";
            if (col.lambda.empty())
                out << "note\tthe tables give " << absorber << " no wavelength of mu/rho "
                    << fixedText(col.muOverRho, 4) << " cm2/g between 10 and 300 pm\n";
        }
    }
    // The weights depend on the counts: with a counting time the counts are rate times time,
    // otherwise the rate itself is taken as the count of one second.
    out << "note\tweighted by the counts: "
        << (in.timed ? "the rate times the counting time" : "a rate N counts N in one second")
        << (current.empty() ? "" : "; the rates divided by the current") << "\n";
    if (std::isfinite(zeroRate))
        out << "note\tthe rate at zero thickness, " << zeroRate
            << " 1/s, measured apart: one more point at d = 0\n";
    for (std::size_t c = 0; c < r.columns.size(); ++c)
        scatter(out, c == 0 ? "mu" : "mu_2", r.columns[c].fit.scale);
    return 0;
}

}  // namespace app
