/*
 * Checks a 16-byte area kept in a file: reading and writing at an offset, creating or padding the
 * file, and refusing targets that are not the user's own plain file. Each test prepares a file in
 * its temporary folder, works on it through the area object and then reads the file directly, so
 * that both the returned values and the bytes on disk are checked. The last test sets environment
 * variables for a while to see which path is chosen by default.
 */
#include "platform/inter_app_area.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/harness.h"

namespace fs = std::filesystem;
using platform::InterAppArea;
using Bytes = std::array<std::uint8_t, 16>;

namespace {

class AreaTest : public kvtest::TempDirTest {
  protected:
    AreaTest() : TempDirTest("ica") {}
    // Bytes A0 to AF, each different, so a changed or misplaced byte shows its position.
    static std::string known() {
        std::string s;
        for (int i = 0; i < 16; ++i) s.push_back(static_cast<char>(0xA0 + i));
        return s;
    }
};

TEST_F(AreaTest, MissingFileIsCreatedZeroFilled) {
    fs::path p = dir / "ica";
    InterAppArea area(p);
    Bytes b;
    // Filled with another value first, so the zeros found later must come from the read.
    b.fill(0xEE);
    std::string error;
    ASSERT_TRUE(area.read(b, error)) << error;
    EXPECT_EQ(b, Bytes{});
    EXPECT_EQ(kvtest::readFile(p), std::string(16, '\0'));
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);  // private to its user

    fs::path q = dir / "ica2";
    const std::uint8_t two[2] = {0x12, 0x34};
    // A write to a missing file also creates all 16 bytes, not just the 6 up to the end of the
    // written part.
    ASSERT_TRUE(InterAppArea(q).write(4, two, 2, error)) << error;
    std::string want(16, '\0');
    want[4] = 0x12;
    want[5] = 0x34;
    EXPECT_EQ(kvtest::readFile(q), want);
}

TEST_F(AreaTest, WritesInPlaceAndKeepsTheOtherBytes) {
    fs::path p = dir / "ica";
    kvtest::writeFile(p, known());
    InterAppArea area(p);
    const std::uint8_t two[2] = {0x01, 0x02};
    std::string error;
    // The last offset at which two bytes still fit, as 14 + 2 = 16.
    ASSERT_TRUE(area.write(14, two, 2, error)) << error;
    std::string want = known();
    want[14] = 1;
    want[15] = 2;
    EXPECT_EQ(kvtest::readFile(p), want);
    EXPECT_EQ(area.readWord(14), 0x0201);
    // Byte 2 is A2 and byte 3 is A3; the first is the low half of the word.
    EXPECT_EQ(area.readWord(2), 0xA3A2);  // little-endian

    // Here 15 + 2 = 17 passes the end, and the write must be refused whole, without storing the
    // one byte that would fit.
    EXPECT_FALSE(area.write(15, two, 2, error));  // beyond the 16 bytes
    EXPECT_FALSE(area.write(-1, two, 1, error));
    EXPECT_EQ(kvtest::readFile(p), want);
    // A word reaching past the end reads as 0, since this call has no way to report an error.
    EXPECT_EQ(area.readWord(15), 0);
}

TEST_F(AreaTest, ShortFileIsPaddedWithZeros) {
    fs::path p = dir / "ica";
    kvtest::writeFile(p, "\x07\x08\x09");
    Bytes b;
    std::string error;
    ASSERT_TRUE(InterAppArea(p).read(b, error)) << error;
    EXPECT_EQ(b, (Bytes{7, 8, 9}));
    // Reading alone already lengthens the file on disk to 16 bytes.
    EXPECT_EQ(kvtest::readFile(p), std::string("\x07\x08\x09") + std::string(13, '\0'));
}

TEST_F(AreaTest, RefusesLinksAndOddFiles) {
    fs::path target = dir / "target";
    kvtest::writeFile(target, known());
    fs::create_symlink(target, dir / "link");
    // Opening this link for creation would make a file at its target; the last check of the test
    // shows that none appeared.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory(dir / "folder");
    const std::uint8_t two[2] = {0x20, 0x50};
    for (const char* name : {"link", "dangling", "folder"}) {
        SCOPED_TRACE(name);
        InterAppArea area(dir / name);
        std::string error;
        EXPECT_FALSE(area.write(0, two, 2, error));
        EXPECT_FALSE(error.empty());
        Bytes b;
        // Emptied so that the message of the refused write cannot stand in for that of the read.
        error.clear();
        EXPECT_FALSE(area.read(b, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(area.readWord(0), 0);
    }
    EXPECT_EQ(kvtest::readFile(target), known());
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

TEST_F(AreaTest, RefusesAStrangersFileInASharedFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
    fs::path shared = dir / "shared";
    fs::create_directory(shared);
    // World-writable with the sticky bit, the usual mode of /tmp, where any user could have put a
    // file under the expected name first.
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::path p = shared / "ica";
    kvtest::writeFile(p, known());
    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0);
    const std::uint8_t two[2] = {0x20, 0x50};
    std::string error;
    EXPECT_FALSE(InterAppArea(p).write(0, two, 2, error));
    EXPECT_EQ(kvtest::readFile(p), known());
    Bytes b;
    error.clear();
    EXPECT_FALSE(InterAppArea(p).read(b, error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

// Sets or clears an environment variable for the life of the object.
class EnvVar {
  public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied, because the pointer from getenv may no longer hold after the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Puts the old value back, or removes the variable if there was none, so later tests see the
    // environment unchanged.
    ~EnvVar() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used
    // below do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(AreaPath, ChosenFromTheEnvironment) {
    {
        // Both variables are set, and the program's own one wins over the runtime folder.
        EnvVar ica("KELVANO_ICA", "/some/where/area");
        EnvVar xdg("XDG_RUNTIME_DIR", "/run/user/5");
        EXPECT_EQ(InterAppArea::defaultPath(), fs::path("/some/where/area"));
    }
    {
        EnvVar ica("KELVANO_ICA", nullptr);
        EnvVar xdg("XDG_RUNTIME_DIR", "/run/user/5");
        EXPECT_EQ(InterAppArea::defaultPath(), fs::path("/run/user/5/kelvano-ica"));
    }
    {
        EnvVar ica("KELVANO_ICA", "");
        EnvVar xdg("XDG_RUNTIME_DIR", nullptr);
        // The fallback in the shared /tmp carries the user's number, which keeps the areas of
        // different users apart.
        EXPECT_EQ(InterAppArea::defaultPath(),
                  fs::path("/tmp/kelvano-ica-" + std::to_string(::getuid())));
    }
}

}  // namespace
