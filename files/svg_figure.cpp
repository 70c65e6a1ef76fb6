/*
 * Draws a report figure as SVG text and formats numbers for it. The ranges are settled first from
 * the series and the marks, since the mapping from values to coordinates depends on them; after
 * that each step appends elements to one string. SVG paints in document order, so the order of the
 * appends decides what covers what: background, fit stretch, frame and ticks, marks, series, key,
 * axis labels. A figure with residuals gets a second, lower plot that shares the abscissa range of
 * the main one. Texts taken from the figure are escaped just before they are appended.
 */
#include "files/svg_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace files {

namespace {

// A coordinate of the drawing, to 0.01 of a unit.
std::string num(double v) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// A negative count of decimals is taken as 0.
std::string fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", std::max(decimals, 0), v);
    return text;
}

// The superscript digits of an exponent.
std::string superscript(int n) {
    // Strings rather than characters, as each of these digits takes several bytes in UTF-8. The
    // sign is written first: -5 gives ⁻⁵.
    static const char* const digits[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
    std::string out = n < 0 ? "⁻" : "";
    const std::string d = std::to_string(n < 0 ? -n : n);
    for (char c : d) out += digits[c - '0'];
    return out;
}

struct Range {
    // The ends start crossed over, so the first finite value taken sets both. Until then empty()
    // is true.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    void take(double v) {
        // A single NaN or infinity would spoil the whole scale, so such values leave the range as
        // it is.
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    bool empty() const { return !(lo <= hi); }
    // Some room around the data, and a width for a single value.
    void widen(double share) {
        if (empty()) {
            lo = 0;
            hi = 1;
            return;
        }
        double span = hi - lo;
        // Without a width the mapping in Plot would divide by zero. A lone value 5 gets a span of
        // 0.5, so a share of 0.06 gives 4.97 to 5.03; a lone 0 gets a span of 1.
        if (span == 0) span = lo != 0 ? std::fabs(lo) * 0.1 : 1;
        lo -= share * span;
        hi += share * span;
    }
};

// The pixel boxes of the drawing.
struct Box {
    double left, top, width, height;
};

// The margins leave the main plot 540 wide (78 to 618) and 298 high (34 to 332). The left and
// bottom margins hold the tick labels and axis titles, the top one the figure's title.
constexpr double kWidth = 640, kMainHeight = 380, kPanelHeight = 130;
constexpr double kLeft = 78, kRight = 22, kTop = 34, kBottom = 48;
// The width of a character of a mark's label (10 px sans-serif), reckoned
// generously.
constexpr double kMarkCharWidth = 6.2;

// The characters of a UTF-8 text.
std::size_t glyphs(const std::string& utf8) {
    std::size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so "2θ", three bytes
    // long, counts as 2.
    for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// A linear mapping from values to drawing coordinates. The ranges must have a width, which widen()
// gives the main plot and the residual limits give the lower one. Values outside the range are
// mapped too, beyond the box, so callers test inside() or clamp.
class Plot {
  public:
    Plot(Box box, Range x, Range y) : box_(box), x_(x), y_(y) {}
    double px(double x) const { return box_.left + (x - x_.lo) / (x_.hi - x_.lo) * box_.width; }
    double py(double y) const {
        // SVG's y grows downwards, hence the subtraction: the low end of the range falls on the
        // bottom edge and the high end on the top edge.
        return box_.top + box_.height - (y - y_.lo) / (y_.hi - y_.lo) * box_.height;
    }
    // A NaN fails these comparisons, so points that are not numbers count as outside.
    bool inside(double x, double y) const {
        return x >= x_.lo && x <= x_.hi && y >= y_.lo && y <= y_.hi;
    }
    const Box& box() const { return box_; }
    const Range& x() const { return x_; }
    const Range& y() const { return y_; }

  private:
    Box box_;
    Range x_, y_;
};

void frame(std::string& out, const Plot& p) {
    const Box& b = p.box();
    out += "<rect class=\"frame\" x=\"" + num(b.left) + "\" y=\"" + num(b.top) + "\" width=\"" +
           num(b.width) + "\" height=\"" + num(b.height) + "\"/>\n";
}

void xTicks(std::string& out, const Plot& p, bool labels) {
    int decimals = 0;
    const Box& b = p.box();
    for (double t : roundTicks(p.x().lo, p.x().hi, 6, decimals)) {
        const double x = p.px(t);
        // The tick runs from the bottom edge 5 units into the plot; the label goes below the edge.
        out += "<line class=\"tick\" x1=\"" + num(x) + "\" y1=\"" + num(b.top + b.height) +
               "\" x2=\"" + num(x) + "\" y2=\"" + num(b.top + b.height - 5) + "\"/>\n";
        if (labels)
            out += "<text class=\"tl\" x=\"" + num(x) + "\" y=\"" + num(b.top + b.height + 16) +
                   "\" text-anchor=\"middle\">" + fixed(t, decimals) + "</text>\n";
    }
}

void yTicks(std::string& out, const Plot& p, int wanted) {
    int decimals = 0;
    const Box& b = p.box();
    // Three labels at least (a residual panel's range can hold a single
    // round value at the step asked for).
    std::vector<double> ticks = roundTicks(p.y().lo, p.y().hi, wanted, decimals);
    // Asking for more ticks makes the step finer. For a range of -0.88 to 0.88 three wanted ticks
    // give a step of 1 and just the tick 0; four give a step of 0.5 and the ticks -0.5, 0 and 0.5.
    // The bound ends the search even if three are never reached.
    for (int more = wanted + 1; ticks.size() < 3 && more <= 4 * wanted; ++more)
        ticks = roundTicks(p.y().lo, p.y().hi, more, decimals);
    for (double t : ticks) {
        const double y = p.py(t);
        out += "<line class=\"tick\" x1=\"" + num(b.left) + "\" y1=\"" + num(y) + "\" x2=\"" +
               num(b.left + 5) + "\" y2=\"" + num(y) + "\"/>\n";
        out += "<text class=\"tl\" x=\"" + num(b.left - 6) + "\" y=\"" + num(y + 4) +
               "\" text-anchor=\"end\">" + fixed(t, decimals) + "</text>\n";
    }
}

// The marks and error bars of measured points; classes `mark` and `bar`.
void points(std::string& out, const Plot& p, const std::vector<core::ReportPoint>& pts,
            const char* mark, const char* bar, const char* style) {
    // Marks of class "opt" sit on a line of their own series and are drawn smaller.
    const char* radius = std::string_view(mark) == "opt" ? "1.3" : "2.4";
    for (const core::ReportPoint& q : pts) {
        // A point outside loses its bar as well, even where the bar would reach into the plot.
        if (!p.inside(q.x, q.y)) continue;
        const double x = p.px(q.x), y = p.py(q.y);
        if (std::isfinite(q.sigma) && q.sigma > 0) {
            // The bar is cut at the plot's edges. It comes before the circle, so the mark lies
            // over it.
            const double top = std::min(q.y + q.sigma, p.y().hi);
            const double bottom = std::max(q.y - q.sigma, p.y().lo);
            out += std::string("<line class=\"") + bar + "\" x1=\"" + num(x) + "\" y1=\"" +
                   num(p.py(top)) + "\" x2=\"" + num(x) + "\" y2=\"" + num(p.py(bottom)) + "\"/>\n";
        }
        // `style` is placed directly before cx, so it must be empty or end in a blank.
        out += std::string("<circle class=\"") + mark + "\" " + style + "cx=\"" + num(x) +
               "\" cy=\"" + num(y) + "\" r=\"" + radius + "\"/>\n";
    }
}

// A polyline through the points inside the plot; a point outside breaks it.
void line(std::string& out, const Plot& p, const std::vector<core::ReportPoint>& pts,
          const char* cls) {
    std::string run;
    int n = 0;
    auto flush = [&] {
        // A run of one point gives no polyline, so a point alone between two breaks leaves no
        // trace here.
        if (n >= 2)
            out += std::string("<polyline class=\"") + cls + "\" points=\"" + run + "\"/>\n";
        run.clear();
        n = 0;
    };
    for (const core::ReportPoint& q : pts) {
        if (!p.inside(q.x, q.y)) {
            flush();
            continue;
        }
        if (n > 0) run += ' ';
        run += num(p.px(q.x)) + "," + num(p.py(q.y));
        ++n;
    }
    // The last run has no outside point after it to end it.
    flush();
}

// A reference spectrum on a scale of its own: its highest value at the top.
std::vector<core::ReportPoint> scaledToPlot(const Plot& p,
                                            const std::vector<core::ReportPoint>& pts) {
    double top = 0;
    for (const core::ReportPoint& q : pts)
        if (std::isfinite(q.y)) top = std::max(top, q.y);
    std::vector<core::ReportPoint> out;
    // Without a positive value there is nothing to scale by, and the division below would fail;
    // the empty result draws no line.
    if (!(top > 0)) return out;
    // 0 falls on the bottom edge and the highest value at 95% of the height. With a plot range of
    // 0 to 200 and a highest value of 50, a value of 25 becomes 95. Negative values land below the
    // plot, where line() breaks.
    for (const core::ReportPoint& q : pts)
        out.push_back({q.x, p.y().lo + (q.y / top) * (p.y().hi - p.y().lo) * 0.95, q.sigma});
    return out;
}

const char* const kColours[] = {"#c0392b", "#1f4e9c", "#2c7a2c", "#7b3fa0", "#b06000", "#333333"};

// An empty text stays empty without being looked up.
std::string translated(const toolkit::Texts* texts, const std::string& msgid) {
    return msgid.empty() ? std::string() : toolkit::translate(texts, msgid);
}

}  // namespace

// The round multiples of a step within lo to hi, and the decimals their labels need. The step is
// the smallest of 1, 2, 5 or 10 times a power of ten that is no finer than the range divided by
// `wanted`. For 8 to 112 and 6 wanted, 17.33 is raised to 20, giving 20, 40, 60, 80 and 100. A
// range that is empty, reversed or not finite gives no ticks.
std::vector<double> roundTicks(double lo, double hi, int wanted, int& decimals) {
    std::vector<double> ticks;
    decimals = 0;
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || wanted < 1) return ticks;
    const double raw = (hi - lo) / wanted;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    // A step of 0.5 needs one decimal, 0.02 two, and 20 none. The small addition keeps a logarithm
    // that comes out just under a whole number from costing an extra decimal.
    decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // The tolerance here and in the loop keeps a tick that lies on an end of the range despite
    // rounding errors. Ticks are computed as whole multiples, so errors do not add up from one to
    // the next.
    const double first = std::ceil(lo / step - 1e-9);
    for (double k = first; k * step <= hi + step * 1e-9; k += 1) {
        double t = k * step;
        // A first multiple just below zero rounds up to negative zero, which would be printed as
        // "-0".
        if (std::fabs(t) < step * 1e-9) t = 0;
        ticks.push_back(t);
    }
    return ticks;
}

