// The commands of the Calcular menu and its table. The menu shows a
// command's refusal instead of running it; a command that ends with a new
// or redrawn graph closes the menu over it.
#pragma once

#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/menus.h"
#include "core/state.h"
#include "science/calibration.h"
#include "science/dead_time.h"
#include "science/line_setup.h"
#include "science/line_spectrum.h"
#include "toolkit/menu_screen.h"
#include "toolkit/ui.h"

namespace analysis {

// Curva transmisión: T = (r F^r - f2) / (R F^R - f1) for every attenuated
// point the unattenuated spectrum brackets; drawn when more than two points
// are accepted.
toolkit::MenuOutcome computeTransmission(core::ProgramState& st, toolkit::Ui& ui);

// Coef. atenuación: mu = -ln(T) / d for every point of the transmission
// curve.
toolkit::MenuOutcome computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui);

// Ley lambda 3: ln(mu) against ln(lambda), a straight line fitted over a
// chosen stretch, and its slope S and constant Ck.
toolkit::MenuOutcome checkLambdaLaw(core::ProgramState& st, toolkit::Ui& ui);

// Borde absorción: the K edge as the midpoint of a chosen stretch of the
// transmission curve.
toolkit::MenuOutcome evaluateAbsorptionEdge(core::ProgramState& st, toolkit::Ui& ui);

// Intens. picos: the corrected rate of one spectrum integrated above the
// straight baseline of a chosen stretch.
toolkit::MenuOutcome integratePeak(core::ProgramState& st, toolkit::Ui& ui);

// Derivada: dR'/dx of one whole spectrum, R' the dead-time corrected rate.
toolkit::MenuOutcome computeDerivative(core::ProgramState& st, toolkit::Ui& ui);

// Espesor: the foil thickness d of -ln T = mu d, mu the absorber's
// tabulated linear attenuation, fitted over a chosen stretch of the
// transmission curve (weighted by sigma T when it is known).
toolkit::MenuOutcome fitFoilThickness(core::ProgramState& st, toolkit::Ui& ui);

// Calibrar: the anode's K lines found in the unattenuated spectrum as
// Líneas finds them, one angle offset fitted to them all with the tabulated
// wavelengths, the zero error it makes at K alpha, and the offer to set
// Parámetros E to it.
toolkit::MenuOutcome calibrateZeroError(core::ProgramState& st, toolkit::Ui& ui);

// Líneas: the peaks of the unattenuated spectrum as the anode's lines in
// their orders, and either their wavelengths with the angle offset or (the
// question's S) 2d of an unknown crystal with the offset
// (analysis/line_spectrum.h).
toolkit::MenuOutcome analyseLineSpectrum(core::ProgramState& st, toolkit::Ui& ui);

// Tiempo muerto: the counter's dead time tau from the transmission at the
// anode's K lines against the absorber's tabulated transmission across
// them, F = e^tau, and the offer to set Parámetros F to it.
toolkit::MenuOutcome measureDeadTime(core::ProgramState& st, toolkit::Ui& ui);

// Duane-Hunt: the short-wavelength limit of every series of a measurement
// file asked for with the Leer name box, or of the files marked in its file
// list (files::readWholeMeasurements), the graph of the limits against 1/U
// with the fitted straight line, and Planck's constant over them all. The
// loaded spectra stay as they are.
toolkit::MenuOutcome runDuaneHunt(core::ProgramState& st, toolkit::Ui& ui);
// Moseley: the absorber scans marked in the file list, the K (or L) edge of
// each, E_K and sigma_K, and Moseley's law over them beside the same fit on
// the tabulated edges (analysis/moseley_pipeline.h).
toolkit::MenuOutcome runMoseley(core::ProgramState& st, toolkit::Ui& ui);
// Beer-Lambert: a series of a measurement file asked for with the Leer
// name box, its positions those of an absorber wheel of the thickness per
// degree asked for; mu from ln N = ln N0 - mu d, and with an absorber
// (Parámetros) mu/rho and the wavelength the tables give it at
// (analysis/beer_lambert_pipeline.h). The rate at zero thickness: the
// series' point at position 0, or else one asked for.
toolkit::MenuOutcome runBeerLambert(core::ProgramState& st, toolkit::Ui& ui);

// What Líneas works out, without the screen: the anode, the crystal's 2d
// (the file's for a measurement file) and the counting time in force.
science::LineAnalysis linesOf(const core::ProgramState& st, science::LineFitMode mode);

// What Calibrar works out, without the screen.
struct CalibrationResult {
    bool anodeKnown = false;
    double kAlpha = 0;  // the anode's K alpha, pm
    double twoD = 0;    // the crystal's 2d the lines are fitted with, pm
    // The 2d of the spectrum's wavelengths (a text file's columns may use
    // another value than the crystal's), on which the zero error is given.
    double scale = 0;
    // The lines as Líneas finds them (here by order, K alpha before K
    // beta), the offset fitted to them with the tabulated wavelengths
    // (science::LineFitMode::Offset).
    science::LineAnalysis lines;
    science::LineSetup setup;   // the anode and crystal the lines were found with
    science::OffsetFit offset;  // that offset: its sigma scaled as the analysis scales it
    science::ZeroError zeroError;
    // Each line found as measured: n lambda = 2d sin(centre), pm.
    std::vector<double> lineLambda;
};
CalibrationResult calibrate(const core::ProgramState& st);

