// The intensity of a diffraction peak: one spectrum's dead-time corrected
// rate integrated above the straight baseline through the ends of a chosen
// stretch, with the area filled on the graph.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/region.h"
#include "analysis/results.h"
#include "analysis/run_errors.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "core/numtext.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "science/checked.h"
#include "science/numerics.h"
#include "science/uncertainty.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace analysis {

using science::Checked;
using science::storeSingle;

namespace {

constexpr int kGrey = 8;

// One column of the fill: from the curve row to the baseline row, in the
// curve colour when the curve lies above the baseline, else in grey.
void fillColumn(vga::Screen& s, int column, int curveRow, int baseRow, int colour) {
    s.drawLine(column, curveRow, column, baseRow, curveRow < baseRow ? colour : kGrey);
}

// The area between the curve and the baseline of each interval a..b-1 of
// the work list, column by column on the plot.
void fillArea(core::ProgramState& st, toolkit::Ui& ui, const PointList& work, int a, int b, float m,
              float c, int colour) {
    const core::WindowLimits& w = st.limits;
    const core::PlotFrame& f = st.plotFrame;
    RunErrors errors(st, ui);
    // Pixels per unit of each axis.
    float ky = 0, kx = 0;
    int e = storeSingle(Checked(f.bottom - f.top) / (Checked(w.yMax) - w.yMin), ky);
    if (e == 0) e = storeSingle(Checked(f.right - f.left) / (Checked(w.xMax) - w.xMin), kx);
    if (e != 0) {
        errors.raise(e);
        return;
    }
    auto column = [&](float x) {
        return graphs::nearestPixel(f.left + (static_cast<double>(x) - w.xMin) * kx);
    };
    auto row = [&](float y) {
        return graphs::nearestPixel(f.bottom - (static_cast<double>(y) - w.yMin) * ky);
    };

    for (int k = a; k < b; ++k) {
        float x0 = work.x[k], x1 = work.x[k + 1];
        float b0 = 0, b1 = 0;
        if (int err = science::lineThroughPoints(x0, x1, b0, b1, m, c, 0)) {
            errors.raise(err);
            continue;
        }
        const int px0 = column(x0), px1 = column(x1);
        const int py0 = row(work.y[k]), py1 = row(work.y[k + 1]);
        const int qb0 = row(b0), qb1 = row(b1);
        if (px0 == px1) {
            // Both points fall into one pixel column: the curve covers the
            // rows between them there; fill from its upper end.
            fillColumn(ui.screen, px0, std::min(py0, py1), (qb0 + qb1) / 2, colour);
            continue;
        }
        float cx0 = static_cast<float>(px0), cx1 = static_cast<float>(px1);
        float cy0 = static_cast<float>(py0), cy1 = static_cast<float>(py1);
        float qy0 = static_cast<float>(qb0), qy1 = static_cast<float>(qb1);
        float curveSlope = 0, curveIntercept = 0, baseSlope = 0, baseIntercept = 0;
        if (science::lineThroughPoints(cx0, cx1, cy0, cy1, curveSlope, curveIntercept, 1) != 0 ||
            science::lineThroughPoints(cx0, cx1, qy0, qy1, baseSlope, baseIntercept, 1) != 0)
            continue;
        for (int X = std::min(px0, px1); X <= std::max(px0, px1); ++X) {
            float fx = static_cast<float>(X), unused = fx, curveRow = 0, baseRow = 0, other = 0;
            if (science::lineThroughPoints(fx, unused, curveRow, other, curveSlope, curveIntercept,
                                           0) != 0 ||
                science::lineThroughPoints(fx, unused, baseRow, other, baseSlope, baseIntercept,
                                           0) != 0)
                continue;
            fillColumn(ui.screen, X, static_cast<int>(std::trunc(curveRow)),
                       static_cast<int>(std::trunc(baseRow)), colour);
        }
    }
}

// The result of a chosen stretch a..b: baseline, highlighted points, fill,
// and the box with the intensity.
void showIntensity(core::ProgramState& st, toolkit::Ui& ui, const PointList& work, int a, int b,
                   int colour, const core::Spectrum& chosen, std::int16_t source) {
    RunErrors errors(st, ui);
    plotPoints(st, ui, segmentOf(work, a, b), colour, 0);
    PointList stretch;
    for (int k = a; k <= b; ++k) {
        ++stretch.count;
        stretch.x[stretch.count] = work.x[k];
        stretch.y[stretch.count] = work.y[k];
    }
    plotPoints(st, ui, stretch, 6, 10);
    plotPoints(st, ui, stretch, colour, 0);

    float xa = work.x[a], xb = work.x[b], ya = work.y[a], yb = work.y[b];
    float m = science::kVerticalLine, c = science::kVerticalLine;
    errors.raise(science::lineThroughPoints(xa, xb, ya, yb, m, c, 1));
    const science::PeakIntegral integral =
        science::peakIntegral(work.x, work.y, a, b, st.params.constantF);
    errors.raise(integral.error);
    fillArea(st, ui, work, a, b, m, c, colour);

    float value = integral.value;
    std::string number;
    core::roundToText(value, 10, 2, number, "d");
    const bool angle = st.abscissaMode == core::ABSCISSA_ANGLE;
    const char* unit = angle ? " (1/s)" : " (1/s*pm)";
    Results results;
    results.stretch = stretchOf(st, source, xa, xb, true);
    results.rows.push_back(toolkit::say(ui.texts, " Intensidad: ") + number + vga::cp(unit));

    // The same sum with the sigmas of the rates, and the centroid.
    std::vector<float> x, y;
    std::vector<double> sigma;
    const double dt = core::countingTimeOf(st, chosen);
    for (int k = a; k <= b; ++k) {
        x.push_back(work.x[k]);
        y.push_back(work.y[k]);
        sigma.push_back(science::rateSigma(work.y[k], dt));
    }
    const science::PeakSums sums = science::peakSums(
        x, y, std::isfinite(dt) ? sigma : std::vector<double>{}, st.params.constantF);
    const bool haveSigma = std::isfinite(sums.sigmaIntensity);
    if (haveSigma)
        results.row(" Intensidad = " + valueWithSigma(integral.value, sums.sigmaIntensity) + unit);
    // Without a counting time the box stays as it was.
    if (haveSigma && std::isfinite(sums.centroid))
        results.row(" Centro (centroide): " + valueWithSigma(sums.centroid, sums.sigmaCentroid) +
                    (angle ? " (°)" : " (pm)"));
    if (core::hasValue(integral.value))
        results.record({"intensity", integral.value, sums.sigmaIntensity,
                        angle ? "1/s*deg" : "1/s*pm",
                        "dead-time corrected rate above the straight baseline", true});
    if (std::isfinite(sums.centroid))
        results.record({"peak_centre", sums.centroid, sums.sigmaCentroid, angle ? "deg" : "pm",
                        "centroid above the baseline"});
    showResults(st, ui, results);
}

}  // namespace