std::string valueParen(double value, double sigma) {
    if (!std::isfinite(value)) return "";
    const bool withSigma = std::isfinite(sigma) && sigma > 0;
    if (!withSigma) {
        char text[48];
        // This format can give an exponent with a sign and leading zeros; stoi reads both, so they
        // do not reach the superscript.
        std::snprintf(text, sizeof text, "%.6g", value);
        std::string s = text;
        // 1e-05 as 1×10⁻⁵.
        if (const auto e = s.find('e'); e != std::string::npos)
            s = s.substr(0, e) + "×10" + superscript(std::stoi(s.substr(e + 1)));
        return s;
    }
    // The place of the sigma's second significant digit, after rounding it
    // (0.0996 is 0.10, whose second digit is a place further left).
    int place = static_cast<int>(std::floor(std::log10(sigma))) - 1;
    // Two digits are to be left in the parentheses. Once the place has moved, 3.14159 with a sigma
    // of 0.0996 is written 3.14(10) and not 3.142(100).
    if (std::round(sigma / std::pow(10.0, place)) >= 100) ++place;
    // Sigma is above zero, so the larger of the two has a logarithm even when the value is 0.
    const double magnitude = std::floor(std::log10(std::max(std::fabs(value), sigma)));
    int power = 0;
    // Very large or small numbers get a power of ten, common to value and sigma: 12345678 with a
    // sigma of 2300 becomes 1.23457(23)×10⁷.
    if (magnitude >= 6 || magnitude <= -4) power = static_cast<int>(magnitude);
    const double scale = std::pow(10.0, power);
    // Negative when sigma's second digit stands left of the units: 123456 with a sigma of 2300 has
    // place 2 and decimals -2, and is written 123500(2300).
    const int decimals = power - place;  // of the scaled value
    const double unit = std::pow(10.0, place - power);
    const double v = std::round(value / scale / unit) * unit;
    const long long s = std::llround(sigma / std::pow(10.0, place));
    std::string text;
    if (decimals >= 0) {
        text = fixed(v, decimals) + "(" + std::to_string(s) + ")";
    } else {
        // The sigma's digits reach left of the point: both as whole numbers.
        text =
            fixed(v, 0) + "(" + fixed(static_cast<double>(s) * std::pow(10.0, -decimals), 0) + ")";
    }
    if (power != 0) text += "×10" + superscript(power);
    return text;
}

