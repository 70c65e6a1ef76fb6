// Drive C: on a host folder, and the sequential file channel it is read through.
#include "platform/drive_c.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#define KV_FOLDER_NOTICES 1
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

#include "platform/file_save.h"
#include "vga/cp437.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// A name folded for comparison without regard to case: ASCII letters and the
// Latin-1 capitals (which cover the accented letters of code page 437). Bytes
// that are not valid UTF-8 stay distinct from each other.
std::u32string foldName(std::string_view utf8) {
    std::u32string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t at = i;
        char32_t u = vga::decodeUtf8(utf8, i);
        // A decoder step that consumes nothing would loop forever here, so at least one byte is
        // always taken.
        if (i == at) ++i;
        // A genuine U+FFFD takes three bytes in UTF-8, so a one-byte step giving it marks a bad
        // byte. It is moved past the last Unicode code point: byte 0xE9 becomes 0x1100E9, which
        // equals no real character and no other bad byte.
        if (u == 0xFFFD && i - at == 1) u = 0x110000 + static_cast<unsigned char>(utf8[at]);
        if (u >= U'A' && u <= U'Z') u += 0x20;
        // É (0xC9) becomes é (0xE9). 0xD7 is left out because it is the multiplication sign, and
        // adding 0x20 would make it equal to the division sign.
        if (u >= 0xC0 && u <= 0xDE && u != 0xD7) u += 0x20;
        out.push_back(u);
    }
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool entryExists(const fs::path& p) {
    std::error_code ec;
    // The status is taken without following a link, so a link whose target is gone still counts as
    // an existing entry. A lookup that fails counts as no entry.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool isDirectory(const fs::path& p) {
    std::error_code ec;
    // Unlike entryExists this follows links, so a link to a folder passes. An error gives false.
    return fs::is_directory(p, ec);
}

// Missing: the name is not there, or the folder could not be listed;
// NotThere: the folder was listed and has no such name.
enum class Match { Found, Missing, NotThere, Unlistable };

}  // namespace

// The names of the folders findEntry has listed, by their folded form, so
// that a folder is listed once and not at every look. On Linux the system's
// change notices (inotify) keep them up to date: a change any program makes
// is seen at the next look. Without them (the web page), on a file system
// that another machine may change (NFS, SMB, FUSE) and when the system
// gives no notices (their limit reached), a folder is listed at each look.
class FolderNames {
  public:
    FolderNames() = default;
    ~FolderNames() {
#if KV_FOLDER_NOTICES
        if (fd_ >= 0 && pid_ == ::getpid()) ::close(fd_);
#endif
    }
    FolderNames(const FolderNames&) = delete;
    FolderNames& operator=(const FolderNames&) = delete;

    // The names in `dir` that fold to `want`, sorted; 0 or the errno value
    // of the listing.
    int find(const fs::path& dir, const std::u32string& want, const HostFileCalls& calls,
             std::vector<std::string>& hits);

  private:
    static int listDirectly(const fs::path& dir, const std::u32string& want,
                            const HostFileCalls& calls, std::vector<std::string>& hits,
                            std::size_t* count = nullptr) {
        const int err = calls.listNames(dir.c_str(), [&](const char* name) {
            if (count != nullptr) ++*count;
            if (foldName(name) == want) hits.emplace_back(name);
        });
        std::sort(hits.begin(), hits.end());
        return err;
    }

#if KV_FOLDER_NOTICES
    struct Folder {
        dev_t dev = 0;
        ino_t ino = 0;
        unsigned long long used = 0;
        std::unordered_map<std::u32string, std::set<std::string>> byFold;
    };
    static constexpr std::size_t kMaxFolders = 64;
    static constexpr std::uint32_t kMask =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR;

    bool notices();
    void takeNotices();
    void forget(int wd) {
        ::inotify_rm_watch(fd_, wd);
        folders_.erase(wd);
    }
    Folder* folderOf(const struct stat& st) {
        for (auto& [wd, f] : folders_)
            if (f.dev == st.st_dev && f.ino == st.st_ino) return &f;
        return nullptr;
    }

