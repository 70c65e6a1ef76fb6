// The measurement-file (.xry) parser alone on arbitrary bytes, and the
// points of its first and last series.
//
// What it promises: a refused file names a code of 6, 13 or 62, a reason,
// and a line within the file (the line after the last one when the file
// ends early); a file read starts with its XR01 line and holds at most 999
// series, each with at most 610 of its values kept, in rising rows within
// the row count, with finite rates; the points of a series are at most
// 609, finite, and cut exactly when the series holds more (or refused with
// code 6 when an angle or a wavelength does not fit single precision).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/xry_reader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void checkPoints(const files::XryFile& x, int series) {
    files::XryPoints p;
    int code = -1;
    if (!files::seriesPoints(x, series, files::kMaxPoints, p, code)) {
        KV_FUZZ_CHECK(code == 6, "series points refused with code " + std::to_string(code));
        return;
    }
    KV_FUZZ_CHECK(code == 0, "series points with code " + std::to_string(code));
    const files::XrySeries& s = x.series[static_cast<std::size_t>(series)];
    const int n = p.size();
    KV_FUZZ_CHECK(p.rate.size() == p.angle.size() && p.lambda.size() == p.angle.size(),
                  "the columns of the points differ in length");
    KV_FUZZ_CHECK(n == std::min<std::int64_t>(s.valueCount, files::kMaxPoints),
                  std::to_string(n) + " points of a series of " + std::to_string(s.valueCount));
    KV_FUZZ_CHECK(p.cut == (s.valueCount > files::kMaxPoints), "cut does not match the count");
    for (int k = 0; k < n; ++k) {
        KV_FUZZ_CHECK(
            std::isfinite(p.angle[k]) && std::isfinite(p.rate[k]) && std::isfinite(p.lambda[k]),
            "point " + std::to_string(k + 1) + " is not finite");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kvfuzz::asText(data, size);
    files::ByteReader in(bytes);
    files::XryFile x;
    files::XryProblem problem;
    if (!files::parseXry(in, x, problem)) {
        const long lines = kvfuzz::lineCount(bytes);
        const int code = problem.code;
        KV_FUZZ_CHECK(code == 6 || code == 13 || code == 62,
                      "a refusal with code " + std::to_string(code));
        KV_FUZZ_CHECK(!problem.reason.empty(), "a refusal without a reason");
        KV_FUZZ_CHECK(problem.line >= 1 && problem.line <= (code == 62 ? lines + 1 : lines),
                      "code " + std::to_string(code) + " on line " + std::to_string(problem.line) +
                          " of " + std::to_string(lines));
        return 0;
    }

    const std::string_view first = bytes.substr(0, bytes.find_first_of("\r\n"));
    KV_FUZZ_CHECK(files::isXryMagic(first), "a file read without its XR01 line");
    KV_FUZZ_CHECK(x.series.size() <= files::kMaxXrySeries, "too many series");
    for (const files::XrySeries& s : x.series) {
        const std::int64_t kept = static_cast<std::int64_t>(files::kKeepForSpectrum);
        KV_FUZZ_CHECK(static_cast<std::int64_t>(s.values.size()) == std::min(s.valueCount, kept),
                      "the values kept are not the first 610 of the series");
        KV_FUZZ_CHECK(s.valueCount <= x.rows, "a series with more values than rows");
        std::int64_t last = -1;
        for (const files::XryValue& v : s.values) {
            KV_FUZZ_CHECK(v.row > last && v.row < x.rows, "a value out of the rows or order");
            KV_FUZZ_CHECK(std::isfinite(v.rate), "a rate not finite");
            last = v.row;
        }
    }
    if (!x.series.empty()) {
        checkPoints(x, 0);
        checkPoints(x, static_cast<int>(x.series.size()) - 1);
    }
    return 0;
}
