// The inter-application area as a 16-byte file, opened so that a link or a
// stranger's file planted in a shared folder is refused, never followed.
#include "platform/inter_app_area.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr int kSize = 16;

std::string describe(const fs::path& path, const std::string& what) {
    return "inter-application area " + path.string() + ": " + what;
}

// Opens the area file (creating it, mode 0600, when missing), checks it and
// pads a short file with zeros to 16 bytes. Returns the descriptor or -1.
int openArea(const fs::path& path, bool needWrite, std::string& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    bool writable = fd >= 0;
    if (fd < 0 && !needWrite && (errno == EACCES || errno == EROFS)) {
        fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) {
        error = describe(path, errno == ELOOP ? "is a symbolic link, refused"
                                              : std::string(std::strerror(errno)));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = describe(path, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = describe(path, "is not a regular file, refused");
        ::close(fd);
        return -1;
    }
    // In a folder others may write to (such as /tmp), a file of another
    // user may have been planted there: refuse it.
    // (The folder is looked at only for a file that is not the user's own.)
    struct stat dir {};
    fs::path parent = path.parent_path();
    if (parent.empty()) parent = ".";
    if (st.st_uid != ::geteuid() && ::stat(parent.c_str(), &dir) == 0 &&
        (dir.st_mode & (S_IWOTH | S_IWGRP)) != 0) {
        error = describe(path, "belongs to another user in a shared folder, refused");
        ::close(fd);
        return -1;
    }
    if (writable && st.st_size < kSize) {
        std::uint8_t zeros[kSize] = {};
        auto have = static_cast<std::size_t>(st.st_size);
        ssize_t n = ::pwrite(fd, zeros, kSize - have, static_cast<off_t>(have));
        if (n != static_cast<ssize_t>(kSize - have)) {
            error = describe(path, n < 0 ? std::strerror(errno) : "short write");
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

}  // namespace

fs::path InterAppArea::defaultPath() {
    if (const char* p = std::getenv("KELVANO_ICA"); p && *p) return fs::path(p);
    if (const char* x = std::getenv("XDG_RUNTIME_DIR"); x && *x == '/') {
        return fs::path(x) / "kelvano-ica";
    }
    return fs::path("/tmp") / ("kelvano-ica-" + std::to_string(::getuid()));
}

InterAppArea::InterAppArea(fs::path path) : path_(std::move(path)) {}

bool InterAppArea::read(std::array<std::uint8_t, 16>& bytes, std::string& error) const {
    bytes.fill(0);
    int fd = openArea(path_, false, error);
    if (fd < 0) return false;
    ssize_t n = ::pread(fd, bytes.data(), kSize, 0);
    int e = errno;
    ::close(fd);
    if (n < 0) {
        bytes.fill(0);
        error = describe(path_, std::strerror(e));
        return false;
    }
    return true;  // a short read-only file leaves the rest zero
}

bool InterAppArea::write(int offset, const std::uint8_t* bytes, int count,
                         std::string& error) const {
    if (offset < 0 || count < 0 || offset + count > kSize || (count > 0 && !bytes)) {
        error = describe(path_, "write outside the 16 bytes");
        return false;
    }
    int fd = openArea(path_, true, error);
    if (fd < 0) return false;
    ssize_t n = count == 0 ? 0 : ::pwrite(fd, bytes, static_cast<std::size_t>(count), offset);
    int e = errno;
    if (::close(fd) != 0 && n == count) {
        n = -1;
        e = errno;
    }
    if (n != count) {
        error = describe(path_, n < 0 ? std::strerror(e) : "short write");
        return false;
    }
    return true;
}

std::uint16_t InterAppArea::readWord(int offset) const {
    if (offset < 0 || offset > kSize - 2) return 0;
    std::array<std::uint8_t, 16> b{};
    std::string error;
    if (!read(b, error)) return 0;
    return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

}  // namespace platform
