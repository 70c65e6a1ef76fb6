// The language of the screen: Spanish, the program's own, or one that has a
// catalogue (po/<language>.po, installed as <locale>/<language>/LC_MESSAGES/
// kelvano.mo).
#pragma once

#include <filesystem>
#include <string>

#include "app/home_folder.h"
#include "toolkit/texts.h"

namespace app {

// The language asked for: `--lang` when given; else, in a window run, the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty, when it
// starts with "en" ("en", "en_GB.UTF-8"); else Spanish ("es"). A key-script
// run takes the environment's language only through --lang, so that scripts
// mean the same keys everywhere.
std::string chooseLanguage(const std::string& option, bool headless, const Getenv& getenv);

// The catalogue of `language` (anything but "es"), looked for beside the
// program (dataDir/locale) and in the locale folder of its prefix
// (dataDir/../locale). False with `error` when there is none or it is
// damaged.
bool loadLanguage(const std::string& language, const std::filesystem::path& dataDir,
                  toolkit::Texts& texts, std::string& error);

}  // namespace app
