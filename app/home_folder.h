// The working folder of an installed kelvano (--home, as the desktop entry
// starts it): drive C: in the user's documents folder, made on first use
// with the demo spectra in it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace app {

// Looks up an environment variable; null when it is not set.
using Getenv = std::function<const char*(const char*)>;

// The documents folder of the user: $XDG_DOCUMENTS_DIR, else the
// XDG_DOCUMENTS_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config), with $HOME expanded; empty when neither names one, or when it
// is the home folder itself (the XDG way of saying "none").
std::filesystem::path documentsFolder(const Getenv& getenv);

// Drive C: for --home: <documents>/kelvano when the documents folder
// exists, else ~/kelvano. Empty when HOME is not set.
std::filesystem::path homeDriveFolder(const Getenv& getenv);

// Makes `folder` when it does not exist yet, with the files of `demo` (the
// spectra, configuration and notes; not the title font, which the program
// finds in its data folder) copied in. The folder appears whole or not at
// all: it is filled under a temporary name first. An existing folder is
// left as it is. False with `error` (one line) when it cannot be made.
bool prepareHomeFolder(const std::filesystem::path& folder, const std::filesystem::path& demo,
                       std::string& error);

}  // namespace app
