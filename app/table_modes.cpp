// The command-line forms of the dead time, the voltage scan and
// Beer-Lambert.
#include "app/table_modes.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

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
    const std::optional<std::string> bytes = readWholeFile(input, why);
    if (!bytes) return std::nullopt;
    files::Table t;
    files::TableProblem p;
    if (!files::parseTable(*bytes, t, p)) {
        why = input + (p.line > 0 ? ": line " + std::to_string(p.line) : std::string()) + ": " +
              p.reason;
        return std::nullopt;
    }
    if (t.columns < fewest || t.columns > most) {
        why = input + ": " + std::to_string(t.columns) + " columns; " + what;
        return std::nullopt;
    }
    return t;
}

void scatter(std::ostream& out, const char* what, double scale) {
    if (const std::string s = analysis::scatterNote(scale); !s.empty())
        out << "note\t" << what << ": " << s << "\n";
}

const char* modelName(science::CounterModel m) {
    return m == science::CounterModel::NonParalysable ? "non-paralysable" : "paralysable";
}

}  // namespace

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
    const double lambda = twoD * std::sin(angleDeg * std::acos(-1.0) / 180);
    if (!(lambda > 0))
        return refuse(err, "--angle: no wavelength at " + fixedText(angleDeg, 3) + " deg");
    const double h = science::planckFromOnset(v.U0, lambda);
    const double sigmaH = h * v.sigmaU0 / v.U0;
    const double p0 = v.line.value(0), p1 = v.line.value(1);
    out << "U_kV\trate_per_s\tpart\tline_per_s\n";
    for (std::size_t i = 0; i < U.size(); ++i) {
        const bool onLine = U[i] >= v.firstLineVoltage;
        out << U[i] << "\t" << N[i] << "\t"
            << (onLine                     ? "line"
                : N[i] <= 2 * v.background ? "background"
                                           : "onset")
            << "\t" << (onLine ? fixedText(p0 + p1 * U[i], 2) : std::string()) << "\n";
    }
    out << "background_per_s\t" << fixedText(v.background, 3) << "\n";
    out << "slope_per_s_kV\t" << fixedText(p1, 3) << "\t" << fixedText(v.line.sigma(1) * v.scale, 3)
        << "\n";
    out << "chi2_per_ndf\t" << fixedText(v.line.chi2PerNdf(), 2) << "\n";
    out << "two_d_pm\t" << fixedText(twoD, 3) << "\t\t" << reference.crystal << "\n";
    out << "lambda_pm\t" << fixedText(lambda, 3) << "\n";
    out << "U0_kV\t" << fixedText(v.U0, 3) << "\t" << fixedText(v.sigmaU0, 3) << "\n";
    out << "h_1e-34Js\t" << fixedText(h * 1e34, 4) << "\t" << fixedText(sigmaH * 1e34, 4) << "\n";
    out << "note\tthe line: " << v.linePoints << " points from " << v.firstLineVoltage
        << " kV, weighted: a rate N counts N in one second; the background held\n";
    scatter(out, "the line", v.scale);
    return 0;
}

