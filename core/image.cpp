// Memory-image files. The header's segment and offset are ignored: the data
// always go to the start of the memory given. Error codes:
// - 62: the file is shorter than its 7-byte header, or than the length its
//   header gives (what is there is still copied);
// - 13: the first byte is not FDh (not a memory image; nothing is copied);
// - 53: the file does not exist; 75: it exists but cannot be read (what
//   was read before a failure stays in the memory).
// Data beyond the end of the memory are not copied (no error: the memory
// holds all the program uses).
#include "core/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

int loadImageBytes(std::string_view fileBytes, std::vector<std::uint8_t>& memory) {
    if (fileBytes.size() < kHeaderSize) return kPastEnd;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(fileBytes[i]); };
    if (byte(0) != kImageMark) return kNotAnImage;
    const std::size_t length = static_cast<std::size_t>(byte(5)) | (std::size_t{byte(6)} << 8);
    const std::size_t available = fileBytes.size() - kHeaderSize;
    const std::size_t count = std::min({length, available, memory.size()});
    std::memcpy(memory.data(), fileBytes.data() + kHeaderSize, count);
    return available < length ? kPastEnd : 0;
}

int loadImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>& memory) {
    // Opened first and then looked at: a name that is not there is 53, one
    // that is there but is no regular file (or cannot be read) is 75.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? kFileNotFound : kAccess;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kAccess;
    }
    // As many bytes as asked for, unless the file ends first; false when
    // reading fails.
    auto readUpTo = [fd](std::uint8_t* to, std::size_t want, std::size_t& got) {
        got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd, to + got, want - got);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    // The header, then as many bytes as its length (one 16-bit word) says,
    // straight into the memory as far as it reaches, the rest only counted:
    // nothing beyond the length is read.
    std::uint8_t header[kHeaderSize];
    std::size_t got = 0;
    int code = 0;
    if (!readUpTo(header, kHeaderSize, got)) {
        code = kAccess;
    } else if (got < kHeaderSize) {
        code = kPastEnd;
    } else if (header[0] != kImageMark) {
        code = kNotAnImage;
    } else {
        const std::size_t length = header[5] | (std::size_t{header[6]} << 8);
        const std::size_t copied = std::min(length, memory.size());
        std::size_t available = 0;
        bool ok = readUpTo(memory.data(), copied, available);
        std::uint8_t rest[512];
        while (ok && available >= copied && available < length) {
            std::size_t n = 0;
            ok = readUpTo(rest, std::min(sizeof rest, length - available), n);
            if (n == 0) break;
            available += n;
        }
        code = !ok ? kAccess : available < length ? kPastEnd : 0;
    }
    ::close(fd);
    return code;
}

}  // namespace core