    int fd_ = -1;
    pid_t pid_ = 0;
    bool tried_ = false;
    // The folders listed so far, with the number of names each had: the
    // first look in a folder lists it, and the notices come at the second,
    // and only for a folder of kWatchFrom names or more. A smaller folder is
    // listed at every look: that costs less than a watch, whose closing at
    // the end of the run takes the kernel several milliseconds. A run that
    // looks once, or only in small folders (a start, the demo), makes none.
    static constexpr std::size_t kWatchFrom = 256;
    std::map<std::pair<dev_t, ino_t>, std::size_t> listed_;
    unsigned long long clock_ = 0;
    std::map<int, Folder> folders_;  // by watch descriptor
#endif
    std::mutex mutex_;
};

#if KV_FOLDER_NOTICES

namespace {

// A file system whose changes all pass through this machine's kernel, so
// that its change notices tell every one.
bool localFileSystem(const fs::path& dir) {
    struct statfs fsInfo {};
    if (::statfs(dir.c_str(), &fsInfo) != 0) return false;
    switch (static_cast<unsigned long>(fsInfo.f_type)) {
        case 0xEF53:      // ext2, ext3, ext4
        case 0x58465342:  // xfs
        case 0x9123683E:  // btrfs
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
        case 0x794C7630:  // overlayfs
        case 0xF2F52010:  // f2fs
        case 0x4D44:      // vfat
        case 0x2011BAB0:  // exfat
        case 0x5346544E:  // ntfs
        case 0x7366746E:  // ntfs3
        case 0x2FC12FC1:  // zfs
            return true;
        default:
            return false;
    }
}

}  // namespace

// Whether the notices can be used here: made at the first look, and never
// those of a parent process (a child shares its descriptor).
bool FolderNames::notices() {
    if (!tried_) {
        tried_ = true;
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        pid_ = ::getpid();
    }
    return fd_ >= 0 && pid_ == ::getpid();
}

// Applies the notices that have come since the last look.
void FolderNames::takeNotices() {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            inotify_event e{};
            std::memcpy(&e, buffer + at, sizeof e);
            const char* name = buffer + at + sizeof e;
            at += static_cast<ssize_t>(sizeof e + e.len);
            if (e.mask & IN_Q_OVERFLOW) {  // notices lost: nothing kept can be trusted
                while (!folders_.empty()) forget(folders_.begin()->first);
                continue;
            }
            const auto it = folders_.find(e.wd);
            if (it == folders_.end()) continue;
            if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) {
                forget(e.wd);
                continue;
            }
            if (e.len == 0) continue;
            const std::string n(name, ::strnlen(name, e.len));
            const std::u32string folded = foldName(n);
            if (e.mask & (IN_CREATE | IN_MOVED_TO)) {
                it->second.byFold[folded].insert(n);
            } else if (e.mask & (IN_DELETE | IN_MOVED_FROM)) {
                const auto names = it->second.byFold.find(folded);
                if (names != it->second.byFold.end()) {
                    names->second.erase(n);
                    if (names->second.empty()) it->second.byFold.erase(names);
                }
            }
        }
    }
}

