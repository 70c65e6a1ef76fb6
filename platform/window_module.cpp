#include "platform/window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

std::unique_ptr<Platform> openWindow(const WindowOptions& options, const std::string& installedDir,
                                     std::string& error, WindowFailure& failure) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    std::vector<fs::path> candidates;
    if (!ec) {
        candidates.push_back(exe.parent_path() / kWindowModuleName);
        candidates.push_back(exe.parent_path() / installedDir / kWindowModuleName);
    }
    std::string why = "no " + std::string(kWindowModuleName) + " beside the program";
    for (const fs::path& file : candidates) {
        if (!fs::is_regular_file(file, ec)) continue;
        // The module stays loaded for the rest of the run: the platform's
        // code lives in it. Its symbols, and those of SDL and the fifty
        // libraries SDL brings, are bound as they are first called: most
        // never are, and binding them all first is a tenth of the start.
        void* module = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (!module) {
            const char* e = ::dlerror();
            why = e ? e : "cannot load " + file.string();
            continue;
        }
        auto open = reinterpret_cast<OpenWindowFn>(::dlsym(module, kWindowModuleEntry));
        if (!open) {
            why = file.string() + " lacks " + kWindowModuleEntry;
            continue;
        }
        std::unique_ptr<Platform> window(open(options, error));
        failure = window ? WindowFailure::None : WindowFailure::NoDisplay;
        return window;
    }
    error = why;
    failure = WindowFailure::NoModule;
    return nullptr;
}

}  // namespace platform
