// Disks that fail: host calls that fail on purpose at a chosen step, and a
// tiny tmpfs that fills up or turns read-only.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_save.h"

namespace kvtest {

// The k-th write (1-based) fails or writes only half; the fsync or the
// rename (or the naming of an unnamed file) fails. Each failure sets errno
// to `err`. named: no unnamed files, as on a file system without them.
class FaultyCalls : public platform::HostFileCalls {
  public:
    int failWrite = 0, shortWrite = 0, err = ENOSPC;
    bool failFsync = false, failRename = false, named = false;
    mutable int writes = 0;
    mutable std::vector<std::string> renamedFrom;  // the names renamed

    ssize_t write(int fd, const void* data, std::size_t size) const override {
        ++writes;
        if (writes == failWrite) {
            errno = err;
            return -1;
        }
        if (writes == shortWrite && size > 1) size /= 2;
        return HostFileCalls::write(fd, data, size);
    }
    int fsync(int fd) const override {
        if (failFsync) {
            errno = err;
            return -1;
        }
        return HostFileCalls::fsync(fd);
    }
    int rename(const char* from, const char* to, bool replace) const override {
        renamedFrom.push_back(std::filesystem::path(from).filename().string());
        if (failRename) {
            errno = err;
            return -1;
        }
        return HostFileCalls::rename(from, to, replace);
    }
    int openUnnamed(const char* folder) const override {
        if (named) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return HostFileCalls::openUnnamed(folder);
    }
    int nameUnnamed(int fd, const char* to) const override {
        if (failRename) {
            errno = err;
            return -1;
        }
        return HostFileCalls::nameUnnamed(fd, to);
    }
};

// A tmpfs of 8 KB (two pages) mounted on an empty folder while the object
// lives, where the process may mount (root, where the system allows it).
class SmallDisk {
  public:
    explicit SmallDisk(std::filesystem::path at) : at_(std::move(at)) {
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    bool makeReadOnly() {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
                       "size=8k") == 0;
    }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace kvtest