int FolderNames::find(const fs::path& dir, const std::u32string& want, const HostFileCalls& calls,
                      std::vector<std::string>& hits) {
    hits.clear();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return listDirectly(dir, want, calls, hits);
    const std::lock_guard<std::mutex> lock(mutex_);
    Folder* f = nullptr;
    if (tried_ && notices()) {
        takeNotices();
        f = folderOf(st);
    }
    if (f == nullptr) {
        const auto [seen, first] = listed_.try_emplace({st.st_dev, st.st_ino}, 0);
        if (first || seen->second < kWatchFrom) {
            std::size_t count = 0;
            const int err = listDirectly(dir, want, calls, hits, &count);
            if (err == 0) seen->second = count;
            return err;
        }
        if (!notices()) return listDirectly(dir, want, calls, hits);
        takeNotices();
        if (!localFileSystem(dir)) return listDirectly(dir, want, calls, hits);
        if (folders_.size() >= kMaxFolders) {
            auto oldest = std::min_element(
                folders_.begin(), folders_.end(),
                [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            forget(oldest->first);
        }
        // Watched first, then listed: what changes meanwhile comes as a
        // notice and is applied to the list.
        const int wd = ::inotify_add_watch(fd_, dir.c_str(), kMask);
        if (wd < 0) return listDirectly(dir, want, calls, hits);
        Folder fresh;
        fresh.dev = st.st_dev;
        fresh.ino = st.st_ino;
        const int err = calls.listNames(
            dir.c_str(), [&fresh](const char* name) { fresh.byFold[foldName(name)].insert(name); });
        if (err != 0) {
            forget(wd);
            return err;
        }
        folders_[wd] = std::move(fresh);
        takeNotices();
        f = folderOf(st);
        if (f == nullptr) return listDirectly(dir, want, calls, hits);
    }
    f->used = ++clock_;
    const auto names = f->byFold.find(want);
    if (names != f->byFold.end()) hits.assign(names->second.begin(), names->second.end());
    return 0;
}

#else

int FolderNames::find(const fs::path& dir, const std::u32string& want, const HostFileCalls& calls,
                      std::vector<std::string>& hits) {
    hits.clear();
    return listDirectly(dir, want, calls, hits);
}

#endif

namespace {

// Finds `name` (UTF-8) in `dir`: the exact name first, else the first
// case-insensitive match in sorted order. wantDir: only folders count.
Match findEntry(const fs::path& dir, const std::string& name, bool wantDir, FolderNames& names,
                const HostFileCalls& calls, fs::path& found) {
    fs::path exact = dir / name;
    if (entryExists(exact) && (!wantDir || isDirectory(exact))) {
        found = exact;
        return Match::Found;
    }
    std::vector<std::string> hits;
    if (int err = names.find(dir, foldName(name), calls, hits)) {
        return err == EACCES ? Match::Unlistable : Match::Missing;
    }
    for (const std::string& hit : hits) {
        const fs::path p = dir / hit;
        if (!entryExists(p) || (wantDir && !isDirectory(p))) continue;
        found = p;
        return Match::Found;
    }
    return Match::NotThere;
}

}  // namespace

DriveC::DriveC(fs::path root, const HostFileCalls* calls)
    : root_(std::move(root)),
      calls_(calls),
      names_(std::make_shared<FolderNames>()),
      swept_(std::make_shared<SweptFolders>()) {}

const HostFileCalls& DriveC::fileCalls() const {
    return calls_ ? *calls_ : HostFileCalls::real();
}

int DriveC::resolve(const std::string& dosPath, bool forCreate, fs::path& host) const {
    std::string_view p = dosPath;
    if (p.size() >= 2 && p[1] == ':') {
        if (p[0] != 'c' && p[0] != 'C') return dos_error::kDriveNotReady;
        p.remove_prefix(2);
    }

    // Split on either separator; blanks around a name and empty names go.
    std::vector<std::string_view> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '\\' || p[i] == '/') {
            std::string_view n = trimBlanks(p.substr(start, i - start));
            if (!n.empty()) names.push_back(n);
            start = i + 1;
        }
    }

    // Walk down from the root; the stack is the folders entered so far, so
    // ".." can never climb above the root whatever the host links are.
    std::vector<fs::path> stack{root_};
    for (std::size_t k = 0; k < names.size(); ++k) {
        bool last = k + 1 == names.size();
        std::string_view n = names[k];
        if (n == ".") continue;
        if (n == "..") {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        bool badName = std::any_of(n.begin(), n.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        if (badName) {
            if (!last) return dos_error::kPathNotFound;
            return forCreate ? dos_error::kAccess : dos_error::kFileNotFound;
        }
        std::string name = vga::toUtf8(n);
        fs::path found;
        Match m = findEntry(stack.back(), name, !last, *names_, fileCalls(), found);
        if (m == Match::Unlistable) return dos_error::kAccess;
        if (!last) {
            if (m == Match::Missing || m == Match::NotThere) return dos_error::kPathNotFound;
            stack.push_back(found);
            continue;
        }
        if (m == Match::Missing || m == Match::NotThere) {
            // (A folder just listed is there.)
            if (m == Match::Missing && !isDirectory(stack.back())) return dos_error::kPathNotFound;
            if (!forCreate) return dos_error::kFileNotFound;
            found = stack.back() / name;
        }
        host = found;
        return 0;
    }
    // The path named a folder (or the root).
    host = stack.back();
    return 0;
}

namespace {

// Whether `p` is `top` or lies in it; both absolute and free of links, "."
// and "..".
bool within(const fs::path& top, const fs::path& p) {
    auto q = p.begin();
    for (auto t = top.begin(); t != top.end(); ++t, ++q) {
        if (q == p.end() || *t != *q) return false;
    }
    return true;
}

}  // namespace

int DriveC::resolveForSave(const std::string& dosPath, fs::path& host) const {
    fs::path named;
    if (int rc = resolve(dosPath, true, named)) return rc;
    std::error_code ec;
    const fs::path top = fs::canonical(root_, ec);
    if (ec) return errnoToDosError(ec.value(), true);
    const fs::path rel = named.lexically_relative(root_);
    if (rel.empty() || (rel.begin() != rel.end() && *rel.begin() == ".."))
        return dos_error::kAccess;

    // The names still to walk, the next one last; a link puts its own in.
    std::vector<std::string> todo;
    auto push = [&todo](const fs::path& names) {
        const std::size_t at = todo.size();
        for (const fs::path& n : names.relative_path()) todo.push_back(n.string());
        std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(at), todo.end());
    };
    push(rel);
    fs::path at = top;
    const uid_t user = ::geteuid();
    int links = 0;
    while (!todo.empty()) {
        const std::string name = std::move(todo.back());
        todo.pop_back();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / name;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0) {
            if (errno == ENOENT && todo.empty()) {  // a new name
                at = next;
                break;
            }
            return errnoToDosError(errno, true);
        }
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        // A link planted in a folder others may write to is not followed.
        if (++links > 40) return errnoToDosError(ELOOP, true);
        struct stat folder {};
        if (::stat(at.c_str(), &folder) != 0) return errnoToDosError(errno, true);
        if (st.st_uid != user && st.st_uid != folder.st_uid) return dos_error::kAccess;
        const fs::path to = fs::read_symlink(next, ec);
        if (ec) return errnoToDosError(ec.value(), true);
        if (to.is_absolute()) at = to.root_path();
        push(to);
    }
    if (!within(top, at)) return dos_error::kAccess;
    host = at;
    return 0;
}