toolkit::MenuOutcome integratePeak(core::ProgramState& st, toolkit::Ui& ui) {
    const int choice = chooseSpectrum(st, ui);
    if (choice == 0) return endCommand(st, ui);  // Esc in the Espectro box: nothing changes
    const std::int16_t attLoaded = st.attenuated.loaded, unattLoaded = st.unattenuated.loaded;
    // The graph shows the chosen spectrum alone while the command runs.
    if (choice == 1)
        st.attenuated.loaded = 0;
    else
        st.unattenuated.loaded = 0;
    if (st.graphState != core::GRAPH_SPECTRA) {
        st.graphState = core::GRAPH_SPECTRA;
        graphs::initLimits(st);  // a zoom of the spectra graph stays in force
    }
    const core::Spectrum& chosen = choice == 1 ? st.unattenuated : st.attenuated;
    PointList work;
    buildWorkList(st, core::abscissae(st, chosen), chosen.rate, chosen.count, work);
    if (work.count > 2) {
        toolkit::takeMenuOff(ui);
        ui.screen.fillRect(1, 51, 638, 463, 0);
        graphs::showGraphWindow(st, ui);
        toolkit::keepMenuPicture(ui);
    }

    const SelectionTexts texts{
        " Seleccionar la región a integrar con (Ctrl) + flechas.", 15,
        "Delimitar la región a integrar con (Ctrl) + flechas y pulsar Return"};
    const int colour = choice == 1 ? 0 : 4;
    int a = 1, b = 1;
    if (runSelectionDialogue(st, ui, texts, colour, true, nullptr, work, a, b) == Selection::Chosen)
        showIntensity(st, ui, work, a, b, colour, chosen,
                      choice == 1 ? core::FROM_UNATTENUATED : core::FROM_ATTENUATED);

    st.attenuated.loaded = attLoaded;
    st.unattenuated.loaded = unattLoaded;
    return endCommand(st, ui);
}

}  // namespace analysis
