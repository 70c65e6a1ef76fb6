// The transmission curve and the attenuation coefficient.
#include <cmath>

#include "analysis/command_steps.h"
#include "analysis/commands.h"
#include "analysis/curves.h"
#include "analysis/report_sections.h"
#include "analysis/run_errors.h"
#include "core/graph_kinds.h"
#include "core/journal.h"
#include "science/checked.h"
#include "science/numerics.h"
#include "science/uncertainty.h"

namespace analysis {

using science::Checked;
using science::storeSingle;

namespace {

// The counting sigma of every point of a spectrum (noValue where unknown).
core::PointArray rateSigmas(const core::ProgramState& st, const core::Spectrum& s) {
    // Points are counted from 1; slot 0 and the slots past the count keep noValue.
    core::PointArray sigma = core::noValues();
    const double dt = core::countingTimeOf(st, s);
    for (int i = 1; i <= s.count; ++i)
        sigma[static_cast<std::size_t>(i)] = static_cast<float>(science::rateSigma(s.rate[i], dt));
    return sigma;
}

// Whether both spectra have a counting time (else no point has a sigma).
bool countingTimesKnown(const core::ProgramState& st) {
    // One missing time is enough to refuse, because the sigma of T combines the counting noise of
    // both spectra.
    return std::isfinite(core::countingTimeOf(st, st.attenuated)) &&
           std::isfinite(core::countingTimeOf(st, st.unattenuated));
}

// The transmission points as the curve takes them: for each attenuated
// point the unattenuated spectrum brackets, `accept(i, j, shifted, R, T,
// lambda)` is called with the point's values once its arithmetic went
// through and T is accepted; a failure goes to `fail(code)`.
template <typename Accept, typename Fail>
void forEachTransmissionPoint(const core::ProgramState& st, Accept accept, Fail fail) {
    const core::Spectrum &att = st.attenuated, &unatt = st.unattenuated;
    const core::AnalysisParams& p = st.params;
    // The search is set up once for the whole walk and then asked for each shifted wavelength.
    const science::BracketSearch unattenuated(unatt.lambda, unatt.count);
    for (int i = 1; i <= att.count; ++i) {
        // A point whose arithmetic fails is left out of the curve.
        float shifted = 0;  // where the unattenuated spectrum is read
        // The two wavelength corrections differ. With a measured 71.0 pm, a relative shift of 0.2
        // and a zero error of 0.1, the unattenuated spectrum is read at 70.8, but the point is
        // placed at 70.7.
        if (int e = storeSingle(Checked(att.lambda[i]) - p.relativeShift, shifted)) {
            fail(e);
            continue;
        }
        const int j = unattenuated.find(shifted);
        // Index 0 means that no pair of unattenuated points encloses the wavelength. That is no
        // error, so the point is passed over without calling `fail`.
        if (j == 0) continue;
        float R = 0, T = 0, lambda = 0;
        // From here e carries the first failure down the chain, and each later step runs only
        // while it is 0. A T that is computed but not accepted is dropped silently, before its
        // wavelength is worked out, so it cannot raise an error there.
        int e = science::interpolateAt(unatt.lambda, unatt.rate, j, shifted, R);
        if (e == 0)
            e = science::transmissionPoint(att.rate[i], R, p.constantF, p.backgroundUnatt,
                                           p.backgroundAtt, T);
        if (e == 0 && !science::acceptedTransmission(T)) continue;
        if (e == 0) e = storeSingle(Checked(att.lambda[i]) - p.zeroError - p.relativeShift, lambda);
        if (e != 0) {
            fail(e);
            continue;
        }
        accept(i, j, shifted, R, T, lambda);
    }
}

// The sigma of one transmission point from the counting sigmas of the two
// spectra.
float transmissionSigmaAt(const core::ProgramState& st, const core::PointArray& attSigma,
                          const core::PointArray& unattSigma, int i, int j, float shifted,
                          float R) {
    const core::Spectrum &att = st.attenuated, &unatt = st.unattenuated;
    // j is the upper point of the bracket and j - 1 the lower, as BracketSearch gave them, so j
    // must not be 0.
    const double x0 = unatt.lambda[j - 1], x1 = unatt.lambda[j];
    science::TransmissionInputs in;
    in.attRate = att.rate[i];
    in.sigmaAttRate = attSigma[static_cast<std::size_t>(i)];
    in.unattRate = R;
    // The share of the upper point in the interpolated rate: between 70 and 71 pm, a reading at
    // 70.25 has weight 0.25. Two points at the same wavelength would divide by zero and get weight
    // 0.
    in.weight = x1 != x0 ? (shifted - x0) / (x1 - x0) : 0;
    in.sigmaUnatt1 = unattSigma[static_cast<std::size_t>(j - 1)];
    in.sigmaUnatt2 = unattSigma[static_cast<std::size_t>(j)];
    in.F = st.params.constantF;
    in.f1 = st.params.backgroundUnatt;
    in.f2 = st.params.backgroundAtt;
    return static_cast<float>(science::transmissionPointSigma(in));
}

// The counting sigmas of the two spectra, when both counting times are
// known, and from them the sigma of each transmission point.
struct PointSigmas {
    // The sigma arrays are worked out once here and then read for each point. If a counting time
    // is unknown they are left unfilled, and `at` answers noValue without reading them.
    explicit PointSigmas(const core::ProgramState& state)
        : st(state), known(countingTimesKnown(state)) {
        if (!known) return;
        att = rateSigmas(st, st.attenuated);
        unatt = rateSigmas(st, st.unattenuated);
    }
    float at(int i, int j, float shifted, float R) const {
        return known ? transmissionSigmaAt(st, att, unatt, i, j, shifted, R) : core::noValue;
    }
    // A reference, not a copy: the object must not outlive the state, and `at` reads the rates and
    // parameters as they are when it is called.
    const core::ProgramState& st;
    bool known;
    core::PointArray att{}, unatt{};
};

}  // namespace

// Overwrites the curve in place and returns the number of points kept. Attenuated points that fail
// or are rejected leave no gap, so a curve index is not an index into the spectrum.
int transmissionCurve(core::ProgramState& st, RunErrors& errors) {
    core::Curve& curve = st.curves.transmission;
    const PointSigmas sigmas(st);
    int count = 0;
    curve.count = 0;
    curve.from = core::FROM_BOTH;
    curve.dy = core::noValues();
    forEachTransmissionPoint(
        st,
        [&](int i, int j, float shifted, float R, float T, float lambda) {
            ++count;
            curve.y[count] = T;
            curve.x[count] = lambda;
            curve.dy[static_cast<std::size_t>(count)] = sigmas.at(i, j, shifted, R);
            // The count follows each stored point, so if a later point raises an error in the
            // middle of the walk, the curve already describes exactly what has been stored.
            curve.count = static_cast<std::int16_t>(count);
        },
        [&](int e) { errors.raise(e); });
    return count;
}

// Gives the rates behind the points of the curve, from the same walk and so under the same
// acceptance. It leaves the state alone and skips failing points without a message.
// attenuatedPoint keeps the index into the spectrum, counted from 1, which the curve itself loses.
std::vector<TransmissionRates> transmissionRates(const core::ProgramState& st) {
    std::vector<TransmissionRates> out;
    const bool known = countingTimesKnown(st);
    const core::PointArray attSigma = known ? rateSigmas(st, st.attenuated) : core::noValues();
    const core::PointArray unattSigma = known ? rateSigmas(st, st.unattenuated) : core::noValues();
    const core::Spectrum& unatt = st.unattenuated;
    forEachTransmissionPoint(
        st,
        [&](int i, int j, float shifted, float R, float, float lambda) {
            const double x0 = unatt.lambda[j - 1], x1 = unatt.lambda[j];
            const double w = x1 != x0 ? (shifted - x0) / (x1 - x0) : 0;
            TransmissionRates p;
            p.lambda = lambda;
            p.attenuatedPoint = i;
            p.r = st.attenuated.rate[i];
            p.sigmaR = attSigma[static_cast<std::size_t>(i)];
            p.unattenuated = R;
            p.sigmaUnatt =
                science::interpolatedSigma(w, unattSigma[static_cast<std::size_t>(j - 1)],
                                           unattSigma[static_cast<std::size_t>(j)]);
            out.push_back(p);
        },
        [](int) {});
    return out;
}

// Renews the sigmas of curves already computed without touching their x and y. The transmission
// comes first because the two later steps read its sigmas.
void propagateUncertainties(core::ProgramState& st) {
    core::Curve& t = st.curves.transmission;
    if (st.transmissionDone == 1) {
        const PointSigmas sigmas(st);
        t.dy = core::noValues();
        int count = 0;
        if (sigmas.known)
            forEachTransmissionPoint(
                st,
                [&](int i, int j, float shifted, float R, float, float) {
                    ++count;
                    // The count advances on accepted points just as in transmissionCurve, which is
                    // what matches a sigma to its point. The bound keeps sigmas out of slots past
                    // the end of the stored curve.
                    if (count <= t.count)
                        t.dy[static_cast<std::size_t>(count)] = sigmas.at(i, j, shifted, R);
                },
                [](int) {});
    }
    if (st.attenCoefDone == 1) attenuationSigmas(st);
    if (st.lambdaLawDone == 1) lnMuSigmas(st);
}

// Needs the two curves to share their index, point i of one coming from point i of the other, and
// the transmission sigmas to be up to date. A coefficient without a value keeps a sigma without a
// value.
void attenuationSigmas(core::ProgramState& st) {
    const core::Curve& t = st.curves.transmission;
    core::Curve& coef = st.curves.attenCoef;
    coef.dy = core::noValues();
    for (int i = 1; i <= coef.count && i <= t.count; ++i) {
        if (!core::hasValue(coef.y[i])) continue;
        coef.dy[static_cast<std::size_t>(i)] = static_cast<float>(science::attenuationSigma(
            t.y[i], t.dy[static_cast<std::size_t>(i)], st.params.absorberThickness));
    }
}

void lnMuSigmas(core::ProgramState& st) {
    const core::Curve& t = st.curves.transmission;
    core::Curve& law = st.curves.lambdaLaw;
    law.dy = core::noValues();
    for (int i = 1; i <= law.count && i <= t.count; ++i) {
        if (!core::hasValue(law.y[i]) || !core::hasValue(law.x[i])) continue;
        // No thickness is passed: mu is -ln T / d, so d only shifts ln mu by a constant and leaves
        // its sigma unchanged.
        law.dy[static_cast<std::size_t>(i)] = static_cast<float>(
            science::lnAttenuationSigma(t.y[i], t.dy[static_cast<std::size_t>(i)]));
    }
}

toolkit::MenuOutcome computeTransmission(core::ProgramState& st, toolkit::Ui& ui) {
    RunErrors errors(st, ui);
    // Two points make no curve: nothing is shown and the menu stays open.
    if (transmissionCurve(st, errors) <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_TRANSMISSION;
    core::markComputed(st, core::GRAPH_TRANSMISSION);
    showNewGraph(st, ui);
    recordGraphSection(st, "Espectros y transmisión");
    return toolkit::MenuOutcome::Close;
}

// A point whose coefficient fails is kept with noValue rather than dropped, which holds the index
// in step with the transmission curve.
void attenuationCoefficients(core::ProgramState& st, RunErrors& errors) {
    const core::Curve& t = st.curves.transmission;
    core::Curve& coef = st.curves.attenCoef;
    for (int i = 1; i <= t.count; ++i) {
        float mu = 0;
        if (int e = science::attenuationCoefficient(t.y[i], st.params.absorberThickness, mu)) {
            errors.raise(e);
            mu = core::noValue;
        }
        coef.y[i] = mu;
        coef.x[i] = t.x[i];
    }
    // The count must be set before the two calls that follow: both the sigmas and the tabulated
    // curve loop up to it.
    coef.count = t.count;
    coef.from = t.from;
    attenuationSigmas(st);
    updateTabulatedAttenuation(st);
}

toolkit::MenuOutcome computeAttenuationCoefficient(core::ProgramState& st, toolkit::Ui& ui) {
    {
        RunErrors errors(st, ui);
        attenuationCoefficients(st, errors);
    }
    // The count is that of the transmission curve, failed points included. With two or fewer the
    // graph on screen stays as it was and nothing is marked as computed.
    if (st.curves.attenCoef.count <= 2) return toolkit::MenuOutcome::KeepOpen;
    st.graphState = core::GRAPH_ATTEN_COEF;
    core::markComputed(st, core::GRAPH_ATTEN_COEF);
    showNewGraph(st, ui);
    recordGraphSection(st, "Coeficiente de atenuación");
    return toolkit::MenuOutcome::Close;
}

}  // namespace analysis
