// The working folder of an installed kelvano.
#include "app/home_folder.h"

#include <unistd.h>

#include <fstream>
#include <string_view>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// A CR is dropped at the end only; this lets the closing quote be found in a file with CR LF line
// ends.
std::string trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return std::string(s);
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file: a shell
// assignment of a quoted path that is absolute or starts with $HOME/.
std::string fromUserDirs(const fs::path& file, const std::string& home) {
    // A file that cannot be opened makes the first getline fail, so the result is empty, as for a
    // file without the key.
    std::ifstream in(file);
    std::string line, value;
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
        if (t.rfind(key, 0) != 0) continue;
        std::string v = t.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // $HOME counts only as a whole name: with home /home/u, $HOME/Docs becomes /home/u/Docs,
        // while $HOMES/Docs is not expanded and is skipped as a relative path.
        if (v.rfind("$HOME", 0) == 0 && (v.size() == 5 || v[5] == '/'))
            v = home + v.substr(5);
        else if (v.empty() || v.front() != '/')
            continue;
        value = v;  // the last assignment counts, as in the shell
    }
    return value;
}

}  // namespace

// The environment variable goes first, then user-dirs.dirs; an empty path means that there is no
// separate documents folder.
fs::path documentsFolder(const Getenv& getenv) {
    const char* home = getenv("HOME");
    const std::string h = home ? home : "";
    std::string docs;
    if (const char* env = getenv("XDG_DOCUMENTS_DIR"); env && *env == '/') {
        docs = env;
    } else if (!h.empty()) {
        const char* config = getenv("XDG_CONFIG_HOME");
        const fs::path dir = config && *config == '/' ? fs::path(config) : fs::path(h) / ".config";
        docs = fromUserDirs(dir / "user-dirs.dirs", h);
    }
    const auto normal = [](const std::string& path) {
        // Normalizing makes /home/u/. and /home/u/ compare equal to /home/u; the size test keeps
        // the root "/" from becoming empty.
        std::string n = fs::path(path).lexically_normal().string();
        while (n.size() > 1 && n.back() == '/') n.pop_back();
        return n;
    };
    if (docs.empty() || (!h.empty() && normal(docs) == normal(h))) return {};
    return normal(docs);
}

fs::path homeDriveFolder(const Getenv& getenv) {
    const char* home = getenv("HOME");
    if (!home || *home != '/') return {};
    std::error_code ec;
    const fs::path docs = documentsFolder(getenv);
    // A documents folder that is configured but not on the disk is passed over in favour of the
    // home folder.
    if (!docs.empty() && fs::is_directory(docs, ec)) return docs / "kelvano";
    return fs::path(home) / "kelvano";
}

// The copy is built under a temporary name and renamed last, so `folder` does not appear half
// filled. An existing folder is accepted as it is, without copying.
bool prepareHomeFolder(const fs::path& folder, const fs::path& demo, std::string& error) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    // symlink_status does not follow links, so a dangling link also counts as something in the
    // way.
    if (fs::exists(fs::symlink_status(folder, ec))) {
        error = "'" + folder.string() + "' is there but is not a folder";
        return false;
    }
    const fs::path parent = folder.parent_path();
    fs::create_directories(parent, ec);
    // Using the same parent keeps the rename within one directory, and the process number keeps
    // two simultaneous starts apart, as in .kelvano-1234.new.
    const fs::path partial =
        parent / ("." + folder.filename().string() + "-" + std::to_string(::getpid()) + ".new");
    fs::remove_all(partial, ec);
    if (!fs::create_directory(partial, ec)) {
        error = "cannot create '" + partial.string() + "': " + ec.message();
        return false;
    }
    const auto fail = [&](const std::string& what) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        error = what;
        return false;
    };
    // An error in ec ends the loop and is reported after it. Subfolders are not copied.
    for (fs::directory_iterator it(demo, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().filename() == "f1s16x32.bin") continue;
        if (!fs::copy_file(it->path(), partial / it->path().filename(), ec))
            return fail("cannot copy '" + it->path().string() + "': " + ec.message());
    }
    if (ec) return fail("cannot list the demo folder '" + demo.string() + "': " + ec.message());
    fs::rename(partial, folder, ec);
    if (ec) {
        // Another start made it meanwhile: that one is used.
        const bool there = fs::is_directory(folder);
        // `fail` sets `error` even when `there` is true, so the return value alone tells whether
        // the folder can be used.
        fail("cannot create '" + folder.string() + "': " + ec.message());
        return there;
    }
    return true;
}

}  // namespace app