namespace {

// A host name (UTF-8) that a DOS path can name, in code page 437; false for
// one that cannot.
bool dosName(const std::string& utf8, std::string& out) {
    out.clear();
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const char32_t u = vga::decodeUtf8(utf8, i);
        if (i == at) return false;
        const auto b = vga::unicodeToCp437(u);
        // These characters have a meaning of their own in a path, so resolve could not read them
        // back as part of a name.
        if (!b || *b < 0x20 || *b == ':' || *b == '\\' || *b == '/') return false;
        // A look-alike would not lead back to this name.
        if (vga::cp437ToUnicode(*b) != u) return false;
        out.push_back(static_cast<char>(*b));
    }
    // resolve trims blanks around each name, so a host name that begins or ends with one could not
    // be reached by typing it.
    return !out.empty() && trimBlanks(out).size() == out.size();
}

}  // namespace

int DriveC::listFolder(const std::string& dosPath, std::vector<FolderEntry>& entries,
                       std::string& shown) const {
    entries.clear();
    fs::path dir;
    if (int rc = resolve(dosPath, false, dir); rc != 0) return rc;
    if (!isDirectory(dir)) return dos_error::kPathNotFound;
    shown = "C:\\";
    // The relative path of the root to itself is ".", which would otherwise be shown as "C:\.".
    if (dir != root_) {
        std::string part;
        bool first = true;
        for (const fs::path& p : dir.lexically_relative(root_)) {
            // The host's spelling is shown, not the typed one. If one folder on the way has no DOS
            // name, shown is left empty, yet the listing goes on.
            if (!dosName(p.string(), part)) {
                shown.clear();
                break;
            }
            shown += (first ? "" : "\\") + part;
            first = false;
        }
    }
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec)
        return ec == std::errc::permission_denied ? dos_error::kAccess : dos_error::kPathNotFound;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string host = it->path().filename().string();
        FolderEntry e;
        // The test also fills e.name with the code page 437 form. Names with a leading dot are
        // only left out of the list; resolve still finds them when typed.
        if (host.empty() || host[0] == '.' || isTemporaryName(host) || !dosName(host, e.name))
            continue;
        std::error_code sec;
        // Links are followed here, so a link is listed as what it points to, and one that leads
        // nowhere is dropped.
        const fs::file_status st = fs::status(it->path(), sec);
        if (sec) continue;
        if (fs::is_directory(st))
            e.folder = true;
        else if (!fs::is_regular_file(st))
            continue;
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) {
        const std::u32string fa = foldName(vga::toUtf8(a.name)), fb = foldName(vga::toUtf8(b.name));
        // Names that differ only in case fold alike; comparing their bytes then keeps the order
        // fixed.
        return fa != fb ? fa < fb : a.name < b.name;
    });
    return 0;
}

