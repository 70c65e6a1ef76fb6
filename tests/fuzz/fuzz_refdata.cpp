// The absorber and crystal entries on arbitrary text.
//
// What they promise: a text gives either an absorber or a message, never
// both; a message is non-empty UTF-8; an absorber's formula is the text
// without its surrounding blanks and holds only letters, digits, points
// and parentheses, its elements are known, ascending and distinct, with
// mass fractions in 0..1 summing to 1, a density for one element (where
// the tables hold one) and none for a compound, and its tabulated
// attenuation is positive. A crystal found has a positive
// finite 2d, is the one its own label finds, and was named by its name or
// label. The anode entry takes an element symbol only: the element it
// names has that symbol, and lines it is given are positive, finite and in
// order (K beta1 below K alpha1 below K alpha2, K alpha between the two
// alphas).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "science/reference_data.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80         ? 1
                              : (c >> 5) == 6  ? 2
                              : (c >> 4) == 14 ? 3
                              : (c >> 3) == 30 ? 4
                                               : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void checkAbsorber(std::string_view text) {
    const science::AbsorberParse p = science::parseAbsorber(text);
    KV_FUZZ_CHECK(p.absorber.has_value() == p.error.empty(),
                  "both or neither of absorber and message");
    if (!p.absorber) {
        KV_FUZZ_CHECK(validUtf8(p.error), "the message is not UTF-8: " + p.error);
        return;
    }
    const science::Absorber& a = *p.absorber;
    KV_FUZZ_CHECK(a.formula == trimBlanks(text), "the formula is not the text: " + a.formula);
    for (char c : a.formula)
        KV_FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '(' || c == ')',
                      "a formula accepted with " + std::string(1, c));
    KV_FUZZ_CHECK(!a.elements.empty() && a.elements.size() == a.massFractions.size(),
                  "elements and mass fractions");
    double sum = 0;
    for (std::size_t i = 0; i < a.elements.size(); ++i) {
        KV_FUZZ_CHECK(!science::elementSymbol(a.elements[i]).empty(), "an unknown element");
        KV_FUZZ_CHECK(i == 0 || a.elements[i] > a.elements[i - 1], "elements not ascending");
        KV_FUZZ_CHECK(a.massFractions[i] >= 0 && a.massFractions[i] <= 1, "a mass fraction");
        sum += a.massFractions[i];
    }
    KV_FUZZ_CHECK(std::fabs(sum - 1) < 1e-6, "mass fractions sum to " + std::to_string(sum));
    if (a.singleElement())
        KV_FUZZ_CHECK(std::isnan(a.density) || (a.density > 0 && std::isfinite(a.density)),
                      "the density of an element");
    else
        KV_FUZZ_CHECK(std::isnan(a.density), "a compound with a density");
    const double mu = science::massAttenuation(a, 17.445);
    KV_FUZZ_CHECK(mu > 0 && std::isfinite(mu), "the tabulated attenuation");
}

void checkCrystal(std::string_view text) {
    const std::optional<science::Crystal> c = science::findCrystal(text);
    if (!c) return;
    KV_FUZZ_CHECK(c->twoD > 0 && std::isfinite(c->twoD), "the 2d of " + c->name);
    const std::optional<science::Crystal> again = science::findCrystal(c->label());
    KV_FUZZ_CHECK(again && again->name == c->name && again->twoD == c->twoD,
                  "the label does not find its crystal: " + c->label());
    const std::string t = lowered(trimBlanks(text));
    KV_FUZZ_CHECK(t == lowered(c->name) || t == lowered(c->label()),
                  "found " + c->label() + " for another name");
}

void checkAnode(std::string_view text) {
    const int Z = science::elementNumber(text);
    if (Z == 0) return;
    KV_FUZZ_CHECK(science::elementSymbol(Z) == text,
                  "element " + std::to_string(Z) + " for another symbol");
    const std::optional<science::AnodeLines> l = science::anodeLines(Z);
    if (!l) return;
    KV_FUZZ_CHECK(std::isfinite(l->kBeta1) && l->kBeta1 > 0 && l->kBeta1 < l->kAlpha1 &&
                      l->kAlpha1 <= l->kAlpha && l->kAlpha <= l->kAlpha2 &&
                      std::isfinite(l->kAlpha2),
                  "the K lines of element " + std::to_string(Z));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kvfuzz::asText(data, size);
    checkAbsorber(text);
    checkCrystal(text);
    checkAnode(text);
    return 0;
}