// What Tiempo muerto works out, without the screen: the lines Calibrar
// finds in the unattenuated spectrum, the transmission points within four
// line widths of each (on the curve's wavelengths, with the zero error),
// and the fit of science/dead_time.h over them, each order of reflection
// with its own thickness and the tabulated mu at the wavelength of the
// order's radiation (lambda / n).
struct DeadTimeResult {
    CalibrationResult lines;
    struct Window {
        int order = 1;
        std::string name;             // "Ka", "Kb"
        double centre = 0, half = 0;  // on the transmission's wavelengths, pm
        int points = 0;
    };
    std::vector<Window> windows;
    std::vector<int> orders;                     // the order of each group of the fit
    std::vector<science::DeadTimePoint> points;  // what the fit took
    science::DeadTimeFit fit;
    double F = std::numeric_limits<double>::quiet_NaN();  // e^tau, tau in s
};
DeadTimeResult deadTimeOf(const core::ProgramState& st);

// What Espesor works out over the points (lambda, T) of a stretch.
struct ThicknessResult {
    science::ThicknessFit fit;
    std::vector<double> mu;  // the tabulated mu at each point (1/cm)
};
ThicknessResult thicknessOver(const core::ProgramState& st, std::span<const float> lambda,
                              std::span<const float> T, std::span<const double> sigmaT);
// Espesor's answer yes: G becomes Parámetros G, entered by the user, and
// what G invalidates goes.
void takeThickness(core::ProgramState& st, float G);

// The tube voltage of the spectra (kV) when a file gave it (the
// unattenuated one first); NaN otherwise.
double tubeVoltage(const core::ProgramState& st);
// A result-box row (CP437) warning that the stretch reaches past 2 lambda
// min, where second-order reflections make T rise again; "" when it does
// not or the voltage is not known.
std::string secondOrderWarning(const core::ProgramState& st, double lambdaFrom, double lambdaTo);

// A warning that a result over a stretch cannot be trusted: the row of its
// box (CP437) and the words the journal adds to the note of each of its
// lines (UTF-8).
struct StretchWarning {
    std::string row, note;
};
// The stretch starts below lambda min (the voltage known), where nothing
// passes the crystal but background: T is background over background.
std::optional<StretchWarning> belowLimitWarning(const core::ProgramState& st, double lambdaFrom,
                                                double lambdaTo);
// The stretch reaches T < 0.1, where the background, the dead time and the
// counting noise outweigh the attenuation.
std::optional<StretchWarning> lowTransmissionWarning(std::span<const double> T);
// One for each K or L edge of the absorber's elements (the tables') that
// lies inside the stretch: mu jumps there, and neither a thickness nor a
// power law holds across it. None without an absorber.
std::vector<StretchWarning> edgeWarnings(const core::ProgramState& st, double lambdaFrom,
                                         double lambdaTo);

// --- why a command may not run (the first condition that fails) ---------------

inline const char* refusalWithoutBothSpectra(const core::ProgramState& st) {
    if (st.attenuated.loaded == 1 && st.unattenuated.loaded == 1) return nullptr;
    return "  No se han leido todos los espectros necesarios.";
}
inline const char* refusalWithoutASpectrum(const core::ProgramState& st) {
    if (st.attenuated.loaded == 1 || st.unattenuated.loaded == 1) return nullptr;
    return "  No se ha leido ningún espectro.";
}
inline const char* refusalWithoutTransmission(const core::ProgramState& st) {
    if (st.transmissionDone == 1) return nullptr;
    return "  No se ha calculado la curva de transmisión.";
}
inline const char* refusalWithoutAttenuation(const core::ProgramState& st) {
    if (st.attenCoefDone == 1) return nullptr;
    return "  No se ha calculado el coeficiente de atenuación lineal.";
}
// The edge is read off the transmission curve on the screen.
inline const char* refusalUnlessTransmissionShown(const core::ProgramState& st) {
    if (const char* refusal = refusalWithoutTransmission(st)) return refusal;
    if (st.graphState == core::GRAPH_TRANSMISSION) return nullptr;
    return "  Antes de pulsar esta opción hay que dibujar la curva de transmisión.";
}

inline const char* refusalWithoutUnattenuated(const core::ProgramState& st) {
    if (st.unattenuated.loaded == 1) return nullptr;
    return "  No se ha leido el espectro no atenuado.";
}
// Espesor needs the transmission and the absorber with its density.
inline const char* refusalWithoutAbsorber(const core::ProgramState& st) {
    if (const char* refusal = refusalWithoutTransmission(st)) return refusal;
    if (st.reference.absorber.empty())
        return "  No se ha dado el absorbente (Parámetros, Absorbente).";
    if (!core::hasValue(st.reference.density))
        return "  No se ha dado la densidad del absorbente (Parámetros, Densidad).";
    return nullptr;
}

// The Calcular menu, by the hot keys of its items (core/menus.cpp).
inline constexpr core::CommandRow kCalcularCommands[] = {
    {"I", refusalWithoutASpectrum, integratePeak},
    {"D", refusalWithoutASpectrum, computeDerivative},
    {"C", refusalWithoutBothSpectra, computeTransmission},
    {"B", refusalUnlessTransmissionShown, evaluateAbsorptionEdge},
    {"a", refusalWithoutTransmission, computeAttenuationCoefficient},
    {"L", refusalWithoutAttenuation, checkLambdaLaw},
    {"E", refusalWithoutAbsorber, fitFoilThickness},
    {"r", refusalWithoutUnattenuated, calibrateZeroError},
    {"n", refusalWithoutUnattenuated, analyseLineSpectrum},
    {"H", nullptr, runDuaneHunt},
    {"T", refusalWithoutAbsorber, measureDeadTime},
    {"M", nullptr, runMoseley},
    {"-", nullptr, runBeerLambert},
};

}  // namespace analysis
