// The title font the program carries is the f1s16x32.bin it was built with,
// byte for byte.
#include "app/title_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/harness.h"

TEST(TitleFont, TheCarriedCopyIsTheBuiltFile) {
    const std::string file =
        kvtest::readFile(std::filesystem::path(KV_BINARY_DIR) / "f1s16x32.bin");
    ASSERT_EQ(file.size(), 7u + 16384u);
    EXPECT_TRUE(app::builtinTitleFont() == file);
}
