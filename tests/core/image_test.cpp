#include "core/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/harness.h"

namespace {

// A memory image: FDh, segment, offset, length (little-endian), data.
std::string image(std::size_t length, const std::string& data) {
    // The explicit 5 is needed because the literal contains zero bytes, at which a plain
    // conversion would stop.
    std::string h("\xFD\x00\xA0\x00\x00", 5);
    // Low byte first. The length must fit in 16 bits; higher bits would be lost.
    h += static_cast<char>(length & 0xFF);
    h += static_cast<char>(length >> 8);
    return h + data;
}

std::string pattern(std::size_t n) {
    std::string s;
    // 7 is odd, so the bytes run through 256 different values before repeating, and a shifted copy
    // would show.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 1);
    return s;
}

TEST(LoadImage, CopiesTheDataToTheStart) {
    std::vector<std::uint8_t> memory(1000, 0xEE);
    std::string data = pattern(300);
    EXPECT_EQ(core::loadImageBytes(image(300, data), memory), 0);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(memory[i], static_cast<std::uint8_t>(data[i]));
    EXPECT_EQ(memory[300], 0xEE);  // nothing beyond the length
}

TEST(LoadImage, LengthWordIsLittleEndian) {
    std::vector<std::uint8_t> memory(0x200, 0);
    std::string data = pattern(0x102) + "xyz";  // more than the length says
    // Read the wrong way round, 0102h would be 0201h, more than the 261 bytes present.
    EXPECT_EQ(core::loadImageBytes(image(0x102, data), memory), 0);
    EXPECT_EQ(memory[0x101], static_cast<std::uint8_t>(data[0x101]));
    EXPECT_EQ(memory[0x102], 0);
}

TEST(LoadImage, NeverWritesBeyondTheMemory) {
    std::vector<std::uint8_t> memory(16, 0);
    // A buffer smaller than the image is no error: the copy stops at its end.
    EXPECT_EQ(core::loadImageBytes(image(64, pattern(64)), memory), 0);
    EXPECT_EQ(memory.size(), 16u);
    EXPECT_EQ(memory[15], static_cast<std::uint8_t>(pattern(64)[15]));
}

TEST(LoadImage, ShortAndBadFiles) {
    std::vector<std::uint8_t> memory(100, 0xEE);
    // Data shorter than the length: what is there is copied.
    EXPECT_EQ(core::loadImageBytes(image(50, "abc"), memory), 62);
    EXPECT_EQ(memory[2], 'c');
    EXPECT_EQ(memory[3], 0xEE);

    std::vector<std::uint8_t> untouched(100, 0xEE);
    EXPECT_EQ(core::loadImageBytes("", untouched), 62);
    // Six bytes cut the header in the middle of the length word.
    EXPECT_EQ(core::loadImageBytes(image(3, "").substr(0, 6), untouched), 62);
    // A wrong first byte gives 13, and nothing is copied.
    EXPECT_EQ(core::loadImageBytes("\x41" + image(3, "abc").substr(1), untouched), 13);
    EXPECT_EQ(untouched, std::vector<std::uint8_t>(100, 0xEE));
}

TEST(LoadImage, Files) {
    const auto dir = kvtest::tempDir("image");
    std::ofstream(dir / "f.bin", std::ios::binary) << image(4, "WXYZ");
    std::vector<std::uint8_t> memory(8, 0);
    EXPECT_EQ(core::loadImageFile(dir / "f.bin", memory), 0);
    EXPECT_EQ(memory[3], 'Z');
    EXPECT_EQ(core::loadImageFile(dir / "missing.bin", memory), 53);
    EXPECT_NE(core::loadImageFile(dir, memory), 0);  // a folder is no image
    // Read from a file as from the bytes: what the header's length covers,
    // the rest of the file never looked at.
    struct Case {
        std::string bytes;
        int code;
        std::string memory;
    };
    const Case cases[] = {
        {image(4, "abcdEFGH"), 0, "abcd...."},  // more than the length
        {image(6, "abc"), 62, "abc....."},      // less than the length
        {image(0, "abc"), 0, "........"},
        {image(3, "").substr(0, 6), 62, "........"},  // no whole header
        {"\x41" + image(3, "abc").substr(1), 13, "........"},
        {image(0x1234, pattern(0x1234)), 0, pattern(8)},  // a length above 255
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "c.bin", std::ios::binary | std::ios::trunc) << c.bytes;
        std::vector<std::uint8_t> m(8, '.');
        EXPECT_EQ(core::loadImageFile(dir / "c.bin", m), c.code) << c.memory;
        EXPECT_EQ(std::string(m.begin(), m.end()), c.memory);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
