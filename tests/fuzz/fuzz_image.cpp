// The memory-image loader (the title font file) on arbitrary bytes, given
// directly and read from a file.
//
// What the loader promises: the code is 0, 13 (not an image: nothing
// copied) or 62 (short); exactly the data bytes the header's length word
// names, as far as the file and the memory reach, are copied to the start
// of the memory, and nothing else of it changes.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr std::uint8_t kUntouched = 0xA5;

void check(const std::uint8_t* data, std::size_t size, int rc,
           const std::vector<std::uint8_t>& memory) {
    std::size_t copied = 0;
    int want = 0;
    if (size < 7) {
        want = 62;
    } else if (data[0] != 0xFD) {
        want = 13;
    } else {
        const std::size_t length = data[5] + 256u * data[6];
        copied = std::min({length, size - 7, memory.size()});
        want = size - 7 < length ? 62 : 0;
    }
    KV_FUZZ_CHECK(rc == want, "code " + std::to_string(rc) + ", wanted " + std::to_string(want));
    KV_FUZZ_CHECK(std::equal(memory.begin(), memory.begin() + static_cast<std::ptrdiff_t>(copied),
                             data + std::min<std::size_t>(size, 7)),
                  "the data were not copied as they stand");
    KV_FUZZ_CHECK(std::all_of(memory.begin() + static_cast<std::ptrdiff_t>(copied), memory.end(),
                              [](std::uint8_t b) { return b == kUntouched; }),
                  "memory beyond the data changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = kvfuzz::scratchDir("image");
    // The program's image memory holds the 16384 bytes of the title font.
    std::vector<std::uint8_t> memory(16384, kUntouched);
    check(data, size, core::loadImageBytes(std::string(kvfuzz::asText(data, size)), memory),
          memory);

    kvfuzz::writeBytes(dir / "f1s16x32.bin", kvfuzz::asText(data, size));
    std::vector<std::uint8_t> fromFile(16384, kUntouched);
    const int rc = core::loadImageFile(dir / "f1s16x32.bin", fromFile);
    // The file is read as far as a 16-bit length can reach.
    check(data, std::min<std::size_t>(size, 7 + 0xFFFF), rc, fromFile);
    return 0;
}
