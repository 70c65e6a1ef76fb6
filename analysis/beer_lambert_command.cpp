// Calcular, Beer-Lambert: a series of a measurement file read in the Leer
// name box, whose positions are those of an absorber wheel, the absorber's
// thickness per degree of the position asked for, and the fit of
// analysis/beer_lambert_pipeline.h as a box and journal lines. The rate at
// zero thickness is the series' own point at position 0 when it has one;
// otherwise it is asked for (a rate measured apart, one more point at
// d = 0; nothing given: the fit's intercept alone). The loaded spectra and
// the graph stay as they are.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "analysis/beer_lambert_pipeline.h"
#include "analysis/commands.h"
#include "analysis/report_sections.h"
#include "analysis/results.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "files/xry_dialog.h"
#include "graphs/graph_window.h"
#include "science/reference_data.h"
#include "toolkit/entry_field.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

namespace {

// A number typed in the small box under the help line `prompt` (UTF-8),
// `text` offered: its value when it is above 0, nullopt for an empty
// answer, NaN on Esc. Anything else rings and asks again.
std::optional<double> askNumber(core::ProgramState& st, toolkit::Ui& ui, const char* prompt,
                                std::string text) {
    // The box and the help line are drawn anew on each pass of the loop, so what lies under both
    // is saved once, before the first drawing. Every way out of the loop is a break, which leads
    // to the two putRect calls and leaves the screen as it was found.
    vga::Screen& s = ui.screen;
    const toolkit::SaveRect r = toolkit::frameSaveRect(8, 19, 14, 1, 4);
    const vga::SavedRect under = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    const vga::SavedRect underHelp = s.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
    std::optional<double> out;
    for (;;) {
        toolkit::drawHelpLine(s, toolkit::say(ui.texts, prompt), 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        s.setTextCursor(8, 20);
        // The field edits a copy, so `text` keeps the offer until an answer is rejected.
        std::string typed = text;
        toolkit::editField(ui, typed, 12, st.entryStyle);
        // Esc has to be told apart before the blank test and the parse, because it means something
        // else to the caller than an empty answer: NaN against nullopt.
        if (typed == "\x1b") {
            out = std::nan("");
            break;
        }
        // Spaces alone count as empty, and so does an empty string, for which find_first_not_of
        // gives npos too. Wiping out an offered value therefore gives nullopt and not the offer.
        if (typed.find_first_not_of(' ') == std::string::npos) {
            out.reset();
            break;
        }
        const std::optional<double> v = core::parseWholeNumber(typed);
        // NaN already fails the comparison with 0, but an infinity passes it, hence the second
        // test. A value that gets out here can be multiplied or put under a logarithm without
        // further checks.
        if (v && *v > 0 && std::isfinite(*v)) {
            out = *v;
            break;
        }
        // The rejected answer becomes the next offer, so a slip can be corrected in place instead
        // of typing everything again.
        text = typed;
        ui.bell();
    }
    s.putRect(under, r.x1, r.y1);
    s.putRect(underHelp, 0, 464);
    return out;
}

// Only Esc counts here. An empty answer gives false, so a caller that can't go on without a number
// must test for nullopt as well.
bool cancelled(const std::optional<double>& v) {
    return v && std::isnan(*v);
}

}  // namespace

// The questions come in the order in which each needs the last: file, series, thickness per
// degree, rate at zero thickness. Any refusal returns KeepOpen before a result is shown or
// recorded; Close is returned only once the results have been shown. Answers already taken into
// `st` stay there after a later Esc and are offered the next time.
toolkit::MenuOutcome runBeerLambert(core::ProgramState& st, toolkit::Ui& ui) {
    files::XryFile x;
    std::string typed;
    if (!files::readWholeMeasurement(st, ui, st.beerLambertFile, x, typed))
        return toolkit::MenuOutcome::KeepOpen;
    st.beerLambertFile = typed;
    int series = 0;
    // A lone series is taken without a question. A file with none keeps index 0, which
    // thicknessSeries turns down.
    if (x.series.size() > 1) {
        series = files::chooseSeries(ui, x, st.reference);
        if (series < 0) return toolkit::MenuOutcome::KeepOpen;
    }
    const std::optional<double> perDegree =
        askNumber(st, ui, " Espesor del absorbente por grado de la posición, en mm.",
                  core::roundTripText(st.beerLambertPerDegree));
    // Without a thickness per degree there is nothing to fit, so an empty answer ends the command
    // just as Esc does. The rate asked for further down differs: there an empty answer is a valid
    // choice.
    if (!perDegree || cancelled(perDegree)) return toolkit::MenuOutcome::KeepOpen;
    st.beerLambertPerDegree = *perDegree;

    BeerLambertInput in;
    std::string why;
    if (!thicknessSeries(x, series, *perDegree, in, why)) {
        toolkit::showMessage(ui, vga::cp("  La serie no tiene puntos. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    // This must be worked out before addZeroThickness runs. Afterwards the input would hold a
    // point at d = 0 in either case, and the rows and the note would credit the typed rate to the
    // series.
    const bool own = hasZeroThickness(in);
    std::optional<double> zeroRate;
    if (!own) {
        zeroRate = askNumber(st, ui, " Tasa sin absorbente (1/s); vacío: la del ajuste.", "");
        if (cancelled(zeroRate)) return toolkit::MenuOutcome::KeepOpen;
        // thicknessSeries leaves the current column empty, which is what addZeroThickness
        // requires.
        if (zeroRate) addZeroThickness(in, *zeroRate);
    }
    const std::optional<science::Absorber> absorber =
        st.reference.absorber.empty() ? std::nullopt
                                      : science::parseAbsorber(st.reference.absorber).absorber;
    // A density that was not given becomes kNoFitValue, which fails the test for above 0 in
    // beerLambert. The fit then still gives mu, only without mu/rho and wavelengths.
    const double density = core::hasValue(st.reference.density)
                               ? static_cast<double>(st.reference.density)
                               : science::kNoFitValue;
    const BeerLambertResult r = beerLambert(in, absorber, density);
    if (!r.ok()) {
        toolkit::showMessage(ui, vga::cp("  Hacen falta dos puntos con tasa por encima de 0. "));
        return toolkit::MenuOutcome::KeepOpen;
    }
    const auto tr = [&](const char* s) { return toolkit::translate(ui.texts, s); };
    // The input has a single rate column, so the first result column is the whole answer. It
    // exists because ok() is false for a result without columns.
    const BeerLambertColumn& c = r.columns[0];
    const science::Attenuation& a = c.fit;
    const std::string name = vga::toUtf8(typed);
    const std::string seriesText = std::to_string(series + 1);

    Results results;
    // The numbers come from a file and not from a loaded spectrum, so the stretch names no source
    // and has no limits.
    results.stretch = {core::FROM_NONE, "angle", std::nan(""), std::nan("")};
    results.row(" Beer-Lambert: " + name + tr(", serie ") + seriesText + ", " +
                std::to_string(a.points) + tr(" puntos"));
    results.row(" µ = (" + valueWithSigma(a.mu, a.sigmaMu) + ") 1/cm");
    results.row(formatted(" chi²/ndf = %.2f", a.line.chi2PerNdf()));
    if (const std::string sc = scatterRow(ui.texts, a.scale); !sc.empty()) results.row(sc);
    results.row(" N0 = " + valueWithSigma(c.N0, c.sigmaN0) + tr(" 1/s (ajustada); d = ") +
                formatted("%g", *perDegree) + tr(" mm por grado"));
    results.row(own        ? tr(" Sin absorbente: el punto de la posición 0")
                : zeroRate ? tr(" Sin absorbente: ") + formatted("%g", *zeroRate) +
                                 tr(" 1/s dada, un punto más en d = 0")
                           : tr(" Sin absorbente: ningún punto, solo el ajuste"));
    // The time decides how much a point weighs. A rate of 300 1/s stands for 3000 counts when the
    // series was counted for 10 s, but for 300 when no time is known and in.time is left at 1.
    results.row(tr(in.timed ? " Ponderado por las cuentas: tasa x tiempo de medida"
                            : " Ponderado por las cuentas: una tasa N cuenta N en 1 s"));
    // beerLambert sets the absorber only together with a usable density, so this one test covers
    // both.
    if (r.absorber) {
        results.row(" µ/rho = (" + valueWithSigma(c.muOverRho, c.sigmaMuOverRho) + ") cm²/g  (" +
                    r.absorber->formula + ", " + formatted("%.4g", r.density) + " g/cm3)");
        for (std::size_t k = 0; k < c.lambda.size(); ++k)
            results.row(tr(" lambda de las tablas: ") +
                        valueWithSigma(c.lambda[k], c.sigmaLambda[k]) + " pm");
        if (c.lambda.empty()) results.row(tr(" Las tablas no dan ese µ/rho de 10 a 300 pm"));
    } else if (!st.reference.absorber.empty()) {
        results.row(tr(" Sin densidad del absorbente (Parámetros, Densidad): sin µ/rho"));
    }

    // The same note goes with every entry, so that each can be understood alone in the journal.
    // Numbers are written here with roundTripText, while the box rounds them with %g.
    std::string note =
        "ln N = ln N0 - mu d over " + std::to_string(a.points) + " points of series " + seriesText +
        " of " + name + ", " + core::roundTripText(*perDegree) +
        " mm per degree; weighted by the counts (" +
        (in.timed ? "the rate times the counting time" : "a rate N counts N in one second") +
        "); the rate at zero thickness: " +
        (own        ? "the series' point at position 0"
         : zeroRate ? core::roundTripText(*zeroRate) + " 1/s measured apart"
                    : "none, the fit's intercept");
    if (const std::string sc = scatterNote(a.scale); !sc.empty()) note += "; " + sc;
    results.record({"mu", a.mu, a.sigmaMu, "1/cm", note});
    results.record({"chi2_ndf", a.line.chi2PerNdf(), science::kNoFitValue, "", note});
    results.record({"rate_zero_thickness", c.N0, c.sigmaN0, "1/s", "the fit's intercept; " + note});
    if (r.absorber) {
        const std::string on = r.absorber->formula + ", density " +
                               core::roundTripText(st.reference.density) + " g/cm3; " + note;
        results.record({"mu_over_rho", c.muOverRho, c.sigmaMuOverRho, "cm2/g", on});
        for (std::size_t k = 0; k < c.lambda.size(); ++k)
            results.record({"lambda_of_mu_over_rho", c.lambda[k], c.sigmaLambda[k], "pm",
                            "where the tables give " + on});
    }
    // The report's part: ln(N/I) against d with the fitted line, each
    // point's sigma from its counts, 1/sqrt(N t), the residuals and the fit.
    results.experiment = "Beer-Lambert";
    // The figure for the report is built below from the points that were fitted.
    results.graphFigure = false;
    {
        core::ReportFigure f;
        f.title = "Beer-Lambert";
        f.names = name + ":" + seriesText;
        f.xLabel = "d (mm)";
        f.yLabel = in.current.empty() ? "ln(N·s)" : "ln(N·s·mA)";
        core::ReportSeries points{"", core::SeriesStyle::Data, {}};
        const std::vector<double>& rate = in.rates[0];
        for (std::size_t i = 0; i < in.thickness.size() && i < rate.size(); ++i) {
            const double I = in.current.empty() ? 1.0 : i < in.current.size() ? in.current[i] : 0;
            // The comparisons are negated so that a NaN is skipped too, as a plain `<= 0` would
            // let it through to the logarithm.
            if (!(rate[i] > 0) || !(I > 0) || !std::isfinite(in.thickness[i])) continue;
            const double time = in.time > 0 ? in.time : 1;
            // The relative error of a count is the absolute error of its logarithm: 100 1/s over 4
            // s is 400 counts, and 1/sqrt(400) gives a sigma of 0.05.
            points.points.push_back(
                {in.thickness[i], std::log(rate[i] / I), 1 / std::sqrt(rate[i] * time)});
        }
        // The fitted line is drawn from the first to the last point, so these must be the smallest
        // and largest d whatever order the file has.
        std::sort(points.points.begin(), points.points.end(),
                  [](const core::ReportPoint& p, const core::ReportPoint& q) { return p.x < q.x; });
        if (!points.points.empty()) {
            // Two ends are enough for a straight line. With mu = 5 1/cm, the end at d = 2 mm lies
            // 5 * 2 / 10 = 1 below the intercept.
            core::ReportSeries line{"", core::SeriesStyle::Fit, {}};
            // The fit is over d in cm: mu per cm, d in mm over 10.
            for (const double d : {points.points.front().x, points.points.back().x})
                line.points.push_back({d, a.line.value(0) - a.mu * d / 10});
            // The residuals have to be taken before the two series are moved into the figure,
            // which leaves `points` and `line` without usable contents.
            f.residuals =
                core::residualsAgainst(points.points, line.points, std::nan(""), std::nan(""));
            f.series.push_back(std::move(points));
            f.series.push_back(std::move(line));
        }
        results.figures.push_back(std::move(f));
        // The second parameter is named -µ because it is the slope of the line, which has the
        // opposite sign to the mu of the box and the journal.
        core::ReportFit fit = reportFit(a.line, "Recta de ln N sobre d", "ln(N/I) = ln N0 - µ d",
                                        {{"ln N0", ""}, {"-µ", "1/cm"}}, a.scale);
        results.fits.push_back(std::move(fit));
        core::ReportFile file;
        file.name = name;
        file.series = seriesText;
        file.crc32 = x.checksum;
        file.crcKnown = x.checksumKnown;
        results.files.push_back(file);
    }
    showResults(st, ui, results);
    // The plot area is cleared first, then the graph is drawn again over it.
    ui.screen.fillRect(1, 51, 638, 463, 0);
    graphs::showGraphWindow(st, ui);
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
