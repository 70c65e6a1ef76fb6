// One Leer read of a file's bytes, as the fuzz targets of the spectrum
// reader run it: the bytes as a file on a scratch drive C:, an earlier read
// in both slots, the name typed over the one offered, every message box
// answered, and the promises every read keeps checked afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace kvfuzz {

struct LeerRead {
    std::unique_ptr<core::ProgramState> st;
    bool ok = false;
    // The message of each box, as one of the texts below (nullptr: none).
    std::vector<const std::string*> messages;
};

// The reader's messages that a file's contents can cause (CP437).
struct ReaderMessages {
    std::string fewColumns, manyColumns, fewPoints, truncated;
    std::string emptyFile, exportedCsv;           // a file of no bytes, a CSV the program wrote
    std::string pastEnd, typeMismatch, overflow;  // error texts 62, 13, 6
};
const ReaderMessages& readerMessages();

// The earlier read in the attenuated slot, which a failure must not lose.
constexpr std::int16_t kOldCount = 7;
extern const char* const kOldName;
// Its points: k + 0.5 (angle), 100 + k (rate), 200 + k (wavelength).
bool oldPointsIntact(const core::ProgramState& st);

// Reads `bytes` as the file `name` (typed in the dialog) into the
// attenuated slot. `more` answers polls that are no message box once the
// name is typed (the series box of a measurement file); a poll beyond them
// breaks a promise. Checks on the way: the dialog never asks again, the
// screen comes back as it was, every box shows one of the messages above,
// ioError is the code shown, the unattenuated slot is untouched, and a
// successful read holds 2..609 finite points, at most the truncation
// message and a name that starts with the one typed.
LeerRead readThroughLeer(std::string_view bytes, const std::string& name,
                         std::deque<std::string> more = {});

}  // namespace kvfuzz
