// The measurement-file (.xry) reader on arbitrary contents after the XR01
// line, read through drive C: by the Leer command; the series box, when the
// file holds several series, is answered by the input's last byte (0: Esc,
// else that many Downs less one, then Return).
//
// Besides what every read keeps (leer_read.h), a measurement file that
// fails, or whose series box is left with Esc, leaves the spectrum exactly
// as it was: loaded, its count, its name and its points; a failure shows a
// message, Esc none; a read of one of several series is named after it.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/leer_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first line is always XR01 itself (a file of the corpus has it).
    std::string bytes(kvfuzz::asText(data, size));
    if (bytes.rfind("XR01\r\n", 0) != 0 && bytes.rfind("XR01\n", 0) != 0)
        bytes = "XR01\r\n" + bytes;

    const int pick = size == 0 ? 1 : data[size - 1] % 10;
    std::deque<std::string> seriesKeys;
    if (pick == 0) {
        seriesKeys.push_back(std::string(1, '\x1b'));
    } else {
        for (int i = 1; i < pick; ++i)
            seriesKeys.push_back(platform::extendedKey(platform::key::kDown));
        seriesKeys.push_back("\r");
    }
    const kvfuzz::LeerRead r = kvfuzz::readThroughLeer(bytes, "S.XRY", seriesKeys);
    const core::ProgramState& st = *r.st;

    if (r.ok) {
        const std::string& name = st.attenuated.fileName;
        const bool plain = name == "S.XRY";
        const bool ofSeries = name.size() > 6 && name.compare(0, 6, "S.XRY:") == 0 &&
                              name.find_first_not_of("0123456789", 6) == std::string::npos &&
                              name[6] != '0';
        KV_FUZZ_CHECK(plain || ofSeries, "a measurement read named " + name);
        return 0;
    }
    KV_FUZZ_CHECK(st.attenuated.loaded == 1 && st.attenuated.count == kvfuzz::kOldCount &&
                      st.attenuated.fileName == kvfuzz::kOldName && kvfuzz::oldPointsIntact(st),
                  "a failed measurement read did not leave the spectrum as it was");
    return 0;
}