// The figure as one svg element, preceded by the XML declaration when `standalone`. The steps
// share `x`, `y` and `plot`, so the ranges must be final before the plot is made, as it keeps
// copies of them.
std::string svgFigure(const core::ReportFigure& f, const toolkit::Texts* texts, bool standalone) {
    const bool panel = !f.residuals.empty();
    const double height = kMainHeight + (panel ? kPanelHeight : 0);
    // The ranges: every measured point with its bars, the fits and tables.
    Range x, y;
    for (const core::ReportSeries& s : f.series) {
        // References are scaled to the plot's height later, so their own values must not stretch
        // the ordinate.
        if (s.style == core::SeriesStyle::Reference) {
            for (const core::ReportPoint& q : s.points) x.take(q.x);
            continue;
        }
        for (const core::ReportPoint& q : s.points) {
            // A point without a finite ordinate is not drawn, so its abscissa does not count
            // either.
            if (!std::isfinite(q.y)) continue;
            x.take(q.x);
            y.take(q.y);
            // Bars widen the range for Data series only; those of Other series are drawn too, but
            // cut at the edges by points().
            if (std::isfinite(q.sigma) && s.style == core::SeriesStyle::Data) {
                y.take(q.y + q.sigma);
                y.take(q.y - q.sigma);
            }
        }
    }
    // Marks count as data here, so one beyond the measured points still falls inside the plot.
    for (const core::ReportMark& m : f.marks) x.take(m.x);
    x.widen(0.02);
    y.widen(0.06);
    const Box main{kLeft, kTop, kWidth - kLeft - kRight, kMainHeight - kTop - kBottom};
    const Plot plot(main, x, y);

    std::string out;
    if (standalone) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"figure\" viewBox=\"0 0 " +
           num(kWidth) + " " + num(height) + "\" width=\"" + num(kWidth) + "\" height=\"" +
           num(height) + "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    // An embedded figure takes the looks of these classes from the page around it. Without such
    // rules SVG's default fill would paint the frame's rectangle black.
    if (standalone)
        out +=
            "<style>.frame{fill:none;stroke:#000}.tick{stroke:#000}.eb,.reb{stroke:#000;"
            "stroke-width:1}.fit{fill:none;stroke:#1f4e9c;stroke-width:1.6}.tab{fill:none;"
            "stroke:#2c7a2c;stroke-width:1.2;stroke-dasharray:5 3}.ref{fill:none;stroke:#999;"
            "stroke-width:0.8}.stretch{fill:#f2e6b3;stroke:none}.mark{stroke:#7b3fa0;"
            "stroke-dasharray:2 "
            "2}.zero{stroke:#666}.oln{fill:none;stroke:#555;stroke-width:.7}</style>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + num(kWidth) + "\" height=\"" + num(height) +
           "\" fill=\"#fff\"/>\n";
    std::string title = translated(texts, f.title);
    // The names are joined to the translated title as they stand, without translation.
    if (!f.names.empty()) title += (title.empty() ? "" : " ") + f.names;
    out += "<text class=\"title\" x=\"" + num(kWidth / 2) +
           "\" y=\"20\" text-anchor=\"middle\" "
           "font-size=\"14\">" +
           xmlText(title) + "</text>\n";
    // The stretch of the fit under everything.
    if (std::isfinite(f.stretchFrom) && std::isfinite(f.stretchTo)) {
        // The two ends may come in either order. Clamping keeps the rectangle within the plot; a
        // stretch wholly outside shrinks to no width.
        const double a = std::clamp(plot.px(std::min(f.stretchFrom, f.stretchTo)), main.left,
                                    main.left + main.width);
        const double b = std::clamp(plot.px(std::max(f.stretchFrom, f.stretchTo)), main.left,
                                    main.left + main.width);
        out += "<rect class=\"stretch\" x=\"" + num(a) + "\" y=\"" + num(main.top) + "\" width=\"" +
               num(b - a) + "\" height=\"" + num(main.height) + "\"/>\n";
    }
    frame(out, plot);
    xTicks(out, plot, true);
    yTicks(out, plot, 6);
    // The marks' labels from left to right, each on the first row (of
    // three) where it clears the labels before it; one that would leave the
    // plot on the right ends at its line instead.
    std::vector<const core::ReportMark*> marks;
    // The range already covers the finite marks, so this drops those whose position is not a
    // finite number. The pointers refer into the figure's own list and are used within this call
    // only.
    for (const core::ReportMark& m : f.marks)
        if (m.x >= x.lo && m.x <= x.hi) marks.push_back(&m);
    std::stable_sort(
        marks.begin(), marks.end(),
        [](const core::ReportMark* a, const core::ReportMark* b) { return a->x < b->x; });
    double rowEnd[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const core::ReportMark* m : marks) {
        const double px = plot.px(m->x);
        out += "<line class=\"mark\" x1=\"" + num(px) + "\" y1=\"" + num(main.top) + "\" x2=\"" +
               num(px) + "\" y2=\"" + num(main.top + main.height) + "\"/>\n";
        const double width = kMarkCharWidth * static_cast<double>(glyphs(m->label));
        // With the right edge at 618, a label of 10 characters (62 wide) at 560 would end at 625,
        // so it is set to the left instead, from 495 to 557.
        const bool left = px + 3 + width > main.left + main.width;
        const double from = left ? px - 3 - width : px + 3;
        int row = 0;
        while (row < 2 && from < rowEnd[row] + 2) ++row;
        // A label set to the left can end before an earlier one on its row, so the end must not
        // move back. The third row takes a label even when it does not clear the one before.
        rowEnd[row] = std::max(rowEnd[row], from + width);
        out += "<text class=\"ml\" x=\"" + num(left ? px - 3 : px + 3) + "\" y=\"" +
               num(main.top + 12 + 11 * row) + "\"" + (left ? " text-anchor=\"end\"" : "") +
               " font-size=\"10\" fill=\"#7b3fa0\">" + xmlText(m->label) + "</text>\n";
    }
    // The series: references and tables under the fits, the data on top.
    int dataIndex = 0;
    // The key in the order of the series: name, the sample's SVG.
    std::vector<std::pair<std::string, std::string>> key(f.series.size());
    // One pass over the series for each style, in painting order. The key is filled by series
    // index, so this order does not change it.
    for (const core::SeriesStyle style :
         {core::SeriesStyle::Reference, core::SeriesStyle::Tabulated, core::SeriesStyle::Fit,
          core::SeriesStyle::Other, core::SeriesStyle::Data}) {
        for (std::size_t k = 0; k < f.series.size(); ++k) {
            const core::ReportSeries& s = f.series[k];
            if (s.style != style) continue;
            std::string sample;
            switch (style) {
                case core::SeriesStyle::Reference:
                    line(out, plot, scaledToPlot(plot, s.points), "ref");
                    sample = "class=\"ref\"";
                    break;
                case core::SeriesStyle::Tabulated:
                    line(out, plot, s.points, "tab");
                    sample = "class=\"tab\"";
                    break;
                case core::SeriesStyle::Fit:
                    line(out, plot, s.points, "fit");
                    sample = "class=\"fit\"";
                    break;
                case core::SeriesStyle::Other:
                    // An Other series gets a line and then, by falling through, small coloured
                    // marks with bars.
                    line(out, plot, s.points, "oln");
                    [[fallthrough]];
                case core::SeriesStyle::Data: {
                    // Other and Data series share one count in painting order, so with a Data
                    // series listed before an Other one, the Other takes the first colour. The
                    // seventh series starts the colours again.
                    const std::string colour =
                        kColours[static_cast<std::size_t>(dataIndex++) % std::size(kColours)];
                    const std::string fill = "fill=\"" + colour + "\" ";
                    points(out, plot, s.points, style == core::SeriesStyle::Data ? "pt" : "opt",
                           "eb", fill.c_str());
                    sample = "fill=\"" + colour + "\"";
                    break;
                }
            }
            if (!s.name.empty()) key[k] = {translated(texts, s.name), sample};
        }
    }
    // The key, top right inside the plot.
    double ky = main.top + 14;
    for (const auto& [name, sample] : key) {
        // Unnamed series kept their empty entry; they take no row, so the key has no gaps.
        if (name.empty()) continue;
        const double kx = main.left + main.width - 10;
        // The sample's first word tells the kind: a fill belongs to a series with marks and gets a
        // dot, a class to a line.
        if (sample.rfind("fill", 0) == 0)
            out += "<circle cx=\"" + num(kx - 4) + "\" cy=\"" + num(ky - 4) + "\" r=\"3\" " +
                   sample + "/>\n";
        else
            out += "<line " + sample + " x1=\"" + num(kx - 14) + "\" y1=\"" + num(ky - 4) +
                   "\" x2=\"" + num(kx) + "\" y2=\"" + num(ky - 4) + "\"/>\n";
        out += "<text class=\"key\" x=\"" + num(kx - 18) + "\" y=\"" + num(ky) +
               "\" text-anchor=\"end\" font-size=\"11\">" + xmlText(name) + "</text>\n";
        ky += 15;
    }
    out += "<text class=\"al\" x=\"" + num(main.left + main.width / 2) + "\" y=\"" +
           num(kMainHeight - 12) + "\" text-anchor=\"middle\">" +
           xmlText(translated(texts, f.xLabel)) + "</text>\n";
    out += "<text class=\"al\" transform=\"translate(16," + num(main.top + main.height / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + xmlText(translated(texts, f.yLabel)) +
           "</text>\n";

    if (panel) {
        // The residuals on the same abscissae, their range symmetric about 0.
        double reach = 0;
        for (const core::ReportPoint& q : f.residuals) {
            if (!std::isfinite(q.y)) continue;
            // The bar counts towards the reach, so the furthest one fits whole within the panel.
            reach = std::max(reach, std::fabs(q.y) + (std::isfinite(q.sigma) ? q.sigma : 0));
        }
        // Residuals that are all zero, or none finite, would give a range without width.
        if (!(reach > 0)) reach = 1;
        Range r;
        r.lo = -1.1 * reach;
        r.hi = 1.1 * reach;
        // Left edge, width and abscissa range are those of the main plot, so each residual stands
        // directly below its point. The 30 units held back leave room for the tick labels.
        const Box under{kLeft, kMainHeight, main.width, kPanelHeight - 30};
        const Plot rp(under, x, r);
        frame(out, rp);
        xTicks(out, rp, true);
        yTicks(out, rp, 3);
        out += "<line class=\"zero\" x1=\"" + num(under.left) + "\" y1=\"" + num(rp.py(0)) +
               "\" x2=\"" + num(under.left + under.width) + "\" y2=\"" + num(rp.py(0)) + "\"/>\n";
        points(out, rp, f.residuals, "rpt", "reb", "fill=\"#c0392b\" ");
        out += "<text class=\"al\" transform=\"translate(16," + num(under.top + under.height / 2) +
               ") rotate(-90)\" text-anchor=\"middle\" font-size=\"11\">" +
               xmlText(toolkit::translate(texts, "residuo")) + "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

// Escapes the characters that have a meaning in XML text or in double-quoted attributes. Going
// byte by byte is enough for UTF-8, as the bytes of longer characters never equal these ASCII
// ones. Text that is already escaped would be escaped again, so it must pass through once only.
std::string xmlText(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace files
