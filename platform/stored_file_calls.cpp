/*
 * Runs the host's file call first, then store_, and fails the call when the store does. Appends
 * get there through fsync and whole saves through rename, since fsync passes over temporary names.
 * Only rename undoes the file change itself.
 */
#include "platform/stored_file_calls.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

// The name the descriptor was opened under, "" when it cannot be told.
std::string nameOf(int fd) {
    std::error_code ec;
    const fs::path p = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return ec ? std::string() : p.filename().string();
}

std::optional<std::string> bytesOf(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int StoredFileCalls::fsync(int fd) const {
    if (HostFileCalls::fsync(fd) != 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || isTemporaryName(nameOf(fd))) return 0;
    if (store_() != 0) {
        errno = ENOSPC;
        return -1;
    }
    return 0;
}

int StoredFileCalls::openUnnamed(const char*) const {
    // The errno Linux gives for O_TMPFILE on a file system without it.
    errno = EOPNOTSUPP;
    return -1;
}

int StoredFileCalls::rename(const char* from, const char* to, bool replace) const {
    // Read before the rename, which would destroy these bytes.
    const std::optional<std::string> earlier = replace ? bytesOf(to) : std::nullopt;
    if (HostFileCalls::rename(from, to, replace) != 0) return -1;
    if (store_() == 0) return 0;
    if (earlier) {
        // The unnamed stream closes at the end of this statement, so the bytes are written before
        // store_ runs again.
        std::ofstream(to, std::ios::binary | std::ios::trunc) << *earlier;
    } else {
        ::unlink(to);
    }
    // The store may have taken part of the refused copy: it follows the
    // undone file where it can.
    static_cast<void>(store_());
    // Set last, because the undo and the second store_ call may change errno.
    errno = ENOSPC;
    return -1;
}

}  // namespace platform
