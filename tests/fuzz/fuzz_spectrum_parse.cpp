// The text spectrum parser alone on arbitrary bytes (the reader's tests
// check that a source handing out one byte at a time, as the disk does,
// reads alike).
//
// What it promises: a refusal of the first data line holds no point, a
// later refusal fewer than 609 and names a code of 6, 13 or 62; a complete
// read holds 1..609 points, a truncated one 609; every point is finite; the
// line of a refusal is within the file (the line after the last line end
// for data that end inside a point).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/spectrum_reader.h"
#include "tests/fuzz/fuzz_support.h"

using files::TextEnd;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kvfuzz::asText(data, size);
    const files::TextSpectrum r = files::parseSpectrumText(bytes);

    const files::SpectrumPoints& p = r.points;
    const int n = p.size();
    KV_FUZZ_CHECK(p.rate.size() == p.angle.size() && p.lambda.size() == p.angle.size(),
                  "the columns of the points differ in length");
    for (int k = 0; k < n; ++k) {
        KV_FUZZ_CHECK(
            std::isfinite(p.angle[k]) && std::isfinite(p.rate[k]) && std::isfinite(p.lambda[k]),
            "point " + std::to_string(k + 1) + " is not finite");
    }

    switch (r.end) {
        case TextEnd::Complete:
            KV_FUZZ_CHECK(n >= 1 && n <= files::kMaxPoints,
                          "a complete read of " + std::to_string(n) + " points");
            KV_FUZZ_CHECK(r.code == 0, "a complete read with an error code");
            break;
        case TextEnd::Truncated:
            KV_FUZZ_CHECK(n == files::kMaxPoints, "truncated at " + std::to_string(n));
            KV_FUZZ_CHECK(r.code == 0, "a truncated read with an error code");
            break;
        case TextEnd::FewColumns:
        case TextEnd::ManyColumns:
            KV_FUZZ_CHECK(n == 0 && r.code == 0, "a column refusal with points or a code");
            KV_FUZZ_CHECK(r.line >= 1 && r.line <= std::max(kvfuzz::lineCount(bytes), 1L),
                          "a column refusal on line " + std::to_string(r.line) + " of " +
                              std::to_string(kvfuzz::lineCount(bytes)));
            break;
        case TextEnd::BadValue:
            KV_FUZZ_CHECK(r.code == 6 || r.code == 13 || r.code == 62,
                          "a refusal with code " + std::to_string(r.code));
            KV_FUZZ_CHECK(n < files::kMaxPoints, "a refusal after 609 points");
            KV_FUZZ_CHECK(n > 0 || r.code == 6, "the first data line refused with a code not 6");
            KV_FUZZ_CHECK(r.line >= 1 && r.line <= kvfuzz::lineCount(bytes) + (r.code == 62),
                          "code " + std::to_string(r.code) + " on line " + std::to_string(r.line) +
                              " of " + std::to_string(kvfuzz::lineCount(bytes)));
            break;
    }
    return 0;
}
