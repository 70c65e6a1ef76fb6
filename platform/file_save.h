// Saving files so that what was there survives a failure: a whole file goes
// to a temporary file in the same folder and replaces the target only once
// it is on the disk; a journal line is appended whole or not at all.
// Every function returns 0 or the errno value of the failure.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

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
    static const HostFileCalls& real();
};

// A name the program gives its temporary files (".kelvano-" and ten
// characters 0-9 a-z, then ".tmp"). Such a file is never a spectrum or a
// results file; one left by a run that was killed goes at the next save in
// its folder.
bool isTemporaryName(std::string_view fileName);

// One file written whole: begin() creates the temporary file, write() adds
// to it, commit() puts it on the disk and renames it over the target. On any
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

    explicit WholeFileWrite(const HostFileCalls& calls = HostFileCalls::real()) : calls_(calls) {}
    ~WholeFileWrite() { abandon(); }
    WholeFileWrite(const WholeFileWrite&) = delete;
    WholeFileWrite& operator=(const WholeFileWrite&) = delete;

    // Checks that the target can be written (an existing one is opened for
    // writing, without changing it: a folder gives EISDIR, a read-only file
    // EACCES), clears stale temporary files of its folder and creates the
    // temporary file.
    int begin(const std::filesystem::path& target, Mode mode = Mode::Replace,
              Links links = Links::Follow);
    int write(std::string_view bytes);  // in pieces of at most kPiece bytes
    int commit();                       // fsync, rename, fsync of the folder
    void abandon();
    bool isOpen() const { return fd_ >= 0; }

    static constexpr std::size_t kPiece = std::size_t{1} << 18;

  private:
    int fail(int err);

    const HostFileCalls& calls_;
    int fd_ = -1;
    bool direct_ = false;  // a device, written in place
    Mode mode_ = Mode::Replace;
    std::filesystem::path target_, temp_;
};

// begin, write and commit in one.
int writeWholeFile(const std::filesystem::path& target, std::string_view bytes,
                   WholeFileWrite::Mode mode = WholeFileWrite::Mode::Replace,
                   const HostFileCalls& calls = HostFileCalls::real());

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
