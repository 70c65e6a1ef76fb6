// Memory-image files: byte FDh, then segment, offset and length (16-bit
// little-endian words), then `length` bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Copies the image's data into memory (at offset 0, as far as it reaches).
// Returns 0, or the error code of the failure (53 missing, 62 short file).
int loadImageBytes(std::string_view fileBytes, std::vector<std::uint8_t>& memory);
int loadImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>& memory);

}  // namespace core
