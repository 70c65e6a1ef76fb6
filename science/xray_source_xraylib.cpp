// The reference data's source on the desktop: xraylib, whose tables are
// compiled into the library. The library is loaded the first time the
// reference data are asked for, not at the start: most runs never ask, and
// loading it (relocating its tables) costs a start more than all the rest
// of the program's libraries. Without it every quantity has no value, as
// with a table that lacks one, and the reason goes to stderr once.
#include <dlfcn.h>
#include <xraylib/xraylib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "science/xray_source.h"

#ifndef KV_XRAYLIB_LIBRARY
#define KV_XRAYLIB_LIBRARY "libxrl.so.11"
#endif

namespace science {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The functions of xraylib that the source calls.
#define KV_XRAYLIB_FUNCTIONS(F)                                                                   \
    F(xrl_error_free)                                                                             \
    F(xrlFree)                                                                                    \
    F(SymbolToAtomicNumber) F(AtomicNumberToSymbol) F(AtomicWeight) F(ElementDensity) F(CS_Total) \
        F(CS_Total_CP) F(CompoundParser) F(FreeCompoundData) F(EdgeEnergy) F(LineEnergy)          \
            F(RadRate) F(Crystal_GetCrystal) F(Crystal_Free) F(Crystal_dSpacing)                  \
                F(Crystal_F_H_StructureFactor) F(Crystal_GetCrystalsList)

// xraylib's functions, taken from the library by name. All of them or none:
// `loaded` says which.
struct Xraylib {
#define KV_XRAYLIB_MEMBER(name) decltype(&::name) name = nullptr;
    KV_XRAYLIB_FUNCTIONS(KV_XRAYLIB_MEMBER)
#undef KV_XRAYLIB_MEMBER
    bool loaded = false;
};

// Loads the library (which then stays loaded for the rest of the run) and
// takes its functions; on failure says why on stderr and takes none.
Xraylib loadXraylib() {
    Xraylib x;
    std::string why;
    void* library = ::dlopen(KV_XRAYLIB_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* e = ::dlerror();
        why = e != nullptr ? e : "not found";
    }
    auto take = [&](auto& function, const char* name) {
        if (!why.empty()) return;
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
        if (function == nullptr) why = std::string("it lacks ") + name;
    };
#define KV_XRAYLIB_TAKE(name) take(x.name, #name);
    KV_XRAYLIB_FUNCTIONS(KV_XRAYLIB_TAKE)
#undef KV_XRAYLIB_TAKE
    if (!why.empty()) {
        std::fprintf(stderr,
                     "kelvano: cannot load xraylib (" KV_XRAYLIB_LIBRARY
                     "): %s; the reference data have no values\n",
                     why.c_str());
        return Xraylib{};
    }
    x.loaded = true;
    return x;
}

const Xraylib& xrl() {
    static const Xraylib x = loadXraylib();
    return x;
}

// The error of one xraylib call. Every call gets a fresh one: the library
// complains on stderr when it is handed an error that is already set.
class CallError {
  public:
    CallError() = default;
    CallError(const CallError&) = delete;
    CallError& operator=(const CallError&) = delete;
    ~CallError() {
        if (error_ != nullptr) xrl().xrl_error_free(error_);
    }
    xrl_error** out() { return &error_; }
    bool failed() const { return error_ != nullptr; }

