// The language of the screen.
#include "app/language.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace app {

namespace fs = std::filesystem;

// Settles which language the screen uses and reads its catalogue: chooseLanguage gives a name, and
// the caller hands any name but "es" to loadLanguage, which fills the caller's Texts. Neither
// keeps state between calls.
std::string chooseLanguage(const std::string& option, bool headless, const Getenv& getenv) {
    if (!option.empty()) return option;
    if (headless) return "es";
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = getenv(name);
        if (v == nullptr || *v == '\0') continue;
        const std::string value = v;
        // The first variable that is set decides alone: LC_ALL=de_DE with LANG=en_GB gives "es".
        // What follows "en" must end the language part, so "en_US" passes and "eng" does not.
        return value.rfind("en", 0) == 0 &&
                       (value.size() == 2 || value[2] == '_' || value[2] == '.' || value[2] == '@')
                   ? "en"
                   : "es";
    }
    return "es";
}

bool loadLanguage(const std::string& language, const fs::path& dataDir, toolkit::Texts& texts,
                  std::string& error) {
    const fs::path relative = fs::path(language) / "LC_MESSAGES" / "kelvano.mo";
    for (const fs::path& dir : {dataDir / "locale", dataDir.parent_path() / "locale"}) {
        std::error_code ec;
        const fs::path file = dir / relative;
        if (!fs::is_regular_file(file, ec)) continue;
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
        if (!in.bad() && texts.loadMo(bytes) && !texts.empty()) return true;
        // A damaged file ends the search; the second folder is tried only when the first has no
        // such file.
        error = "the catalogue " + file.string() + " is damaged";
        return false;
    }
    error = "no catalogue for the language '" + language + "'";
    return false;
}

}  // namespace app
