// Saves on a file system that lives in memory and is copied to a store of
// its own, as the web page's drive C: is to the browser's IndexedDB: a save
// counts once the store has taken it, and one the store refuses is undone.
#pragma once

#include <functional>

#include "platform/file_save.h"

namespace platform {

class StoredFileCalls : public HostFileCalls {
  public:
    // store: copies what changed to the store and returns once it is there;
    // 0, or an errno value. Every refusal reaches the save as ENOSPC, the
    // full disk that it is to the program.
    explicit StoredFileCalls(std::function<int()> store) : store_(std::move(store)) {}

    // A whole-line append is stored at its fsync (and cut back by the
    // append when refused); a save's temporary file and a folder are not:
    // the rename stores the save.
    int fsync(int fd) const override;
    // Renamed, then stored; refused, the target gets its earlier bytes back
    // (or goes, when it is new) and the call fails with ENOSPC.
    int rename(const char* from, const char* to, bool replace) const override;
    // None: a save's file is named from the start, and the rename stores it.
    int openUnnamed(const char* folder) const override;

  private:
    std::function<int()> store_;
};

}  // namespace platform
