// Memory-image files. The header's segment and offset are ignored: the data
// always go to the start of the memory given. Error codes:
// - 62: the file is shorter than its 7-byte header, or than the length its
//   header gives (what is there is still copied);
// - 13: the first byte is not FDh (not a memory image; nothing is copied);
// - 53: the file does not exist; 75: it exists but cannot be read.
// Data beyond the end of the memory are not copied (no error: the memory
// holds all the program uses).
#include "core/image.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "core/errors.h"
#include "platform/drive_c.h"

namespace core {

namespace {
constexpr std::size_t kHeaderSize = 7;
constexpr unsigned char kImageMark = 0xFD;
using platform::dos_error::kAccess;
using platform::dos_error::kFileNotFound;
using platform::dos_error::kPastEnd;
constexpr int kNotAnImage = error::kTypeMismatch;
}  // namespace

int loadImageBytes(const std::string& fileBytes, std::vector<std::uint8_t>& memory) {
    if (fileBytes.size() < kHeaderSize) return kPastEnd;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(fileBytes[i]); };
    if (byte(0) != kImageMark) return kNotAnImage;
    const std::size_t length = static_cast<std::size_t>(byte(5)) | (std::size_t{byte(6)} << 8);
    const std::size_t available = fileBytes.size() - kHeaderSize;
    const std::size_t count = std::min({length, available, memory.size()});
    std::copy_n(fileBytes.begin() + static_cast<std::ptrdiff_t>(kHeaderSize), count,
                memory.begin());
    return available < length ? kPastEnd : 0;
}

int loadImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>& memory) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return kFileNotFound;
    if (!std::filesystem::is_regular_file(path, ec)) return kAccess;
    std::ifstream in(path, std::ios::binary);
    if (!in) return kAccess;
    // The header, then as many bytes as its length (one 16-bit word) says:
    // nothing beyond that is needed.
    std::string bytes(kHeaderSize, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(kHeaderSize));
    if (in.bad()) return kAccess;
    std::size_t got = static_cast<std::size_t>(in.gcount());
    if (got == kHeaderSize) {
        const std::size_t length = static_cast<std::uint8_t>(bytes[5]) |
                                   (std::size_t{static_cast<std::uint8_t>(bytes[6])} << 8);
        bytes.resize(kHeaderSize + length);
        in.read(bytes.data() + kHeaderSize, static_cast<std::streamsize>(length));
        if (in.bad()) return kAccess;
        got += static_cast<std::size_t>(in.gcount());
    }
    bytes.resize(got);
    return loadImageBytes(bytes, memory);
}

}  // namespace core
