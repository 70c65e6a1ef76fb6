/*
 * Finds the short-wavelength limit of each usable series and fits Planck's constant to the limits
 * of all the files together. A series goes through the flank rule and, if asked for, the onset
 * model; accepted limits are gathered in parallel vectors for fitPlanck, while a rejected series
 * keeps its row with a reason. The points kept on the way are then fitted again with other bands,
 * windows and shapes to see how far h depends on the method. Last, zeros found from the anode's
 * lines shift the onset limits for one more fit.
 */
#include "analysis/duane_hunt_pipeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "core/numtext.h"
#include "science/line_spectrum.h"
#include "science/reference_data.h"

namespace analysis {

namespace {

struct ReasonTexts {
    DuaneHuntReason reason;
    const char* screen;   // Spanish, UTF-8
    const char* command;  // English
};

// The entry for None must stay first, because textsOf falls back on it for a reason that is not in
// the table.
constexpr ReasonTexts kReasons[] = {
    {DuaneHuntReason::None, "", ""},
    {DuaneHuntReason::TooFewPoints, "menos de 5 puntos", "fewer than 5 points"},
    {DuaneHuntReason::NoBackground, "sin fondo antes de la subida",
     "no background before the rise"},
    {DuaneHuntReason::ShortFlank, "menos de 3 puntos en el flanco",
     "fewer than 3 points on the flank"},
    {DuaneHuntReason::BadFit, "el flanco no sube", "the flank does not rise"},
    {DuaneHuntReason::OutOfRange, "ángulo o lambda fuera de rango",
     "an angle or a wavelength out of range"},
};

const ReasonTexts& textsOf(DuaneHuntReason reason) {
    for (const ReasonTexts& t : kReasons)
        if (t.reason == reason) return t;
    return kReasons[0];
}

// OutOfRange has no counterpart here: duaneHunt sets it itself when the points cannot be made,
// before any limit is looked for.
DuaneHuntReason reasonOf(science::LimitProblem p) {
    switch (p) {
        case science::LimitProblem::None:
            return DuaneHuntReason::None;
        case science::LimitProblem::TooFewPoints:
            return DuaneHuntReason::TooFewPoints;
        case science::LimitProblem::NoBackground:
            return DuaneHuntReason::NoBackground;
        case science::LimitProblem::ShortFlank:
            return DuaneHuntReason::ShortFlank;
        case science::LimitProblem::BadFit:
            return DuaneHuntReason::BadFit;
    }
    return DuaneHuntReason::BadFit;
}

// A positive number of a series' parameter line, or NaN.
double positive(const std::string& text) {
    // Zero, negative and infinite values all become NaN, so callers need only one isfinite test.
    const double v = core::parseNumber(text);
    return std::isfinite(v) && v > 0 ? v : std::nan("");
}

// The points of one row with limits, kept for the variants.
struct RowPoints {
    std::vector<double> lambda, rate;
    double kV = 0, countingTime = 0;
};

// The line through the limits of every row by one variant.
science::PlanckFit variantFit(const std::vector<RowPoints>& rows, const DuaneHuntVariant& v,
                              double shortest) {
    std::vector<double> kV, l, s;
    for (const RowPoints& r : rows) {
        // The two methods read a variant differently: for the onset model `high` is the window and
        // `low` is not used, for the flank rule they are the two ends of the band.
        if (v.onset) {
            const science::OnsetLimit o =
                science::fitOnset(r.lambda, r.rate, r.countingTime, shortest, {v.shape, v.high});
            if (o.problem != science::OnsetProblem::None) continue;
            l.push_back(o.lambdaMin);
            s.push_back(o.sigma);
        } else {
            const science::ShortWavelengthLimit f = science::findShortWavelengthLimit(
                r.lambda, r.rate, r.countingTime, shortest, v.low, v.high);
            if (f.problem != science::LimitProblem::None) continue;
            l.push_back(f.lambdaMin);
            s.push_back(f.sigma);
        }
        // Reached only when a limit was stored; the `continue`s above come before any push, so the
        // three vectors keep equal lengths.
        kV.push_back(r.kV);
    }
    return science::fitPlanck(kV, l, s);
}

// The zero of one file from its lines, or none.
FileZero fileZero(const files::XryFile& x, const science::AnodeLines& anode, double twoD) {
    FileZero best;
    for (std::size_t k = 0; k < x.series.size(); ++k) {
        const files::XrySeries& s = x.series[k];
        if (s.valueCount == 0) continue;
        files::XryPoints pts;
        int code = 0;
        if (!files::seriesPoints(x, static_cast<int>(k), static_cast<int>(s.valueCount), pts, code,
                                 twoD))
            continue;
        const std::vector<double> a(pts.angle.begin(), pts.angle.end()),
            r(pts.rate.begin(), pts.rate.end());
        const science::LineAnalysis la =
            science::analyseLines(a, r, positive(s.countingTime), anode, files::usedTwoD(x, twoD),
                                  science::LineFitMode::Offset);
        // A sigma that is not finite must be refused here: a NaN kept as the best would make every
        // later comparison fail and block better series.
        if (!la.ok || !la.offsetFitted || !std::isfinite(la.sigmaOffset)) continue;
        bool alpha = false, beta = false;
        for (const science::AssignedLine& l : la.lines) {
            // Only first-order lines count, and any of them that is not K beta counts as K alpha.
            // Both must be present for the series to give a zero.
            if (l.order != 1) continue;
            if (l.line == science::LineName::KBeta)
                beta = true;
            else
                alpha = true;
        }
        if (!alpha || !beta) continue;
        // Only a strictly smaller sigma replaces the best so far, so on a tie the earlier series
        // stays.
        if (best.fitted && !(la.sigmaOffset < best.sigma)) continue;
        best = {true, la.offset, la.sigmaOffset, k};
    }
    return best;
}

// lambda = 2d sin(angle) read at an angle `offset` too high.
double corrected(double lambda, double twoD, double offset) {
    // Back from the wavelength to the angle, minus the offset in radians, and forward again. With
    // 2d = 564 pm and an offset of 0.1 degrees, 50 pm becomes about 49.02 pm.
    const double angle = std::asin(lambda / twoD) - offset * std::numbers::pi / 180;
    return twoD * std::sin(angle);
}

}  // namespace

const char* reasonScreenText(DuaneHuntReason reason) {
    return textsOf(reason).screen;
}

const char* reasonCommandText(DuaneHuntReason reason) {
    return textsOf(reason).command;
}

// Counts rejected rows too, so 0 means that no series of the file had both points and a positive
// voltage.
std::size_t DuaneHuntResult::rowsOf(std::size_t file) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [file](const DuaneHuntRow& r) { return r.file == file; }));
}

