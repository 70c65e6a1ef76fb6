// Drive C: mapped onto a host folder, and the one-file-at-a-time channel the
// program reads through (it saves files whole, platform/file_save.h). DOS
// paths: drive letter c or C (or none), "\" as separator, existing names
// matched without regard to case, a new file created as typed. Host
// failures map onto the program's error codes. A name is found by its own
// name first; a folder is listed for a match without regard to case once,
// and then its names are kept, so that a crowded folder costs no more than
// an empty one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/crc32.h"

namespace platform {

class HostFileCalls;
class SweptFolders;
class FolderNames;

namespace dos_error {
constexpr int kDeviceTimeout = 24, kFileNotFound = 53, kDiskFull = 61, kPastEnd = 62,
              kTooManyFiles = 67, kWriteProtected = 70, kDriveNotReady = 71, kAccess = 75,
              kPathNotFound = 76, kDeviceFault = 25;
}

class DriveC {
  public:
    // calls: the host calls saves go through (null: the real ones).
    explicit DriveC(std::filesystem::path root = ".", const HostFileCalls* calls = nullptr);
    // Copied, never moved from: a copy shares what the drive remembers.
    DriveC(const DriveC&) = default;
    DriveC& operator=(const DriveC&) = default;
    const std::filesystem::path& root() const { return root_; }
    const HostFileCalls& fileCalls() const;
    // The folders the drive's saves have cleared of stale temporary files.
    SweptFolders& sweptFolders() const { return *swept_; }

    // Maps a DOS path to the host. forCreate: the last name may be new.
    // Returns 0 or an error code (71 other drive, 76 path not found, 53 file
    // not found when !forCreate, 75 a folder that cannot be listed).
    // The path is code page 437 text; host names are UTF-8. Blanks around
    // each name are ignored (DOS names hold none), empty names are skipped,
    // ".." stops at the root, so a typed name never leads outside it (links
    // placed in the folder by its owner are followed). A name that ends in a
    // folder ("c:", "c:\", "DATOS\") resolves to that folder.
    int resolve(const std::string& dosPath, bool forCreate, std::filesystem::path& host) const;

    // The file a save under `dosPath` writes (Grabar's files, the journal):
    // resolve's name with every link on the way from the drive's folder
    // followed, each only when it belongs to the user or to the owner of
    // the folder that holds it, to a place that must lie inside the drive's
    // folder. The result holds no link; a link refused gives 75 (an access
    // error), other failures the codes of resolve and errnoToDosError.
    int resolveForSave(const std::string& dosPath, std::filesystem::path& host) const;

    // One entry of a folder: its name in code page 437 and whether it is a
    // folder (a link counts as what it points to).
    struct FolderEntry {
        std::string name;
        bool folder = false;
    };
    // The entries of the folder `dosPath` names, sorted without regard to
    // case. Returns 0 or a code as resolve does (75 a folder that cannot be
    // listed). Left out: names the code page cannot spell, names no DOS path
    // can hold (":", "\\", "/", control codes, leading or trailing blanks),
    // hidden names (a leading "."), the temporary files of saves, and what is
    // neither a file nor a folder.
    // `shown` is the folder's full DOS name (C:\ or C:\DATOS\2024), empty
    // when the code page cannot spell it; its length tells whether the
    // folder is the root.
    int listFolder(const std::string& dosPath, std::vector<FolderEntry>& entries,
                   std::string& shown) const;

  private:
    std::filesystem::path root_;
    const HostFileCalls* calls_;
    // What the drive remembers of its folders between calls (shared by its
    // copies): the names of the folders it has listed, kept up to date by
    // the system's change notices, and the folders it has cleared.
    std::shared_ptr<FolderNames> names_;
    std::shared_ptr<SweptFolders> swept_;
};

// Maps an errno value to the program's error code:
//   ENOENT 53 (76 when writing: a folder of the path is missing), ENOTDIR,
//   ENAMETOOLONG, ELOOP 76; EACCES, EPERM, EISDIR, EBUSY, ETXTBSY 75;
//   EROFS 70; ENOSPC, EDQUOT, EFBIG 61; EMFILE, ENFILE 67; ENXIO, ENODEV 71;
//   ETIMEDOUT 24; EIO and anything else 25 (device fault).
int errnoToDosError(int err, bool forWrite);

// One sequential text file, open for reading. It reads the host file in
// blocks into a buffer of its own, made at its first open and kept for the
// files it opens after.
class DosFile {
  public:
    DosFile() = default;
    ~DosFile() { close(); }
    DosFile(const DosFile&) = delete;
    DosFile& operator=(const DosFile&) = delete;

    // 0 or a code. Only regular files are read (a folder or a device: 75).
    // Opening closes a file still open.
    int openRead(const DriveC& drive, const std::string& dosPath);
    bool isOpen() const { return fd_ >= 0; }
    // The CRC and the last read error stay what they were.
    void close();

    // Reads one line (CR LF, LF or CR ends it; the end is not kept).
    // Returns 0, or 62 at the end of the file, or another code on failure.
    // A Ctrl+Z byte (the DOS end-of-file mark) ends the file for all reads.
    int readLine(std::string& line);
    // Next byte without taking it, or -1 at the end.
    int peek();
    int get();  // next byte, or -1 at the end
    bool atEnd();
    int lastReadError() const { return readError_; }
    // The CRC-32 of the bytes taken so far (a Ctrl+Z mark and what follows
    // it not counted): after a whole read, the file's own.
    std::uint32_t checksum() const { return crc_.value(); }

    // The most one read of the host file takes.
    static constexpr std::size_t kBufferSize = 16 * 1024;

  private:
    // Reads the next block; false at the end of the file or on a failure
    // (readError_ then tells which).
    bool fill();

    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buffer_;  // kBufferSize bytes
    std::size_t pos_ = 0, end_ = 0;            // buffer_[pos_, end_) not taken yet
    bool hostEnd_ = false;                     // the host file gave no more
    bool endMark_ = false;                     // the next byte is a Ctrl+Z
    int readError_ = 0;
    Crc32 crc_;
};

}  // namespace platform
