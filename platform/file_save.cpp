// Whole-file saves through a temporary file, and whole-line appends.
#include "platform/file_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

#include "platform/drive_c.h"

namespace fs = std::filesystem;

namespace platform {

ssize_t HostFileCalls::write(int fd, const void* data, std::size_t size) const {
    return ::write(fd, data, size);
}

int HostFileCalls::fsync(int fd) const {
#if defined(__EMSCRIPTEN__)
    // The page's files live in memory and the page copies them into the
    // browser's storage itself (platform/stored_file_calls.h); Emscripten's
    // fsync would start a copy of its own, which waits for ever when the
    // browser aborts it (a quota reached) and takes any other refusal for
    // done.
    static_cast<void>(fd);
    return 0;
#else
    return ::fsync(fd);
#endif
}

int HostFileCalls::rename(const char* from, const char* to, bool replace) const {
    if (replace) return ::rename(from, to);
#if defined(__EMSCRIPTEN__)
    // The page's file system has neither renameat2 nor hard links, and the
    // program is alone on it: nothing can take the name between the look
    // and the rename.
    struct stat st {};
    if (::lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
#else
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
    // A file system that cannot rename without replacing: a second link
    // under the new name, which fails as well when the name is taken.
    if (::link(from, to) != 0) return -1;
    ::unlink(from);
    return 0;
#endif
}

int HostFileCalls::openUnnamed(const char* folder) const {
#if defined(O_TMPFILE) && !defined(__EMSCRIPTEN__)
    const int fd = ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // No such files on this file system (EOPNOTSUPP), or a system older
        // than they are, which takes the folder itself (EISDIR).
        if (errno == EISDIR || errno == EINVAL) errno = EOPNOTSUPP;
        return -1;
    }
    // It is named through /proc (linking it by its descriptor alone takes
    // a privilege): without /proc it could not be named.
    struct stat st {};
    if (::lstat(("/proc/self/fd/" + std::to_string(fd)).c_str(), &st) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
#else
    static_cast<void>(folder);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

int HostFileCalls::nameUnnamed(int fd, const char* to) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to, AT_SYMLINK_FOLLOW);
}

int HostFileCalls::listNames(const char* folder,
                             const std::function<void(const char*)>& each) const {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // The entries read straight into a buffer of the stack: no stream to
    // allocate and look at first, as opendir would.
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    alignas(dirent64) char buffer[32 * 1024];
    int err = 0;
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            err = errno;
            break;
        }
        if (got == 0) break;
        for (ssize_t at = 0; at < got;) {
            dirent64 e;
            std::memcpy(&e, buffer + at, offsetof(dirent64, d_name));
            const char* n = buffer + at + offsetof(dirent64, d_name);
            if (e.d_reclen == 0) break;
            at += e.d_reclen;
            if (n[0] != '.' || (n[1] != '\0' && (n[1] != '.' || n[2] != '\0'))) each(n);
        }
    }
    ::close(fd);
    return err;
#else
    DIR* d = ::opendir(folder);
    if (d == nullptr) return errno;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] != '.' || (n[1] != '\0' && (n[1] != '.' || n[2] != '\0'))) each(n);
        errno = 0;
    }
    const int err = errno;
    ::closedir(d);
    return err;
#endif
}

const HostFileCalls& HostFileCalls::real() {
    static const HostFileCalls calls;
    return calls;
}

namespace {

constexpr std::string_view kTempPrefix = ".kelvano-", kTempSuffix = ".tmp";
constexpr std::size_t kTempRandom = 10;

std::string newTempName() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    unsigned char raw[kTempRandom] = {};
#if defined(__EMSCRIPTEN__)
    const bool random = ::getentropy(raw, sizeof raw) == 0;  // the page has no getrandom
#else
    const bool random =
        ::getrandom(raw, sizeof raw, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof raw);
#endif
    if (!random) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        unsigned long long mix = static_cast<unsigned long long>(now.tv_nsec) * 2654435761u ^
                                 static_cast<unsigned long long>(::getpid()) << 20 ^
                                 static_cast<unsigned long long>(now.tv_sec);
        for (unsigned char& r : raw) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            r = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string name(kTempPrefix);
    for (unsigned char r : raw) name += kDigits[r % 36];
    name += kTempSuffix;
    return name;
}

