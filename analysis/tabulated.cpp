// The absorber's tabulated attenuation beside the measured one.
#include <cmath>

#include "analysis/curves.h"
#include "science/checked.h"
#include "science/reference_data.h"

namespace analysis {

// Rebuilds the table curve on the wavelengths of the attenuation curve, so it has to run after
// that curve's points and count are set. Clearing it first leaves no stale table when the absorber
// or density is missing.
void updateTabulatedAttenuation(core::ProgramState& st) {
    core::Curve& table = st.curves.attenCoefTable;
    table = core::Curve{};
    const core::ReferenceParams& r = st.reference;
    if (r.absorber.empty() || !core::hasValue(r.density)) return;
    const science::AbsorberParse parsed = science::parseAbsorber(r.absorber);
    if (!parsed.absorber) return;
    const core::Curve& mu = st.curves.attenCoef;
    for (int i = 1; i <= mu.count; ++i) {
        // A wavelength that is absent or not above 0 keeps its slot with noValue, so index i means
        // the same point in both curves.
        float x = mu.x[i], y = core::noValue;
        if (core::hasValue(x) && x > 0) {
            const double v = science::linearAttenuation(*parsed.absorber, r.density, x);
            if (std::isfinite(v)) science::storeSingle(v, y);
        }
        table.x[i] = x;
        table.y[i] = y;
    }
    table.count = mu.count;
    table.from = mu.from;
}

}  // namespace analysis
