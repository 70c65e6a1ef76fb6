/*
 * Turns a scan of rate against angle into measured lines of an anode. analyseLines drives the
 * rest: findPeaks takes off the continuum and fits a Gaussian to each top, assignLines gives the
 * peaks an order and a line under one common offset, and a least-squares fit in one of three modes
 * refines offset, wavelengths or 2d. Each placed peak then gets its own wavelength from the fitted
 * values. Angles are in degrees throughout and become radians only around sin, cos and asin. The
 * functions keep no state between calls, and a failed stage returns early with what was found so
 * far and a problem text.
 */
#include "science/line_spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "science/calibration.h"
#include "science/least_squares.h"

namespace science {

namespace {

// Radians per degree: multiply to go into sin or cos, divide to come out of asin.
constexpr double kDeg = std::numbers::pi / 180;
// A peak is a line's when it lies this near (degrees) the line's Bragg
// angle shifted by the offset.
constexpr double kTolerance = 0.15;
// A line lies this many of its widths inside the scan, so that both its
// sides are seen.
constexpr double kEdgeWidths = 3;
// A line's excess over the continuum under it is at least this part of it.
constexpr double kLeastExcess = 0.2;
// The widths of the lines of one spectrum lie within this factor of the
// middle one.
constexpr double kWidthRatio = 2;

// Takes its own copy because nth_element reorders the values. An even count gives the upper of the
// two middle values, not their mean: {1, 3, 5, 9} gives 5.
double medianOf(std::vector<double> v) {
    if (v.empty()) return kNoFitValue;
    const std::size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
    return v[mid];
}

// Running minimum, then running maximum, over +-half points.
std::vector<double> opening(const std::vector<double>& y, int half) {
    // Signed, so that i - half may go below 0 before std::max clips it.
    const int n = static_cast<int>(y.size());
    std::vector<double> lo(y.size()), out(y.size());
    for (int i = 0; i < n; ++i) {
        double m = y[static_cast<std::size_t>(i)];
        for (int j = std::max(0, i - half); j <= std::min(n - 1, i + half); ++j)
            m = std::min(m, y[static_cast<std::size_t>(j)]);
        lo[static_cast<std::size_t>(i)] = m;
    }
    // The minimum alone would sit too low on slopes; the maximum lifts it again. With half = 1,
    // the rates 1 1 5 1 1 give minima of 1 everywhere and so a base of 1 under the spike. Each
    // minimum taken here has point i in its window, so the result is at most y[i] and the excess
    // over it is never negative.
    for (int i = 0; i < n; ++i) {
        double m = lo[static_cast<std::size_t>(i)];
        for (int j = std::max(0, i - half); j <= std::min(n - 1, i + half); ++j)
            m = std::max(m, lo[static_cast<std::size_t>(j)]);
        out[static_cast<std::size_t>(i)] = m;
    }
    return out;
}

// The counting time that the scatter of the points about the mean of their
// two neighbours gives: d = y_i - (y_i-1 + y_i+1) / 2 has the variance
// 1.5 R / dt, and the median of d^2 / (1.5 R) is 0.455 / dt (chi-square of
// one degree of freedom).
double scatterCountingTime(const std::vector<double>& y) {
    std::vector<double> q;
    // The end points lack a neighbour and are left out; with fewer than three points q stays empty
    // and the result is kNoFitValue.
    for (std::size_t i = 1; i + 1 < y.size(); ++i) {
        const double d = y[i] - (y[i - 1] + y[i + 1]) / 2;
        q.push_back(d * d / (1.5 * std::max(y[i], 1e-9)));
    }
    const double m = medianOf(q);
    // The median is 0 when more than half of the points lie exactly midway between their
    // neighbours. That says nothing about the counting time, and findPeaks then drops its 5 sigma
    // test.
    return m > 0 ? 0.455 / m : kNoFitValue;
}

// The joint fit of the peaks' centres, angle_i = model_i(p), weighted by
// their sigmas, by Levenberg-Marquardt from p0.
FitReport fitCentres(const std::vector<AssignedLine>& lines, std::vector<double> p0,
                     const FitModel& model) {
    // The weight is the inverse variance of each centre, so every peak needs a finite sigmaCentre
    // above 0; findPeaks lets only finite ones through. Observation i stays line i, which the
    // models rely on when they look up lines[i].
    std::vector<Observation> obs;
    for (const AssignedLine& l : lines)
        obs.push_back({l.peak.centre, 1 / (l.peak.sigmaCentre * l.peak.sigmaCentre)});
    return levenbergMarquardt(obs, true, std::move(p0), model);
}

// d/dx of asin(x) in degrees.
double dAsinDeg(double s) {
    // Needs |s| < 1, and grows without bound towards 1. At s = 0.5 it is about 66.2 degrees per
    // unit of s.
    return 1 / (kDeg * std::sqrt(1 - s * s));
}

}  // namespace

std::vector<SpectrumPeak> findPeaks(std::span<const double> angle, std::span<const double> rate,
                                    double countingTime) {
    std::vector<double> x, y;
    // When the two spans differ in length, the surplus of the longer one is ignored.
    const std::size_t n0 = std::min(angle.size(), rate.size());
    for (std::size_t k = 0; k < n0; ++k) {
        if (!std::isfinite(angle[k]) || !std::isfinite(rate[k])) continue;
        x.push_back(angle[k]);
        y.push_back(rate[k]);
    }
    std::vector<SpectrumPeak> peaks;
    const int n = static_cast<int>(y.size());
    if (n < 6) return peaks;
    std::vector<double> steps;
    // Absolute differences, so a scan that runs downwards in angle works too. The median keeps a
    // few gaps, such as those left by dropped points, from stretching the step.
    for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(std::fabs(x[i] - x[i - 1]));
    const double step = medianOf(steps);
    // Written as a negation so that a NaN also ends here; a step of 0, from mostly repeated
    // angles, could not be divided by.
    if (!(step > 0)) return peaks;
    // In points; a spectrum holds few enough that 1000 is every point.
    const auto points = [step](double degrees) {
        return static_cast<int>(std::lround(std::min(degrees / step, 1000.0)));
    };
    // With a step of 0.01 degrees this gives 40 points for the continuum and 5 for the top test;
    // with 0.1 degrees both lower limits apply, 4 and 2. The continuum window must stay wider than
    // a line, or the line would become part of its own base.
    const int half = std::max(4, points(0.4));
    const int near = std::max(2, points(0.05));
    const std::vector<double> base = opening(y, half);
    std::vector<double> e(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) e[i] = y[i] - base[i];
    const bool timed = countingTime > 0 && std::isfinite(countingTime);
    // An estimated counting time serves only the 5 sigma test below. The weights of the Gaussian
    // fit are made from a given time alone.
    const double dt = timed ? countingTime : scatterCountingTime(y);

    for (int i = 0; i < n; ++i) {
        const auto at = [&](int k) { return e[static_cast<std::size_t>(k)]; };
        bool top = true;
        for (int j = std::max(0, i - near); j <= std::min(n - 1, i + near); ++j)
            if (at(j) > at(i)) top = false;
        if (!top || !(at(i) > 0)) continue;
        if (std::isfinite(dt)) {
            const double yi = y[static_cast<std::size_t>(i)];
            // A rate R counted for dt has the variance R / dt. The floor of 1 / dt is the rate of
            // a single count, so that empty points do not get a sigma of 0. For R = 100 and dt = 4
            // the sigma is 5 and the excess must reach 25.
            const double s = std::sqrt(std::max(yi, 1 / dt) / dt);
            if (at(i) < 5 * s) continue;
        }
        // Each side is followed only while the excess does not rise again, so the window turns
        // back at the valley between two close peaks instead of running over the neighbour.
        int lo = i, hi = i;
        while (lo > 0 && at(lo - 1) > 0.05 * at(i) && at(lo - 1) <= at(lo)) --lo;
        while (hi < n - 1 && at(hi + 1) > 0.05 * at(i) && at(hi + 1) <= at(hi)) ++hi;
        // The extra points give the straight background of the fit something to hold on to. A
        // window not clipped by the scan has at least 7 points, so the check for 6 below rejects
        // only peaks close to an end.
        lo = std::max(0, lo - 3);
        hi = std::min(n - 1, hi + 3);
        const std::size_t count = static_cast<std::size_t>(hi - lo + 1);
        if (count < 6) continue;
        std::vector<float> xs, ys;
        std::vector<double> ss;
        for (int k = lo; k <= hi; ++k) {
            const double yk = y[static_cast<std::size_t>(k)];
            xs.push_back(static_cast<float>(x[static_cast<std::size_t>(k)]));
            // The fit gets the rate itself, not the excess, since it has a background of its own;
            // the sigmas likewise come from the full rate, which is what was counted.
            ys.push_back(static_cast<float>(yk));
            if (timed) ss.push_back(std::sqrt(std::max(yk, 1e-9) / countingTime));
        }
        const PeakFitResult fit = fitGaussianPeak(xs, ys, ss);
        if (fit.status != FitStatus::Ok) continue;
        // The first point of the window is the larger angle when the scan runs downwards.
        const double left = std::min(xs.front(), xs.back()),
                     right = std::max(xs.front(), xs.back());
        // The comparisons are negated so that a NaN width, centre or amplitude is rejected as
        // well.
        if (!(fit.width >= 0.3 * step) || !(fit.centre >= left && fit.centre <= right) ||
            !(fit.amplitude > 0) || !std::isfinite(fit.sigmaCentre))
            continue;
        SpectrumPeak p;
        p.centre = fit.centre;
        p.sigmaCentre = fit.sigmaCentre;
        p.width = fit.width;
        p.height = fit.amplitude;
        p.top = i;
        p.rate = y[static_cast<std::size_t>(i)];
        p.continuum = base[static_cast<std::size_t>(i)];
        peaks.push_back(p);
    }
    // The callers count on ascending centres, which the order of the points does not give for a
    // downward scan or for overlapping fits.
    std::sort(peaks.begin(), peaks.end(),
              [](const SpectrumPeak& a, const SpectrumPeak& b) { return a.centre < b.centre; });
    return peaks;
}

const char* lineNameText(LineName l) {
    switch (l) {
        case LineName::KAlpha:
            return "Ka";
        case LineName::KAlpha1:
            return "Ka1";
        case LineName::KAlpha2:
            return "Ka2";
        case LineName::KBeta:
            return "Kb";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new enumerator is not handled above.
    return "";
}

const char* lineNameLabel(LineName l) {
    switch (l) {
        case LineName::KAlpha:
            return "Kα";
        case LineName::KAlpha1:
            return "Kα1";
        case LineName::KAlpha2:
            return "Kα2";
        case LineName::KBeta:
            return "Kβ";
    }
    return "";
}

const char* peakFateText(PeakFate f) {
    switch (f) {
        case PeakFate::Line:
            return "a line";
        case PeakFate::NoLineThere:
            return "no line of the anode there";
        case PeakFate::AtScanEnd:
            return "at an end of the scan";
        case PeakFate::LowAboveContinuum:
            return "too low above the continuum";
        case PeakFate::UnlikeWidth:
            return "not as wide as the lines";
        case PeakFate::WithoutKAlpha:
            return "K beta without its K alpha";
        case PeakFate::WithoutFirstOrder:
            return "a higher order without K alpha of the first";
        case PeakFate::LoneLineAway:
            return "alone and away from the tabulated angle";
        case PeakFate::SameLine:
            return "another peak lies nearer the line";
    }
    return "";
}

// KAlpha has its own table value, used while the doublet is not resolved; KAlpha1 and KAlpha2 are
// looked up only once assignLines has split a pair.
double tabulatedLambda(const AnodeLines& anode, LineName l) {
    switch (l) {
        case LineName::KAlpha:
            return anode.kAlpha;
        case LineName::KAlpha1:
            return anode.kAlpha1;
        case LineName::KAlpha2:
            return anode.kAlpha2;
        case LineName::KBeta:
            return anode.kBeta1;
    }
    return kNoFitValue;
}

namespace {

// A peak that can be a line at all: both its sides inside the scan, and
// standing out from the continuum under it (a line is narrow and high; the
// continuum's own bends and an edge's step are low and broad).
PeakFate shapeFate(const SpectrumPeak& p, double from, double to) {
    // A peak at 5.2 degrees with a width of 0.1 reaches down to 4.9 and is refused in a scan that
    // starts at 5.
    const double margin = kEdgeWidths * p.width;
    if (p.centre - margin < from || p.centre + margin > to) return PeakFate::AtScanEnd;
    // Uses the measured rate at the top, not the fitted amplitude. Over a continuum of 100 a rate
    // of 115 is refused and 125 passes. Where the continuum is 0 or not known there is nothing to
    // compare with and the test is skipped.
    const double excess = p.rate - p.continuum;
    if (std::isfinite(p.continuum) && p.continuum > 0 && excess < kLeastExcess * p.continuum)
        return PeakFate::LowAboveContinuum;
    return PeakFate::Line;
}

}  // namespace

// Runs the whole matching for each trial offset, keeps the best result and only then names the
// lines. The tests of a peak's shape do not depend on the offset, so they are made once, before
// the search. twoD must be above 0; analyseLines checks that first.
Assignment assignLines(const std::vector<SpectrumPeak>& peaks, const AnodeLines& anode, double twoD,
                       double from, double to) {
    // The Bragg angles of the lines without offset.
    struct Candidate {
        int order;
        LineName line;
        double theta;
    };
    std::vector<Candidate> candidates;
    for (int order = 1; order <= 11; ++order) {
        for (LineName l : {LineName::KAlpha, LineName::KBeta}) {
            // Bragg's law, n lambda = 2d sin(theta), has no angle once s reaches 1. With 71 pm and
            // a 2d of 564 pm, order 7 gives 0.881 and stays, while order 8 gives 1.007 and is left
            // out.
            const double s = order * tabulatedLambda(anode, l) / twoD;
            if (s < 1) candidates.push_back({order, l, std::asin(s) / kDeg});
        }
    }
    const auto candidateOf = [&](int order, LineName l) {
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (candidates[c].order == order && candidates[c].line == l) return static_cast<int>(c);
        // The line has no Bragg angle in this order. The callers must test for -1 before they use
        // it as an index.
        return -1;
    };
    std::vector<PeakFate> shape;
    for (const SpectrumPeak& p : peaks) shape.push_back(shapeFate(p, from, to));
    struct Match {
        int candidate = -1;
        double miss = 0;
        PeakFate fate = PeakFate::NoLineThere;
    };
    // Whether a line at angle lies in the scan, far enough from its ends
    // that a peak of the given width would be seen there.
    const auto inScan = [&](double angle, double width) {
        return angle - kEdgeWidths * width >= from && angle + kEdgeWidths * width <= to;
    };
    // Matches all peaks at one offset, overwriting out, and returns the number placed and the
    // score. The passes depend on their order: a peak refused by one loses its candidate, so the
    // later ones judge only what is left.
    auto matchAll = [&](double delta, std::vector<Match>& out) {
        out.assign(peaks.size(), {});
        for (std::size_t i = 0; i < peaks.size(); ++i) {
            if (shape[i] != PeakFate::Line) {
                out[i].fate = shape[i];
                continue;
            }
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                // Takes the nearest candidate. With delta 0.1, a line at 7.24 and a peak at 7.30
                // the miss is 0.04, inside the tolerance. Several peaks may share one candidate
                // here; that is settled after the search.
                const double miss = std::fabs(delta + candidates[c].theta - peaks[i].centre);
                if (miss < kTolerance && (out[i].candidate < 0 || miss < out[i].miss))
                    out[i] = {static_cast<int>(c), miss, PeakFate::Line};
            }
        }
        // Lines are alike in width: one twice as broad or half as narrow as
        // the middle one is something else.
        std::vector<double> widths;
        // The index of a match is found from its address, which works because out is contiguous
        // and not resized in the loop.
        for (const Match& m : out)
            if (m.candidate >= 0) widths.push_back(peaks[&m - out.data()].width);
        if (widths.size() >= 2) {
            // For widths of 0.10, 0.12 and 0.30 the middle is 0.12 and the broadest is refused,
            // being over 0.24. Of two widths the larger counts as the middle, so with 0.10 and
            // 0.25 it is the narrow one that goes.
            const double mid = medianOf(widths);
            for (std::size_t i = 0; i < out.size(); ++i)
                if (out[i].candidate >= 0 &&
                    (peaks[i].width > kWidthRatio * mid || peaks[i].width * kWidthRatio < mid))
                    out[i] = {-1, 0, PeakFate::UnlikeWidth};
        }
        // The pattern of the lines: K alpha of the first order is the
        // strongest line; K beta comes with its K alpha (a filter takes K
        // beta away, never K alpha alone).
        const auto seen = [&](int c) {
            // Unplaced peaks hold the candidate -1, so without the test of c >= 0 a line that has
            // no angle would count as seen.
            for (const Match& m : out)
                if (m.candidate == c && c >= 0) return true;
            return false;
        };
        const int firstAlpha = candidateOf(1, LineName::KAlpha);
        // May be taken once before the loop, since the loop removes only orders above the first.
        const bool firstSeen = seen(firstAlpha);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].candidate < 0) continue;
            const Candidate& c = candidates[static_cast<std::size_t>(out[i].candidate)];
            if (c.order > 1 && !firstSeen && firstAlpha >= 0 &&
                inScan(delta + candidates[static_cast<std::size_t>(firstAlpha)].theta,
                       peaks[i].width))
                out[i] = {-1, 0, PeakFate::WithoutFirstOrder};
        }
        // Runs after the check of the first order, because that one may remove a K alpha on which
        // a K beta here depends. Only K beta peaks are removed in this loop, so its own removals
        // do not change what seen() finds for K alpha.
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (out[i].candidate < 0) continue;
            const Candidate& c = candidates[static_cast<std::size_t>(out[i].candidate)];
            if (c.line != LineName::KBeta) continue;
            const int alpha = candidateOf(c.order, LineName::KAlpha);
            // K alpha has the longer wavelength and can run out of Bragg angles one order before K
            // beta. With alpha at -1 the K beta is refused, and the test comes first so that -1
            // never becomes an index.
            if (!seen(alpha) &&
                (alpha < 0 ||
                 inScan(delta + candidates[static_cast<std::size_t>(alpha)].theta, peaks[i].width)))
                out[i] = {-1, 0, PeakFate::WithoutKAlpha};
        }
        int count = 0;
        double ss = 0;
        for (const Match& m : out) {
            if (m.candidate < 0) continue;
            ++count;
            ss += m.miss * m.miss;
        }
        // One line alone fixes no offset: it is a line only where the
        // tables put it.
        if (count == 1 && std::fabs(delta) >= kTolerance) {
            for (Match& m : out)
                if (m.candidate >= 0) m = {-1, 0, PeakFate::LoneLineAway};
            count = 0;
            ss = 0;
        }
        // The second term is a weak pull towards zero: an offset of 1 degree costs 0.01, as much
        // as a single miss of 0.1 degrees.
        return std::pair<int, double>(count, ss + 0.01 * delta * delta);
    };
    std::vector<Match> best, trial;
    int bestCount = -1;
    double bestScore = 0, bestDelta = 0;
    // Counting in integers reaches an offset of exactly 0 and does not add up rounding errors.
    for (int j = -400; j <= 400; ++j) {
        const double delta = j * 0.005;
        const auto [count, score] = matchAll(delta, trial);
        // The start at -1 makes the first trial always enter, so best holds one entry per peak
        // even when nothing is placed. In that case the score is the offset term alone, and the
        // fates reported are those at offset 0.
        if (count > bestCount || (count == bestCount && score < bestScore)) {
            bestCount = count;
            bestScore = score;
            bestDelta = delta;
            best = trial;
        }
    }
    Assignment out;
    out.delta = bestDelta;
    out.score = bestScore;
    // The table value follows the name given here, so the two halves of a split K alpha are
    // compared with their own wavelengths.
    auto add = [&](std::size_t i, int order, LineName l) {
        AssignedLine line;
        line.peak = peaks[i];
        line.order = order;
        line.line = l;
        line.tabulated = tabulatedLambda(anode, l);
        out.lines.push_back(line);
    };
    std::vector<bool> placed(peaks.size(), false);
    // Peaks on the same line of one order.
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        std::vector<std::size_t> on;
        for (std::size_t i = 0; i < best.size(); ++i)
            if (best[i].candidate == static_cast<int>(c)) on.push_back(i);
        if (on.empty()) continue;
        std::sort(on.begin(), on.end(),
                  [&](std::size_t p, std::size_t q) { return best[p].miss < best[q].miss; });
        const Candidate& cand = candidates[c];
        // The two peaks nearest the line form the doublet. K alpha1 has the shorter wavelength and
        // so the smaller angle, hence the swap by centre; a third peak is left over as SameLine.
        if (cand.line == LineName::KAlpha && on.size() >= 2) {
            std::size_t p = on[0], q = on[1];
            if (peaks[q].centre < peaks[p].centre) std::swap(p, q);
            add(p, cand.order, LineName::KAlpha1);
            add(q, cand.order, LineName::KAlpha2);
            placed[p] = placed[q] = true;
        } else {
            add(on[0], cand.order, cand.line);
            placed[on[0]] = true;
        }
    }
    // The candidates run by order with K alpha before K beta, which is not the order of angle.
    std::sort(out.lines.begin(), out.lines.end(), [](const AssignedLine& p, const AssignedLine& q) {
        return p.peak.centre < q.peak.centre;
    });
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        if (placed[i]) continue;
        // A peak that still has its candidate but was not placed lost the line to a nearer peak;
        // the others carry the fate that matchAll gave them.
        const PeakFate why = best.empty()             ? shape[i]
                             : best[i].candidate >= 0 ? PeakFate::SameLine
                                                      : best[i].fate;
        out.unplaced.push_back({peaks[i], why});
    }
    return out;
}

