/*
 * Subtracts a piecewise linear curve from measured points, keeping their order and sigma and
 * dropping those it cannot compare.
 */
#include "core/report.h"

#include <algorithm>
#include <cmath>

namespace core {

std::vector<ReportPoint> residualsAgainst(const std::vector<ReportPoint>& data,
                                          const std::vector<ReportPoint>& fit, double from,
                                          double to) {
    std::vector<ReportPoint> out;
    if (fit.size() < 2) return out;
    const double lo = std::isnan(from) ? -HUGE_VAL : std::min(from, to);
    const double hi = std::isnan(to) ? HUGE_VAL : std::max(from, to);
    for (const ReportPoint& p : data) {
        // Written as a negated range test so that a NaN x is dropped too.
        if (!(p.x >= lo && p.x <= hi) || !std::isfinite(p.y)) continue;
        // Keeps the search below from returning end(), which is dereferenced.
        if (p.x < fit.front().x || p.x > fit.back().x) continue;
        // The first point of the fit at or past x, and the one before it.
        auto at = std::lower_bound(fit.begin(), fit.end(), p.x,
                                   [](const ReportPoint& f, double x) { return f.x < x; });
        // At the first fit x there is no earlier point, so the first segment serves; the size
        // check guarantees its second point.
        if (at == fit.begin()) ++at;
        const ReportPoint &a = *(at - 1), &b = *at;
        // Between (10, 2) and (20, 4), x = 15 gives 3; equal abscissae would divide by zero.
        const double model = b.x != a.x ? a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x) : a.y;
        out.push_back({p.x, p.y - model, p.sigma});
    }
    return out;
}

}  // namespace core
