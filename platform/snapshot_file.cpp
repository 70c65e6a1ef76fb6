/*
 * Reserves a free name by creating the file itself. The folder is listed once into a set of
 * upper-case names, which catches those differing only in case. The exclusive open then has the
 * last word, so a name taken since the listing just moves the loop on to the next number. The
 * caller gets the path of an empty, closed file.
 */
#include "platform/snapshot_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {

namespace {

constexpr std::size_t kMaxName = 64;

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string cleanName(const std::string& scriptName) {
    const std::size_t cut = scriptName.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? scriptName : scriptName.substr(cut + 1);
    for (char& c : name) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!kept) c = '_';
    }
    // For a name of dots only the search gives npos, which erases it all and leads to the
    // fallback.
    name.erase(0, name.find_first_not_of('.'));
    if (name.size() > kMaxName) {
        // Cut in the stem: a short extension stays.
        const std::size_t dot = name.rfind('.');
        // A 70-character name ending in ".json" keeps 59 characters of stem and these 5.
        const std::string ext =
            dot != std::string::npos && name.size() - dot <= 8 ? name.substr(dot) : "";
        name = name.substr(0, kMaxName - ext.size()) + ext;
    }
    return name.empty() ? "CAPTURA" : name;
}

}  // namespace

int newSnapshotFile(const fs::path& folder, const std::string& scriptName, fs::path& file) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return ec.value();
    std::set<std::string> taken;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        taken.insert(upper(it->path().filename().string()));
    // A listing that failed midway may lack a taken name, so nothing is created from it.
    if (ec) return ec.value();

    const std::string name = cleanName(scriptName);
    const std::size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    for (int n = 0; n < 100000; ++n) {
        const std::string candidate = n == 0 ? name : stem + "~" + std::to_string(n) + ext;
        if (taken.count(upper(candidate))) continue;
        const fs::path p = folder / candidate;
        // O_EXCL makes test and creation one step, and a symbolic link counts as existing.
        const int fd =
            ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        ::close(fd);
        file = p;
        return 0;
    }
    return EEXIST;
}

}  // namespace platform
