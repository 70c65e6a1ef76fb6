// Where the web page puts the snapshots of a key script ({shot}, {text},
// {state}): a folder of their own, each under a name no file there has, so
// that a script (one that came with a link, say) never replaces a file.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Creates `folder` when missing, then a new empty file in it named after
// the script's name: its last part (after any "\", "/" or ":"), with only
// letters, digits and "._-" kept (others become "_", leading dots go;
// nothing left: CAPTURA), at most 64 characters (cut before a short
// extension). When a file of the folder has that name, without regard to
// case: NAME~1.EXT, NAME~2.EXT, and so on. Returns 0 with the new file in
// `file`, or an errno value.
int newSnapshotFile(const std::filesystem::path& folder, const std::string& scriptName,
                    std::filesystem::path& file);

}  // namespace platform
