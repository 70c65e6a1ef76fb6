// The folder that holds every temporary folder of a test process; made on
// first use and removed, with all in it, when the process exits.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kvtest {

class ProcessRoot {
  public:
    // The folder is <temp>/<prefix><process id>.
    explicit ProcessRoot(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()))) {
        // A folder of this name is left over from an earlier process that
        // had the same id and did not end normally.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        std::filesystem::create_directory(path_, ec);
        if (ec) throw std::runtime_error("cannot create " + path_.string() + ": " + ec.message());
    }
    ~ProcessRoot() {
        // Only the process that made the folder removes it: a child forked
        // from it and exiting through exit() must leave it alone.
        if (::getpid() != owner_) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ProcessRoot(const ProcessRoot&) = delete;
    ProcessRoot& operator=(const ProcessRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    pid_t owner_ = ::getpid();
    std::filesystem::path path_;
};

}  // namespace kvtest