  private:
    xrl_error* error_ = nullptr;
};

// A double from an xraylib function that takes the error last; NaN on an
// error or without the library.
template <class F>
double tabulated(F&& f) {
    if (!xrl().loaded) return kNaN;
    CallError e;
    const double v = f(xrl(), e.out());
    return e.failed() || !std::isfinite(v) ? kNaN : v;
}

// The energy at which the reflections of a crystal are compared: Mo K alpha.
constexpr double kReflectionEnergyKeV = 17.479;

struct CrystalDeleter {
    void operator()(Crystal_Struct* c) const { xrl().Crystal_Free(c); }
};
using CrystalPtr = std::unique_ptr<Crystal_Struct, CrystalDeleter>;

CrystalPtr latticeOf(const char* name) {
    if (!xrl().loaded) return nullptr;
    CallError e;
    CrystalPtr c(xrl().Crystal_GetCrystal(name, nullptr, e.out()));
    if (e.failed()) return nullptr;
    return c;
}

double twoDOf(Crystal_Struct* c, const std::array<int, 3>& hkl) {
    const double d = tabulated([&](const Xraylib& x, xrl_error** e) {
        return x.Crystal_dSpacing(c, hkl[0], hkl[1], hkl[2], e);
    });
    return 2 * 100 * d;  // Angstrom to pm
}

int negatives(const std::array<int, 3>& hkl) {
    return (hkl[0] < 0) + (hkl[1] < 0) + (hkl[2] < 0);
}

// The reflection with the largest |F| * d among indices -2..2; among
// equivalent ones the one with fewest negative indices, then the largest
// (h, k, l).
std::optional<std::array<int, 3>> strongestReflection(Crystal_Struct* c) {
    std::optional<std::array<int, 3>> best;
    double bestScore = 0;
    for (int h = -2; h <= 2; ++h)
        for (int k = -2; k <= 2; ++k)
            for (int l = -2; l <= 2; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const std::array<int, 3> hkl{h, k, l};
                const double d = twoDOf(c, hkl) / 2;
                CallError e;
                const xrlComplex F = xrl().Crystal_F_H_StructureFactor(c, kReflectionEnergyKeV, h,
                                                                       k, l, 1.0, 1.0, e.out());
                if (e.failed() || !std::isfinite(d)) continue;
                const double score = std::hypot(F.re, F.im) * d;
                if (!std::isfinite(score) || score <= 0) continue;
                const double tie = 1e-6 * std::max(score, bestScore);
                bool better = !best || score > bestScore + tie;
                if (best && std::fabs(score - bestScore) <= tie)
                    better = negatives(hkl) < negatives(*best) ||
                             (negatives(hkl) == negatives(*best) && hkl > *best);
                if (better) {
                    best = hkl;
                    bestScore = score;
                }
            }
    return best;
}

std::vector<std::string> xraylibCrystalNames() {
    std::vector<std::string> names;
    const Xraylib& x = xrl();
    if (!x.loaded) return names;
    CallError e;
    int n = 0;
    char** list = x.Crystal_GetCrystalsList(nullptr, &n, e.out());
    if (list == nullptr) return names;
    for (int i = 0; i < n; ++i) {
        if (!e.failed() && list[i] != nullptr) names.emplace_back(list[i]);
        x.xrlFree(list[i]);
    }
    x.xrlFree(list);
    return names;
}

// NaCl and KBr are kept by their own values; the others need the library.
std::vector<Crystal> buildCrystals() {
    std::vector<Crystal> out;
    out.push_back({"NaCl", {2, 0, 0}, 564.02});
    for (const Crystal& pinned : {Crystal{"LiF", {2, 0, 0}, 0}, Crystal{"Si", {1, 1, 1}, 0}}) {
        if (CrystalPtr c = latticeOf(pinned.name.c_str())) {
            Crystal x = pinned;
            x.twoD = twoDOf(c.get(), x.hkl);
            if (std::isfinite(x.twoD) && x.twoD > 0) out.push_back(x);
        }
    }
    out.push_back({"KBr", {2, 0, 0}, 658.6});
    for (const std::string& name : xraylibCrystalNames()) {
        if (std::any_of(out.begin(), out.end(), [&](const Crystal& c) { return c.name == name; }))
            continue;
        CrystalPtr c = latticeOf(name.c_str());
        if (!c) continue;
        const std::optional<std::array<int, 3>> hkl = strongestReflection(c.get());
        if (!hkl) continue;
        const double twoD = twoDOf(c.get(), *hkl);
        if (std::isfinite(twoD) && twoD > 0) out.push_back({name, *hkl, twoD});
    }
    return out;
}

int lineCode(KLine line) {
    switch (line) {
        case KLine::KA1:
            return KA1_LINE;
        case KLine::KA2:
            return KA2_LINE;
        case KLine::KB1:
            break;
    }
    return KB1_LINE;
}

class XraylibSource : public XraySource {
  public:
    int atomicNumber(const std::string& symbol) const override {
        const Xraylib& x = xrl();
        if (!x.loaded) return 0;
        CallError e;
        const int Z = x.SymbolToAtomicNumber(symbol.c_str(), e.out());
        return e.failed() ? 0 : Z;
    }
    std::string symbol(int Z) const override {
        const Xraylib& x = xrl();
        if (!x.loaded) return "";
        CallError e;
        char* s = x.AtomicNumberToSymbol(Z, e.out());
        std::string out = (s != nullptr && !e.failed()) ? s : "";
        if (s != nullptr) x.xrlFree(s);
        return out;
    }
    double atomicWeight(int Z) const override {
        return tabulated([&](const Xraylib& x, xrl_error** e) { return x.AtomicWeight(Z, e); });
    }
    double density(int Z) const override {
        return tabulated([&](const Xraylib& x, xrl_error** e) { return x.ElementDensity(Z, e); });
    }
    double crossSection(int Z, double energyKeV) const override {
        return tabulated(
            [&](const Xraylib& x, xrl_error** e) { return x.CS_Total(Z, energyKeV, e); });
    }
    double compoundCrossSection(const std::string& formula, double energyKeV) const override {
        return tabulated([&](const Xraylib& x, xrl_error** e) {
            return x.CS_Total_CP(formula.c_str(), energyKeV, e);
        });
    }
    std::optional<Composition> composition(const std::string& formula) const override {
        const Xraylib& x = xrl();
        if (!x.loaded) return std::nullopt;
        CallError e;
        compoundData* cd = x.CompoundParser(formula.c_str(), e.out());
        if (cd == nullptr || e.failed()) {
            if (cd != nullptr) x.FreeCompoundData(cd);
            return std::nullopt;
        }
        Composition c;
        for (int i = 0; i < cd->nElements; ++i) {
            c.elements.push_back(cd->Elements[i]);
            c.massFractions.push_back(cd->massFractions[i]);
        }
        x.FreeCompoundData(cd);
        return c;
    }
    double edgeEnergy(int Z, int shell) const override {
        return tabulated(
            [&](const Xraylib& x, xrl_error** e) { return x.EdgeEnergy(Z, shell, e); });
    }
    double lineEnergy(int Z, KLine line) const override {
        return tabulated(
            [&](const Xraylib& x, xrl_error** e) { return x.LineEnergy(Z, lineCode(line), e); });
    }
    double radRate(int Z, KLine line) const override {
        return tabulated(
            [&](const Xraylib& x, xrl_error** e) { return x.RadRate(Z, lineCode(line), e); });
    }
    std::vector<Crystal> crystalList() const override { return buildCrystals(); }
};

}  // namespace

const XraySource& xraylibSource() {
    static const XraylibSource source;
    return source;
}

const XraySource& xraySource() {
    return xraylibSource();
}

}  // namespace science