int errnoToDosError(int err, bool forWrite) {
    switch (err) {
        case ENOENT:
            return forWrite ? dos_error::kPathNotFound : dos_error::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return dos_error::kPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
            return dos_error::kAccess;
        case EROFS:
            return dos_error::kWriteProtected;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return dos_error::kDiskFull;
        case EMFILE:
        case ENFILE:
            return dos_error::kTooManyFiles;
        case ENXIO:
        case ENODEV:
            return dos_error::kDriveNotReady;
        case ETIMEDOUT:
            return dos_error::kDeviceTimeout;
        default:
            // An err of 0 would land here too, so callers must test for success before mapping.
            return dos_error::kDeviceFault;
    }
}

namespace {

constexpr unsigned char kEndMark = 0x1A;  // Ctrl+Z

// Opens `host` for reading without blocking on a pipe or device and checks
// that it is a regular file. Returns 0 or a code. O_NONBLOCK stays set: a
// regular file is read alike with it or without it.
int openRegular(const fs::path& host, int& out) {
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return errnoToDosError(errno, false);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        return errnoToDosError(e, false);
    }
    if (!S_ISREG(st.st_mode)) {  // a folder, a device, a pipe, a socket
        ::close(fd);
        return dos_error::kAccess;
    }
    out = fd;
    return 0;
}

}  // namespace

int DosFile::openRead(const DriveC& drive, const std::string& dosPath) {
    close();
    readError_ = 0;
    crc_ = Crc32{};
    fs::path host;
    int rc = drive.resolve(dosPath, false, host);
    if (rc != 0) return rc;
    if (!buffer_) buffer_.reset(new unsigned char[kBufferSize]);  // reads fill it
    return openRegular(host, fd_);
}

void DosFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pos_ = end_ = 0;
    hostEnd_ = false;
    endMark_ = false;
}

bool DosFile::fill() {
    if (fd_ < 0 || endMark_ || hostEnd_) return false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.get(), kBufferSize);
        if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            hostEnd_ = true;
            return false;
        }
        const int e = errno;
        if (e == EINTR) continue;
        if (e == EAGAIN || e == EWOULDBLOCK) {
            // The file would make the read wait (a lock, a slow file
            // system): from now on it waits, as a blocking read does.
            const int fl = ::fcntl(fd_, F_GETFL);
            if (fl != -1 && (fl & O_NONBLOCK) != 0 && ::fcntl(fd_, F_SETFL, fl & ~O_NONBLOCK) == 0)
                continue;
        }
        // A later read tries again.
        readError_ = errnoToDosError(e, false);
        return false;
    }
}

int DosFile::peek() {
    if (endMark_ || (pos_ == end_ && !fill())) return -1;
    const unsigned char c = buffer_[pos_];
    if (c == kEndMark) {
        endMark_ = true;
        return -1;
    }
    return c;
}

int DosFile::get() {
    const int c = peek();
    if (c != -1) {
        ++pos_;
        crc_.add(static_cast<unsigned char>(c));
    }
    return c;
}

bool DosFile::atEnd() {
    return peek() == -1;
}

int DosFile::readLine(std::string& line) {
    line.clear();
    if (fd_ < 0) return dos_error::kPastEnd;
    bool any = false;
    for (;;) {
        // The bytes up to a line end or the end mark, taken at once.
        const unsigned char* from = buffer_.get() + pos_;
        const unsigned char* to = buffer_.get() + end_;
        const unsigned char* run = from;
        while (run != to && *run != '\n' && *run != '\r' && *run != kEndMark) ++run;
        if (run != from) {
            line.append(from, run);
            crc_.add(from, static_cast<std::size_t>(run - from));
            pos_ += static_cast<std::size_t>(run - from);
            any = true;
        }
        int c = get();
        if (c == -1) {
            if (readError_ != 0) return readError_;
            return any ? 0 : dos_error::kPastEnd;
        }
        any = true;
        if (c == '\n') return 0;
        if (c == '\r') {
            if (peek() == '\n') get();
            return readError_;
        }
        line.push_back(static_cast<char>(c));
    }
}

}  // namespace platform