int printBeerLambert(const std::string& named, double perDegreeMm, const std::string& absorber,
                     std::ostream& out, std::ostream& err) {
    const NamedFile f = splitSeries(named);
    const std::string& input = f.path;
    std::string why;
    const std::optional<std::string> bytes = readWholeFile(input, why);
    if (!bytes) return refuse(err, why);
    std::vector<double> d, current;  // mm, mA
    std::vector<std::vector<double>> rates;
    double time = 1;
    bool timed = false;
    if (files::isXryMagic(std::string_view(*bytes).substr(0, bytes->find_first_of("\r\n")))) {
        files::XryFile x;
        files::ByteReader reader{std::string_view(*bytes)};
        files::XryProblem problem;
        if (!files::parseXry(reader, x, problem, static_cast<std::size_t>(-1)))
            return refuse(err,
                          input + ": line " + std::to_string(problem.line) + ": " + problem.reason);
        const int n = static_cast<int>(x.series.size());
        int k = f.series;
        if (k < 0)
            for (k = 0; k < n && x.series[static_cast<std::size_t>(k)].valueCount == 0;) ++k;
        if (k >= n || x.series[static_cast<std::size_t>(k)].valueCount == 0)
            return refuse(err, input + ": no series with points");
        const files::XrySeries& s = x.series[static_cast<std::size_t>(k)];
        files::XryPoints pts;
        int code = 0;
        if (!files::seriesPoints(x, k, static_cast<int>(s.valueCount), pts, code))
            return refuse(err, input + ": an angle out of range");
        rates.emplace_back();
        for (std::size_t i = 0; i < pts.angle.size(); ++i) {
            d.push_back(pts.angle[i] * perDegreeMm);
            rates[0].push_back(pts.rate[i]);
        }
        const double dt = core::parseNumber(s.countingTime);
        if (dt > 0 && std::isfinite(dt)) {
            time = dt;
            timed = true;
        }
    } else {
        const std::optional<files::Table> t =
            readTable(input, 2, 4,
                      "a thickness table has the thickness (mm), the rate (1/s), "
                      "optionally a second rate and the current (mA)",
                      why);
        if (!t) return refuse(err, why);
        d = t->column(0);
        rates.push_back(t->column(1));
        if (t->columns == 4) rates.push_back(t->column(2));
        if (t->columns >= 3) current = t->column(t->columns - 1);
    }
    std::vector<double> dcm;
    for (double v : d) dcm.push_back(v / 10);
    std::vector<science::Attenuation> fits;
    for (const std::vector<double>& r : rates) {
        fits.push_back(science::fitAttenuation(dcm, r, current, time));
        if (!fits.back().ok())
            return refuse(err,
                          input + ": no attenuation: fewer than two points with a rate above 0");
    }
    out << "d_mm";
    for (std::size_t c = 0; c < rates.size(); ++c)
        out << (c == 0 ? "\trate_per_s" : "\trate_2_per_s");
    if (!current.empty()) out << "\tI_mA";
    for (std::size_t c = 0; c < rates.size(); ++c)
        out << (c == 0 ? "\tln_rate\tfit" : "\tln_rate_2\tfit_2");
    out << "\n";
    for (std::size_t i = 0; i < d.size(); ++i) {
        out << fixedText(d[i], 4);
        for (const std::vector<double>& r : rates) out << "\t" << r[i];
        if (!current.empty()) out << "\t" << current[i];
        for (std::size_t c = 0; c < rates.size(); ++c) {
            const double I = current.empty() ? 1.0 : current[i];
            const double y = rates[c][i] > 0 && I > 0 ? std::log(rates[c][i] / I) : std::nan("");
            out << "\t" << fixedText(y, 4) << "\t"
                << fixedText(fits[c].line.value(0) - fits[c].mu * dcm[i], 4);
        }
        out << "\n";
    }
    for (std::size_t c = 0; c < fits.size(); ++c) {
        const char* suffix = c == 0 ? "" : "_2";
        out << "mu" << suffix << "_1_per_cm\t" << fixedText(fits[c].mu, 3) << "\t"
            << fixedText(fits[c].sigmaMu, 3) << "\n";
        out << "chi2_per_ndf" << suffix << "\t" << fixedText(fits[c].line.chi2PerNdf(), 2) << "\n";
    }
    out << "points_used\t" << fits[0].points << "\n";
    if (!absorber.empty()) {
        const science::AbsorberParse a = science::parseAbsorber(absorber);
        if (a.absorber) {
            const double rho = a.absorber->density;
            out << "density_g_per_cm3\t" << fixedText(rho, 4) << "\t\t" << absorber << "\n";
            for (std::size_t c = 0; c < fits.size(); ++c) {
                const char* suffix = c == 0 ? "" : "_2";
                const double m = fits[c].mu / rho, sm = fits[c].sigmaMu / rho;
                out << "mu_over_rho" << suffix << "_cm2_per_g\t" << fixedText(m, 4) << "\t"
                    << fixedText(sm, 4) << "\n";
                const std::vector<double> at =
                    science::wavelengthsOfMassAttenuation(*a.absorber, m, 10, 300);
                for (double l : at) {
                    // The sigma: half the spread of the wavelengths of mu/rho -+ sigma
                    // on the same branch of the curve.
                    const std::vector<double> lo =
                        science::wavelengthsOfMassAttenuation(*a.absorber, m - sm, l - 20, l + 20);
                    const std::vector<double> hi =
                        science::wavelengthsOfMassAttenuation(*a.absorber, m + sm, l - 20, l + 20);
                    const double sigma = lo.size() == 1 && hi.size() == 1
                                             ? std::fabs(hi[0] - lo[0]) / 2
                                             : std::nan("");
                    out << "lambda_tabulated" << suffix << "_pm\t" << fixedText(l, 2) << "\t"
                        << fixedText(sigma, 2) << "\n";
                }
                if (at.empty())
                    out << "note\tthe tables give " << absorber << " no wavelength of mu/rho "
                        << fixedText(m, 4) << " cm2/g between 10 and 300 pm\n";
            }
        }
    }
    out << "note\tweighted by the counts: "
        << (timed ? "the rate times the counting time" : "a rate N counts N in one second")
        << (current.empty() ? "" : "; the rates divided by the current") << "\n";
    for (std::size_t c = 0; c < fits.size(); ++c)
        scatter(out, c == 0 ? "mu" : "mu_2", fits[c].scale);
    return 0;
}

}  // namespace app
