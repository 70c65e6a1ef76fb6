// The intensity of a diffraction peak: one spectrum's dead-time corrected
// rate integrated above the straight baseline through the ends of a chosen
// stretch, with the area filled on the graph.
#include <algorithm>
#include <cmath>
#include <string>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/numerics.h"
#include "analysis/region.h"
#include "analysis/run_errors.h"
#include "core/numtext.h"
#include "graphs/graph_window.h"
#include "graphs/plot.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using core::Checked;

namespace {

constexpr int kGrey = 8;

// One column of the fill: from the curve row to the baseline row, in the
// curve colour when the curve lies above the baseline, else in grey.
void fillColumn(vga::Screen& s, int column, int curveRow, int baseRow, int colour) {
    s.drawLine(column, curveRow, column, baseRow, curveRow < baseRow ? colour : kGrey);
}

// The area between the curve and the baseline of each interval a..b-1 of
// the work list, column by column on the plot.
void fillArea(core::ProgramState& st, toolkit::Ui& ui, int a, int b, float m, float c, int colour) {
    const core::SpectraStore& d = st.store;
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
        float x0 = d.workX[k], x1 = d.workX[k + 1];
        float b0 = 0, b1 = 0;
        if (int err = lineThroughPoints(x0, x1, b0, b1, m, c, 0)) {
            errors.raise(err);
            continue;
        }
        const int px0 = column(x0), px1 = column(x1);
        const int py0 = row(d.workY[k]), py1 = row(d.workY[k + 1]);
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
        if (lineThroughPoints(cx0, cx1, cy0, cy1, curveSlope, curveIntercept, 1) != 0 ||
            lineThroughPoints(cx0, cx1, qy0, qy1, baseSlope, baseIntercept, 1) != 0)
            continue;
        for (int X = std::min(px0, px1); X <= std::max(px0, px1); ++X) {
            float fx = static_cast<float>(X), unused = fx, curveRow = 0, baseRow = 0, other = 0;
            if (lineThroughPoints(fx, unused, curveRow, other, curveSlope, curveIntercept, 0) !=
                    0 ||
                lineThroughPoints(fx, unused, baseRow, other, baseSlope, baseIntercept, 0) != 0)
                continue;
            fillColumn(ui.screen, X, static_cast<int>(std::trunc(curveRow)),
                       static_cast<int>(std::trunc(baseRow)), colour);
        }
    }
}

// The result of a chosen stretch a..b: baseline, highlighted points, fill,
// and the box with the intensity.
void showIntensity(core::ProgramState& st, toolkit::Ui& ui, int a, int b, int colour) {
    core::SpectraStore& d = st.store;
    RunErrors errors(st, ui);
    segmentOf(st, a, b);
    plotSegments(st, ui, 2, colour, 0);
    int n = 0;
    for (int k = a; k <= b; ++k) {
        ++n;
        d.segX[n] = d.workX[k];
        d.segY[n] = d.workY[k];
    }
    plotSegments(st, ui, n, 6, 10);
    plotSegments(st, ui, n, colour, 0);

    float xa = d.workX[a], xb = d.workX[b], ya = d.workY[a], yb = d.workY[b];
    float m = kVerticalLine, c = kVerticalLine;
    errors.raise(lineThroughPoints(xa, xb, ya, yb, m, c, 1));
    const PeakIntegral integral = peakIntegral(d.workX, d.workY, a, b, st.params.constantF);
    errors.raise(integral.error);
    fillArea(st, ui, a, b, m, c, colour);

    float value = integral.value;
    std::string number;
    core::roundToText(value, 10, 2, number, "d");
    const std::string text =
        vga::cp(" Intensidad: ") + number +
        vga::cp(st.abscissaMode == core::ABSCISSA_ANGLE ? " (1/s)" : " (1/s*pm)");
    showResultBox(ui, {text});
}

}  // namespace

toolkit::MenuOutcome integratePeak(core::ProgramState& st, toolkit::Ui& ui) {
    const int choice = chooseSpectrum(st, ui);
    if (choice == 0) return endCommand(st, ui);  // Esc in the Espectro box: nothing changes
    const std::int16_t attLoaded = st.attLoaded, unattLoaded = st.unattLoaded;
    // The graph shows the chosen spectrum alone while the command runs.
    if (choice == 1)
        st.attLoaded = 0;
    else
        st.unattLoaded = 0;
    if (st.graphState != core::GRAPH_SPECTRA) {
        st.graphState = core::GRAPH_SPECTRA;
        graphs::initLimits(st);  // a zoom of the spectra graph stays in force
    }
    core::SpectraStore& d = st.store;
    const bool angle = st.abscissaMode == core::ABSCISSA_ANGLE;
    if (choice == 1)
        buildWorkList(st, angle ? d.unattAngle : d.unattLambda, d.unattRate, st.unattCount);
    else
        buildWorkList(st, angle ? d.attAngle : d.attLambda, d.attRate, st.attCount);
    if (st.workCount > 2) {
        toolkit::takeMenuOff(ui);
        ui.screen.fillRect(1, 51, 638, 463, 0);
        graphs::drawGraphWindow(st, ui);
    }

    const SelectionTexts texts{
        " Seleccionar la región a integrar con (Ctrl) + flechas.", 15,
        "Delimitar la región a integrar con (Ctrl) + flechas y pulsar Return"};
    const int colour = choice == 1 ? 0 : 4;
    int a = 1, b = 1;
    if (runSelectionDialogue(st, ui, texts, colour, true, nullptr, a, b) == Selection::Chosen)
        showIntensity(st, ui, a, b, colour);

    st.attLoaded = attLoaded;
    st.unattLoaded = unattLoaded;
    return endCommand(st, ui);
}

}  // namespace analysis
