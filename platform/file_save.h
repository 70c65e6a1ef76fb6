// Saving files so that what was there survives a failure: a whole file goes
// to a temporary file in the same folder and replaces the target only once
// it is on the disk; a journal line is appended whole or not at all. The
// temporary file has no name while it is written, where the system allows
// it (O_TMPFILE) and the target is a new name: the save is then one entry
// more in the folder, not a temporary one made and renamed.
// Every function returns 0 or the errno value of the failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class DriveC;

// The host calls a save goes through. The program uses real(); a test hands
// in calls that fail on purpose (the k-th write, the fsync, the rename).
class HostFileCalls {
  public:
    virtual ~HostFileCalls() = default;
    virtual ssize_t write(int fd, const void* data, std::size_t size) const;
    virtual int fsync(int fd) const;
    // replace: rename over an existing `to`; otherwise fail with EEXIST when
    // `to` exists (a hard link where the file system cannot rename so).
    virtual int rename(const char* from, const char* to, bool replace) const;
    // A new file without a name in `folder`, open for writing: its
    // descriptor, or -1 with errno set; EOPNOTSUPP where the system or the
    // file system makes none (or could not name it later).
    virtual int openUnnamed(const char* folder) const;
    // Gives the unnamed file `fd` the name `to`; fails with EEXIST when `to`
    // exists.
    virtual int nameUnnamed(int fd, const char* to) const;
    // Calls `each` with every name in `folder` but "." and ".."; 0 or an
    // errno value.
    virtual int listNames(const char* folder, const std::function<void(const char*)>& each) const;
    static const HostFileCalls& real();
};

// The folders a run has already looked through for stale temporary files:
// saves that share one do so once per folder, not at every save (listing a
// folder of thousands of files costs more than the save).
class SweptFolders {
  public:
    // True the first time `folder` is asked for (and whenever it cannot be
    // told apart).
    bool firstTime(const std::filesystem::path& folder);

  private:
    std::mutex mutex_;
    std::set<std::pair<unsigned long long, unsigned long long>> done_;  // device, inode
};

// A name the program gives its temporary files (".kelvano-" and ten
// characters 0-9 a-z, then ".tmp"). Such a file is never a spectrum or a
// results file; one left by a run that was killed goes at the next save in
// its folder (for saves that share SweptFolders, the first one of a run).
bool isTemporaryName(std::string_view fileName);

// One file written whole: begin() creates the temporary file, write() adds
// to it, commit() puts it on the disk and gives it the target's name. On any
// failure, and when the object goes without a commit, the temporary file is
// removed and the target keeps its earlier bytes (or stays absent).
// A target that is a character device (a printer, /dev/null) is written
// directly; a link is followed, so the file it names is replaced (a new
// name, Mode::NoReplace, is taken by a link of that name).
class WholeFileWrite {
  public:
    enum class Mode {
        Replace,
        NoReplace,      // EEXIST if the target exists
        ReplaceOrPipe,  // Replace, and a pipe (/dev/stdout into a pipe) written directly
    };

    // Links::Refuse: the target is a name that holds no link (as
    // DriveC::resolveForSave gives it); a link found there all the same is
    // refused (EACCES), never followed.
    enum class Links { Follow, Refuse };

    // swept: the folders already cleared of stale temporary files (null:
    // the folder is cleared at every begin()).
    explicit WholeFileWrite(const HostFileCalls& calls = HostFileCalls::real(),
                            SweptFolders* swept = nullptr)
        : calls_(calls), swept_(swept) {}
    ~WholeFileWrite() { abandon(); }
    WholeFileWrite(const WholeFileWrite&) = delete;
    WholeFileWrite& operator=(const WholeFileWrite&) = delete;

    // Checks that the target can be written (an existing one is opened for
    // writing, without changing it: a folder gives EISDIR, a read-only file
    // EACCES), clears stale temporary files of its folder (unless the
    // SweptFolders given has it already) and creates the temporary file.
    int begin(const std::filesystem::path& target, Mode mode = Mode::Replace,
              Links links = Links::Follow);
    int write(std::string_view bytes);  // in pieces of at most kPiece bytes
    // fsync, the name (an unnamed file the target's; a named one renamed
    // over the target), fsync of the folder.
    int commit();
    void abandon();
    bool isOpen() const { return fd_ >= 0; }

    static constexpr std::size_t kPiece = std::size_t{1} << 18;

  private:
    int fail(int err);
    // Gives the unnamed temporary file a temporary name; 0 or an errno value.
    int takeTemporaryName();

    const HostFileCalls& calls_;
    SweptFolders* swept_;
    int fd_ = -1;
    bool direct_ = false;   // a device, written in place
    bool unnamed_ = false;  // the temporary file (of a new name) has no name yet
    Mode mode_ = Mode::Replace;
    std::filesystem::path target_, temp_;
};

// begin, write and commit in one.
int writeWholeFile(const std::filesystem::path& target, std::string_view bytes,
                   WholeFileWrite::Mode mode = WholeFileWrite::Mode::Replace,
                   const HostFileCalls& calls = HostFileCalls::real(),
                   SweptFolders* swept = nullptr);

// How appendWholeLine treats the file: `header` (a line as well, or empty)
// goes first when the file is empty, decided under the append's lock, so
// that two runs starting the file at once write it once; noFollow: a link
// as the file is refused (EACCES), never followed.
struct LineAppend {
    std::string_view header;
    bool noFollow = false;
};

// Appends one line (ending in "\n", with no other "\n"; EINVAL otherwise) to
// `file`, creating it if absent: one write, then fsync, under an exclusive
// lock. A last line without its end (a note typed in an editor, a line an
// earlier crash cut short) is completed first: the new line's end ("\r\n" or
// "\n"; only "\n" after a "\r") goes before the new line. A failed append
// cuts the file back, so every earlier byte stays as it was.
int appendWholeLine(const std::filesystem::path& file, std::string_view line,
                    const HostFileCalls& calls = HostFileCalls::real(), const LineAppend& how = {});

// A results file saved whole under a DOS name of drive C:, with the drive's
// host calls, through links only as DriveC::resolveForSave follows them.
// The codes are the program's error codes (see errnoToDosError).
class DosFileSave {
  public:
    explicit DosFileSave(const DriveC& drive);
    int open(const std::string& dosPath);  // resolves the name, then begin()
    int write(std::string_view bytes);
    int commit();
    void abandon() { file_.abandon(); }

  private:
    const DriveC& drive_;
    WholeFileWrite file_;
};

}  // namespace platform