DuaneHuntResult duaneHunt(std::span<const DuaneHuntFile> files,
                          const core::ReferenceParams& reference, bool onsetModel) {
    // Empty when the anode has no known lines; `shortest` is then NaN and no file gets a zero.
    const std::optional<science::AnodeLines> anode =
        science::anodeLines(science::elementNumber(reference.anode));
    const double shortest = anode ? anode->kBeta1 : std::nan("");

    DuaneHuntResult out;
    std::vector<RowPoints> kept;
    // This and fileOf grow together with the onset vectors, one entry for each accepted onset
    // limit, so that the correction can find its 2d and its zero.
    std::vector<double> twoDs;  // of the onset limits' files
    std::vector<std::size_t> fileOf;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const files::XryFile& x = *files[f].file;
        // An unfitted zero is stored too, which keeps zeros[f] in step with file f.
        out.zeros.push_back(anode && onsetModel ? fileZero(x, *anode, reference.crystalTwoD)
                                                : FileZero{});
        out.anyZero = out.anyZero || out.zeros.back().fitted;
        for (std::size_t k = 0; k < x.series.size(); ++k) {
            if (files[f].series >= 0 && k != static_cast<std::size_t>(files[f].series)) continue;
            const files::XrySeries& s = x.series[k];
            DuaneHuntRow row;
            row.file = f;
            row.series = k;
            row.kV = positive(s.voltage);
            row.countingTime = positive(s.countingTime);
            if (!std::isfinite(row.kV) || s.valueCount == 0) continue;
            files::XryPoints pts;
            int code = 0;
            if (!files::seriesPoints(x, static_cast<int>(k), static_cast<int>(s.valueCount), pts,
                                     code, reference.crystalTwoD)) {
                row.reason = DuaneHuntReason::OutOfRange;
                out.rows.push_back(row);
                continue;
            }
            const std::vector<double> l(pts.lambda.begin(), pts.lambda.end()),
                r(pts.rate.begin(), pts.rate.end());
            row.limit = science::findShortWavelengthLimit(l, r, row.countingTime, shortest);
            row.reason = reasonOf(row.limit.problem);
            if (row.reason == DuaneHuntReason::None) {
                out.kV.push_back(row.kV);
                out.lambdaMin.push_back(row.limit.lambdaMin);
                out.sigma.push_back(row.limit.sigma);
            }
            if (!onsetModel) {
                out.rows.push_back(row);
                continue;
            }
            // Too few points or no background rules the series out for the variants. A short flank
            // or a bad fit does not, since another band or the onset model may still give a limit.
            if (row.reason != DuaneHuntReason::TooFewPoints &&
                row.reason != DuaneHuntReason::NoBackground)
                kept.push_back({l, r, row.kV, row.countingTime});
            // Tried whatever the flank rule said, so a row can have an onset limit without a flank
            // limit, or the reverse.
            row.onset = science::fitOnset(l, r, row.countingTime, shortest);
            if (row.onset.problem == science::OnsetProblem::None) {
                out.onsetKV.push_back(row.kV);
                out.onsetLambdaMin.push_back(row.onset.lambdaMin);
                out.onsetSigma.push_back(row.onset.sigma);
                twoDs.push_back(files::usedTwoD(x, reference.crystalTwoD));
                fileOf.push_back(f);
            }
            out.rows.push_back(row);
        }
    }
    out.fit = science::fitPlanck(out.kV, out.lambdaMin, out.sigma);
    out.onsetFit = science::fitPlanck(out.onsetKV, out.onsetLambdaMin, out.onsetSigma);
    const auto disagree = [](const science::PlanckFit& p) {
        return p.line.status == science::FitStatus::Ok && p.line.chi2PerNdf > 2;
    };
    out.inconsistent = disagree(out.onsetFit) || disagree(out.fit);
    // The flank rule's result is complete here; methodSigma stays NaN and there are no variants.
    if (!onsetModel) return out;

    // The variants: the flank band and the window fraction, the two shapes.
    for (const auto& [low, high] : {std::pair{0.05, 0.50}, {0.15, 0.65}, {0.30, 0.90}})
        out.variants.push_back({false, low, high, science::OnsetShape::Linear, {}});
    // Two shapes by three windows, which with the three flank bands makes nine variants.
    for (const science::OnsetShape shape :
         {science::OnsetShape::Linear, science::OnsetShape::Kramers})
        for (const double window : {0.4, 0.6, 0.8})
            out.variants.push_back({true, 0, window, shape, {}});
    std::vector<double> hs;
    // By reference, so that the fit stays in the result as well as its h in `hs`.
    for (DuaneHuntVariant& v : out.variants) {
        v.fit = variantFit(kept, v, shortest);
        if (v.fit.line.status == science::FitStatus::Ok) hs.push_back(v.fit.h);
    }
    // The sample deviation divides by n - 1 and so needs two values: 6.5, 6.6 and 6.7 have a sum
    // of squares of 0.02 and a spread of 0.1.
    if (hs.size() >= 2) {
        double mean = 0;
        for (const double h : hs) mean += h;
        mean /= static_cast<double>(hs.size());
        double ss = 0;
        for (const double h : hs) ss += (h - mean) * (h - mean);
        out.methodSigma = std::sqrt(ss / static_cast<double>(hs.size() - 1));
    }

    if (out.anyZero) {
        // A copy, so that the uncorrected limits in the result stay as they were fitted.
        std::vector<double> l = out.onsetLambdaMin;
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Goes through fileOf because i counts onset limits, not files: a file may have given
            // several or none.
            const FileZero& z = out.zeros[fileOf[i]];
            if (z.fitted) l[i] = corrected(l[i], twoDs[i], z.offset);
        }
        out.correctedFit = science::fitPlanck(out.onsetKV, l, out.onsetSigma);
    }
    return out;
}

}  // namespace analysis
