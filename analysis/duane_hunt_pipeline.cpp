#include "analysis/duane_hunt_pipeline.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/numtext.h"
#include "science/reference_data.h"

namespace analysis {

namespace {

struct ReasonTexts {
    DuaneHuntReason reason;
    const char* screen;   // Spanish, UTF-8
    const char* command;  // English
};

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
    const double v = core::parseNumber(text);
    return std::isfinite(v) && v > 0 ? v : std::nan("");
}

}  // namespace

const char* reasonScreenText(DuaneHuntReason reason) {
    return textsOf(reason).screen;
}

const char* reasonCommandText(DuaneHuntReason reason) {
    return textsOf(reason).command;
}

std::size_t DuaneHuntResult::rowsOf(std::size_t file) const {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [file](const DuaneHuntRow& r) { return r.file == file; }));
}

DuaneHuntResult duaneHunt(std::span<const DuaneHuntFile> files,
                          const core::ReferenceParams& reference) {
    const std::optional<science::AnodeLines> anode =
        science::anodeLines(science::elementNumber(reference.anode));
    const double shortest = anode ? anode->kBeta1 : std::nan("");

    DuaneHuntResult out;
    for (std::size_t f = 0; f < files.size(); ++f) {
        const files::XryFile& x = *files[f].file;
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
            out.rows.push_back(row);
        }
    }
    out.fit = science::fitPlanck(out.kV, out.lambdaMin, out.sigma);
    return out;
}

}  // namespace analysis
