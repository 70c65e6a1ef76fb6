// The absorption edge: the midpoint of a chosen stretch of the transmission
// curve, with the line through its ends and a marker down from that line.
#include <string>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/numerics.h"
#include "analysis/region.h"
#include "analysis/run_errors.h"
#include "core/numtext.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace analysis {

using core::Checked;

namespace {

void buildTransmissionList(core::ProgramState& st) {
    buildWorkList(st, st.store.curveLambda, st.store.transmission, st.curveCount);
}

}  // namespace

toolkit::MenuOutcome evaluateAbsorptionEdge(core::ProgramState& st, toolkit::Ui& ui) {
    const SelectionTexts texts{
        " Seleccionar la región del borde de absorción con (Ctrl) + flechas.", 8,
        "Delimitar la región del borde de absorción con (Ctrl) + flechas y pulsar Return"};
    int a = 1, b = 1;
    if (runSelectionDialogue(st, ui, texts, 4, false, buildTransmissionList, a, b) ==
        Selection::Chosen) {
        core::SpectraStore& d = st.store;
        RunErrors errors(st, ui);
        segmentOf(st, a, b);
        plotSegments(st, ui, 2, 14, 0);

        float x1 = d.workX[a], x2 = d.workX[b], y1 = d.workY[a], y2 = d.workY[b];
        float slope = kVerticalLine, intercept = kVerticalLine;
        errors.raise(lineThroughPoints(x1, x2, y1, y2, slope, intercept, 1));
        // The edge depends only on the two wavelengths; the line through the
        // ends only places the foot of the marker.
        float edge = 0, foot = 0;
        int e = storeSingle((Checked(x1) + x2) / 2, edge);
        errors.raise(e);
        if (e == 0) {
            const int footError = storeSingle(Checked(slope) * edge + intercept, foot);
            errors.raise(footError);
            if (footError == 0) {
                d.segX[1] = edge;
                d.segY[1] = foot;
                d.segX[2] = edge;
                d.segY[2] = st.limits.yMin;
                plotSegments(st, ui, 2, 14, 0);
            }
            std::string number;
            core::roundToText(edge, 7, 2, number, "d");
            toolkit::drawLabelBox(ui.screen, vga::cp(" lambda(K): ") + number + vga::cp(" (pm)"), 7,
                                  20, 3, 11, 1, 14, 7);
            waitAfterResult(ui);
        }
    }
    return endCommand(st, ui);
}

}  // namespace analysis
