// The 16-byte inter-application area that kelvano and talmiron share: a small
// file (KELVANO_ICA, else in $XDG_RUNTIME_DIR, else in /tmp, per user),
// created zero-filled when missing and written in place.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

class InterAppArea {
  public:
    static std::filesystem::path defaultPath();
    explicit InterAppArea(std::filesystem::path path = defaultPath());

    // The 16 bytes; a missing file reads as zeros (and is created).
    bool read(std::array<std::uint8_t, 16>& bytes, std::string& error) const;
    // Writes bytes at offset in place, leaving the others as they are.
    bool write(int offset, const std::uint8_t* bytes, int count, std::string& error) const;
    std::uint16_t readWord(int offset) const;  // 0 when unreadable
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace platform