namespace {

// Compares pair by pair, which works because assignLines sorts both lists by centre. The index of
// the top identifies a peak without comparing floating-point centres.
bool sameAssignment(const std::vector<AssignedLine>& a, const std::vector<AssignedLine>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].peak.top != b[i].peak.top || a[i].order != b[i].order || a[i].line != b[i].line)
            return false;
    }
    return true;
}

}  // namespace

// The offset starts at 0, not at the one assignLines found. The derivative by 2d follows from s =
// n lambda / 2d, whose slope is -n lambda / (2d)^2. A step that takes 2d below n lambda makes s
// exceed 1 and the model NaN.
FitReport fitTwoD(const std::vector<AssignedLine>& lines, double twoD) {
    return fitCentres(lines, {0.0, twoD},
                      [&](std::size_t i, std::span<const double> p, std::span<double> g) {
                          const double nl = lines[i].order * lines[i].tabulated;
                          const double s = nl / p[1];
                          g[0] = 1;
                          g[1] = -nl / (p[1] * p[1]) * dAsinDeg(s);
                          return p[0] + std::asin(s) / kDeg;
                      });
}

// Every early return leaves ok false and sets problem, while the peaks and any lines found by then
// stay in the result for display. In TwoD mode the twoD argument is not used.
LineAnalysis analyseLines(std::span<const double> angle, std::span<const double> rate,
                          double countingTime, const AnodeLines& anode, double twoD,
                          LineFitMode mode) {
    LineAnalysis a;
    a.peaks = findPeaks(angle, rate, countingTime);
    a.timed = countingTime > 0 && std::isfinite(countingTime);
    for (std::size_t k = 0; k < std::min(angle.size(), rate.size()); ++k) {
        if (!std::isfinite(angle[k]) || !std::isfinite(rate[k])) continue;
        // Negated so that a NaN still standing in from or to is replaced by the first finite
        // angle.
        if (!(a.from <= angle[k])) a.from = angle[k];
        if (!(a.to >= angle[k])) a.to = angle[k];
    }
    if (a.peaks.empty()) {
        a.problem = "no peaks above the continuum";
        return a;
    }
    if (mode == LineFitMode::TwoD) {
        // The strongest peak that can be a line at all.
        const SpectrumPeak* big = nullptr;
        for (const SpectrumPeak& p : a.peaks)
            if (shapeFate(p, a.from, a.to) == PeakFate::Line && (!big || p.height > big->height))
                big = &p;
        // No peak has the shape of a line, so assignLines will refuse them all too; this only
        // supplies a 2d to go on with.
        if (big == nullptr) big = &a.peaks.front();
        // First order and no offset are assumed: 71 pm seen at 14.5 degrees gives a 2d of about
        // 284 pm. A centre at 0 gives an infinite value and a negative one a negative value, both
        // caught just below.
        twoD = anode.kAlpha / std::sin(big->centre * kDeg);
    }
    if (!(twoD > 0) || !std::isfinite(twoD)) {
        a.problem = "no crystal spacing";
        return a;
    }
    Assignment placed = assignLines(a.peaks, anode, twoD, a.from, a.to);
    a.lines = std::move(placed.lines);
    a.unplaced = std::move(placed.unplaced);
    if (a.lines.empty()) {
        a.problem = "no peak is a line of the anode";
        return a;
    }

    const std::size_t np = a.lines.size();
    // What every fit gives; its sigmas scaled by sqrt(chi2/ndf) when that
    // exceeds 1.
    const auto take = [&a](const FitReport& f) {
        a.fit = f;
        a.chi2 = f.chi2;
        a.ndf = f.ndf;
        a.errorScale = f.errorScale();
    };
    // Reads a.fit and a.errorScale, so take() has to run first.
    const auto sigma = [&a](int i) { return a.fit.sigma(i) * a.errorScale; };
    if (mode == LineFitMode::TwoD) {
        // The first 2d is a guess; the orders are assigned again with each
        // fitted one until they stay the same.
        FitReport f = fitTwoD(a.lines, twoD);
        // Lines and fit are replaced together, and only after the new fit succeeded, so a.lines
        // always belongs to f. At most five rounds, in case the assignments keep changing.
        for (int round = 0; round < 5 && f.ok(); ++round) {
            Assignment again = assignLines(a.peaks, anode, f.values[1], a.from, a.to);
            if (again.lines.empty() || sameAssignment(again.lines, a.lines)) break;
            FitReport g = fitTwoD(again.lines, f.values[1]);
            if (!g.ok()) break;
            a.lines = std::move(again.lines);
            a.unplaced = std::move(again.unplaced);
            f = std::move(g);
        }
        if (!f.ok()) {
            a.problem = "2d and the offset need two lines or two orders";
            return a;
        }
        take(f);
        a.offsetFitted = true;
        a.offset = f.values[0];
        a.sigmaOffset = sigma(0);
        a.twoD = f.values[1];
        a.sigmaTwoD = sigma(1);
    } else if (mode == LineFitMode::Offset) {
        // The model is linear in delta (fitAngleOffset).
        std::vector<LinePeak> peaks;
        for (const AssignedLine& l : a.lines)
            peaks.push_back({l.peak.centre, l.peak.sigmaCentre, l.order, l.tabulated});
        const OffsetFit f = fitAngleOffset(peaks, twoD);
        if (!f.report.ok()) {
            a.problem = "the offset fit failed";
            return a;
        }
        take(f.report);
        a.offsetFitted = true;
        a.offset = f.delta;
        a.sigmaOffset = sigma(0);
        // Given, not fitted, so sigmaTwoD stays unset and adds nothing to the sigmas at the end.
        a.twoD = twoD;
    } else {
        std::vector<LineName> names;
        for (const AssignedLine& l : a.lines)
            if (std::find(names.begin(), names.end(), l.line) == names.end())
                names.push_back(l.line);
        std::sort(names.begin(), names.end());
        // With its wavelength free, a line seen in one order can absorb any offset, so the two
        // cannot be told apart. K alpha in orders 1 and 2 separates them; K alpha and K beta both
        // in order 1 do not. Orders start at 1, so a first of 0 means none met yet.
        bool twoOrders = false;
        for (LineName name : names) {
            int first = 0;
            for (const AssignedLine& l : a.lines) {
                if (l.line != name) continue;
                if (first == 0) first = l.order;
                if (l.order != first) twoOrders = true;
            }
        }
        // The parameters are the offset, if fitted, followed by one wavelength per name. With the
        // offset and the names K alpha and K beta, the wavelength of K beta is parameter 2.
        const std::size_t off = twoOrders ? 1 : 0;
        std::vector<double> p0;
        if (twoOrders) p0.push_back(0.0);
        for (LineName name : names) p0.push_back(tabulatedLambda(anode, name));
        std::vector<std::size_t> which;
        for (const AssignedLine& l : a.lines)
            which.push_back(static_cast<std::size_t>(std::find(names.begin(), names.end(), l.line) -
                                                     names.begin()));
        const FitReport f = fitCentres(
            a.lines, p0, [&](std::size_t i, std::span<const double> p, std::span<double> g) {
                // An angle depends on the wavelength of its own line only, so the derivatives by
                // the other wavelengths must be 0.
                std::fill(g.begin(), g.end(), 0);
                const std::size_t k = off + which[i];
                const double s = a.lines[i].order * p[k] / twoD;
                g[k] = a.lines[i].order / twoD * dAsinDeg(s);
                if (twoOrders) g[0] = 1;
                return (twoOrders ? p[0] : 0.0) + std::asin(s) / kDeg;
            });
        if (!f.ok()) {
            a.problem = "the line fit failed";
            return a;
        }
        take(f);
        a.offsetFitted = twoOrders;
        if (twoOrders) {
            a.offset = f.values[0];
            a.sigmaOffset = sigma(0);
        }
        a.twoD = twoD;
        for (std::size_t k = 0; k < names.size(); ++k) {
            FittedLine fl;
            fl.line = names[k];
            fl.lambda = f.values[off + k];
            fl.sigma = sigma(static_cast<int>(off + k));
            fl.tabulated = tabulatedLambda(anode, names[k]);
            for (std::size_t i = 0; i < np; ++i) fl.peaks += which[i] == k ? 1 : 0;
            a.fitted.push_back(fl);
        }
    }
    // Each peak's own wavelength with the offset found.
    const double sd = std::isfinite(a.sigmaOffset) ? a.sigmaOffset : 0;
    for (AssignedLine& l : a.lines) {
        const double t = (l.peak.centre - a.offset) * kDeg;
        l.lambda = a.twoD * std::sin(t) / l.order;
        // Adds the errors of centre and offset in squares, as if independent. At 7.23 degrees, a
        // 2d of 564 pm and first order, a sigma of 0.01 degrees gives 70.98 pm with a sigma of
        // about 0.098 pm. A fitted 2d then adds its relative error.
        const double st = std::hypot(l.peak.sigmaCentre, sd) * kDeg;
        double sl = a.twoD * std::cos(t) / l.order * st;
        if (std::isfinite(a.sigmaTwoD)) sl = std::hypot(sl, l.lambda * a.sigmaTwoD / a.twoD);
        l.sigma = sl;
    }
    a.ok = true;
    return a;
}

}  // namespace science