// Follows the links that end `p`, so that the file they name is replaced
// and the links stay. 0 or an errno value.
int followLinks(fs::path& p) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
        std::error_code ec;
        fs::path to = fs::read_symlink(p, ec);
        if (ec) return ec.value();
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return ELOOP;
}

fs::path folderOf(const fs::path& p) {
    fs::path folder = p.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// fsync of a folder, so that a rename or a new name in it is on the disk.
// File systems that cannot sync a folder are taken as done.
int syncFolder(const fs::path& folder, const HostFileCalls& calls) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno == EACCES ? 0 : errno;
    int err = calls.fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    if (err == EINVAL || err == EOPNOTSUPP || err == EROFS || err == EBADF) err = 0;
    return err;
}

// Removes the temporary files of `folder` that no running save holds (each
// save keeps its temporary file locked until the file is renamed or gone).
void clearStaleTemps(const fs::path& folder, const HostFileCalls& calls) {
    std::vector<std::string> temps;
    calls.listNames(folder.c_str(), [&temps](const char* name) {
        if (isTemporaryName(name)) temps.emplace_back(name);
    });
    for (const std::string& name : temps) {
        const fs::path p = folder / name;
        const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(p.c_str(), &named) == 0 && S_ISREG(held.st_mode) &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            ::unlink(p.c_str());
        }
        ::close(fd);
    }
}

// Writes all of `bytes`, in pieces; 0 or an errno value.
int writeAll(const HostFileCalls& calls, int fd, std::string_view bytes, std::size_t piece) {
    while (!bytes.empty()) {
        const std::size_t n = std::min(bytes.size(), piece);
        errno = 0;
        const ssize_t done = calls.write(fd, bytes.data(), n);
        if (done < 0) {
            if (errno == EINTR) continue;
            return errno != 0 ? errno : EIO;
        }
        if (done == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(done));
    }
    return 0;
}

}  // namespace

