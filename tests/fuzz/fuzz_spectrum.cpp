// The spectrum reader on arbitrary file contents, read through drive C: the
// way the Leer command reads it: the name typed in the dialog, the layout
// check, the values, the truncation, every message box answered.
//
// Besides what every read keeps (leer_read.h), a text file that fails
// shows a message, leaves the spectrum counted as not read, and a column
// message is followed by the two-points message alone. (A file that starts
// like a measurement file takes the other path: fuzz_xry.cpp.)
#include <cstdint>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/leer_read.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kvfuzz::asText(data, size);
    const kvfuzz::LeerRead r = kvfuzz::readThroughLeer(bytes, "S.DAT");
    if (bytes.substr(0, 4) == "XR01" || r.ok) return 0;

    const kvfuzz::ReaderMessages& m = kvfuzz::readerMessages();
    KV_FUZZ_CHECK(!r.messages.empty(), "a read failed without a message");
    // An empty file or a CSV the program wrote is refused before any read:
    // the spectrum read before stays read; any other failure counts as none.
    const bool refused = r.messages[0] == &m.emptyFile || r.messages[0] == &m.exportedCsv;
    KV_FUZZ_CHECK(r.st->attenuated.loaded == (refused ? 1 : 0),
                  refused ? "a refused file lost the spectrum read before"
                          : "a failed read left the spectrum counted as read");
    const bool columns = r.messages[0] == &m.fewColumns || r.messages[0] == &m.manyColumns;
    KV_FUZZ_CHECK(!columns || (r.messages.size() == 2 && r.messages[1] == &m.fewPoints),
                  "a column message not followed by the two-points message alone");
    return 0;
}
