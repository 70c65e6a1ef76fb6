// The CRC-32 of IEEE 802.3 (zlib's crc32, `crc32` of the shell): what the
// report gives for each file read, so that a reader can check it is the
// same file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The CRC after one more byte; start from 0 (and get 0 for no bytes).
class Crc32 {
  public:
    void add(unsigned char byte) {
        std::uint32_t c = ~crc_ ^ byte;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        crc_ = ~c;
    }
    void add(const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) add(p[i]);
    }
    std::uint32_t value() const { return crc_; }

  private:
    std::uint32_t crc_ = 0;
};

}  // namespace platform