bool SweptFolders::firstTime(const fs::path& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return true;
    const std::lock_guard<std::mutex> lock(mutex_);
    return done_
        .emplace(static_cast<unsigned long long>(st.st_dev),
                 static_cast<unsigned long long>(st.st_ino))
        .second;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != kTempPrefix.size() + kTempRandom + kTempSuffix.size()) return false;
    if (name.substr(0, kTempPrefix.size()) != kTempPrefix) return false;
    if (name.substr(name.size() - kTempSuffix.size()) != kTempSuffix) return false;
    const std::string_view middle = name.substr(kTempPrefix.size(), kTempRandom);
    return std::all_of(middle.begin(), middle.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

int WholeFileWrite::begin(const fs::path& target, Mode mode, Links links) {
    abandon();
    const int noFollow = links == Links::Refuse ? O_NOFOLLOW : 0;
    if (mode == Mode::ReplaceOrPipe) {
        // A pipe has no earlier bytes to keep: it takes the bytes as they come.
        const int fd =
            ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | noFollow);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
            const int fl = ::fcntl(fd, F_GETFL);
            if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
            fd_ = fd;
            direct_ = true;
            target_ = target;
            return 0;
        }
        if (fd >= 0) ::close(fd);
        mode = Mode::Replace;
    }
    mode_ = mode;
    // A new name is never made through a link: a link of that name is taken.
    fs::path p = target;
    if (mode == Mode::Replace && links == Links::Follow) {
        if (int err = followLinks(p)) return err;
    }

    struct stat old {};
    bool exists = false;
    if (::lstat(p.c_str(), &old) == 0) {
        exists = true;
        if (mode == Mode::NoReplace) return EEXIST;
        if (S_ISLNK(old.st_mode) && links == Links::Refuse) return EACCES;
        // Opened as it would be for writing in place, but left unchanged.
        const int fd = ::open(p.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | noFollow);
        if (fd < 0) return errno == ELOOP && links == Links::Refuse ? EACCES : errno;
        if (::fstat(fd, &old) != 0) {
            const int err = errno;
            ::close(fd);
            return err;
        }
        if (S_ISCHR(old.st_mode)) {
            const int fl = ::fcntl(fd, F_GETFL);
            if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
            fd_ = fd;
            direct_ = true;
            target_ = p;
            return 0;
        }
        ::close(fd);
        if (!S_ISREG(old.st_mode)) return EACCES;  // a pipe or a socket
    } else if (errno != ENOENT) {
        return errno;
    }

    const fs::path folder = folderOf(p);
    if (swept_ == nullptr || swept_->firstTime(folder)) clearStaleTemps(folder, calls_);
    // The new file keeps the mode and owner of the old one, where the saver
    // may give them (another owner takes root).
    auto keepModeAndOwner = [&](int fd) {
        struct stat st {};
        if (!exists || ::fstat(fd, &st) != 0) return;
        int kept = 0;
        if (st.st_uid != old.st_uid || st.st_gid != old.st_gid)
            kept |= ::fchown(fd, old.st_uid, old.st_gid);
        if ((st.st_mode & 07777) != (old.st_mode & 07777))
            kept |= ::fchmod(fd, old.st_mode & 07777);
        static_cast<void>(kept);
    };
    // A new name: the file is written unnamed and named at the end, one
    // entry more in the folder. A file that replaces another is written
    // under a temporary name and renamed over it, as where there are no
    // unnamed files (naming an unnamed file takes a temporary name as well).
    if (!exists) {
        const int unnamed = calls_.openUnnamed(folder.c_str());
        if (unnamed >= 0) {
            // Locked, as a named temporary file is, for the moment it may
            // be given one (a file of the name has come meanwhile).
            if (::flock(unnamed, LOCK_EX) != 0) {
                const int err = errno;
                ::close(unnamed);
                return err;
            }
            fd_ = unnamed;
            unnamed_ = true;
            target_ = p;
            return 0;
        }
        if (errno != EOPNOTSUPP) return errno;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = folder / newTempName();
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // Locked at once; a save that clears stale files in between may
        // have taken it for one, so a file that lost its name is let go.
        struct stat st {};
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        keepModeAndOwner(fd);
        fd_ = fd;
        target_ = p;
        temp_ = temp;
        return 0;
    }
    return EEXIST;
}

int WholeFileWrite::write(std::string_view bytes) {
    if (fd_ < 0) return EBADF;
    if (int err = writeAll(calls_, fd_, bytes, kPiece)) return fail(err);
    return 0;
}

int WholeFileWrite::commit() {
    if (fd_ < 0) return EBADF;
    if (direct_) {
        const int err = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        direct_ = false;
        return err;
    }
    if (calls_.fsync(fd_) != 0) return fail(errno);
    bool named = false;  // under the target's name already
    if (unnamed_) {
        // The new name at once. A file of the name that has come since
        // begin() is replaced as a named temporary file replaces it: the
        // file takes a temporary name first, then the rename.
        if (calls_.nameUnnamed(fd_, target_.c_str()) == 0)
            named = true;
        else if (errno != EEXIST || mode_ != Mode::Replace)
            return fail(errno);
        if (!named) {
            if (int err = takeTemporaryName()) return fail(err);
        }
    }
    if (!named && calls_.rename(temp_.c_str(), target_.c_str(), mode_ == Mode::Replace) != 0)
        return fail(errno);
    temp_.clear();  // it is the target now
    const int err = syncFolder(folderOf(target_), calls_);
    ::close(fd_);
    fd_ = -1;
    return err;
}

int WholeFileWrite::takeTemporaryName() {
    const fs::path folder = folderOf(target_);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path temp = folder / newTempName();
        if (calls_.nameUnnamed(fd_, temp.c_str()) == 0) {
            temp_ = temp;
            unnamed_ = false;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void WholeFileWrite::abandon() {
    if (fd_ < 0) return;
    // An unnamed file goes with its descriptor; a named one is still locked.
    if (!direct_ && !temp_.empty()) ::unlink(temp_.c_str());
    ::close(fd_);
    fd_ = -1;
    direct_ = false;
    unnamed_ = false;
    temp_.clear();
}

int WholeFileWrite::fail(int err) {
    abandon();
    return err;
}

int writeWholeFile(const fs::path& target, std::string_view bytes, WholeFileWrite::Mode mode,
                   const HostFileCalls& calls, SweptFolders* swept) {
    WholeFileWrite file(calls, swept);
    if (int err = file.begin(target, mode)) return err;
    if (int err = file.write(bytes)) return err;
    return file.commit();
}

namespace {

bool oneLine(std::string_view line) {
    return !line.empty() && line.back() == '\n' && line.find('\n') == line.size() - 1;
}

}  // namespace

int appendWholeLine(const fs::path& file, std::string_view line, const HostFileCalls& calls,
                    const LineAppend& how) {
    if (!oneLine(line) || (!how.header.empty() && !oneLine(how.header))) return EINVAL;
    const int noFollow = how.noFollow ? O_NOFOLLOW : 0;
    bool created = true;
    int fd = ::open(file.c_str(),
                    O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC | noFollow, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | noFollow);
        // A link where no link is followed is no file to write.
        if (fd < 0 && errno == ELOOP && how.noFollow) {
            struct stat st {};
            if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) errno = EACCES;
        }
    }
    if (fd < 0) return errno;
    auto done = [fd](int err) {
        ::close(fd);
        return err;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return done(errno);
    if (!S_ISREG(st.st_mode)) return done(EACCES);
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl != -1) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0) return done(errno);

    // Under the lock: an empty file takes the header first; a last line
    // without its end gets one.
    const off_t keep = st.st_size;
    std::string bytes;
    if (keep == 0) {
        bytes = how.header;
    } else {
        char last = 0;
        if (::pread(fd, &last, 1, keep - 1) != 1) return done(errno != 0 ? errno : EIO);
        if (last == '\r') {
            bytes = "\n";
        } else if (last != '\n') {
            bytes = line.size() >= 2 && line[line.size() - 2] == '\r' ? "\r\n" : "\n";
        }
    }
    bytes += line;
    int err = writeAll(calls, fd, bytes, bytes.size());
    if (err == 0 && calls.fsync(fd) != 0) err = errno != 0 ? errno : EIO;
    if (err != 0) {
        if (::ftruncate(fd, keep) == 0) (void)::fsync(fd);
        return done(err);
    }
    if (created) err = syncFolder(folderOf(file), calls);
    return done(err);
}

DosFileSave::DosFileSave(const DriveC& drive)
    : drive_(drive), file_(drive.fileCalls(), &drive.sweptFolders()) {}

int DosFileSave::open(const std::string& dosPath) {
    file_.abandon();
    fs::path host;
    if (int rc = drive_.resolveForSave(dosPath, host)) return rc;
    const int err = file_.begin(host, WholeFileWrite::Mode::Replace, WholeFileWrite::Links::Refuse);
    return err == 0 ? 0 : errnoToDosError(err, true);
}

int DosFileSave::write(std::string_view bytes) {
    const int err = file_.write(bytes);
    return err == 0 ? 0 : errnoToDosError(err, true);
}

int DosFileSave::commit() {
    const int err = file_.commit();
    return err == 0 ? 0 : errnoToDosError(err, true);
}

}  // namespace platform
