// The exit question: S or s ends the run and releases the image memory;
// every other key returns to the menu bar with the screen as it was.
#include "app/exit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"
#include "tests/support/harness.h"
#include "vga/screen.h"

namespace {

// exitConfirmation on a screen covered with a pattern, with Salir chosen
// on the menu bar.
struct Direct : kvtest::Direct {
    explicit Direct(const std::string& script) : kvtest::Direct(script) {
        for (int x = 0; x < 640; x += 3) screen->fillRect(x, 0, x, 479, (x / 3) % 16);
        st->menus.mainMem.current = 5;
        st->menus.mainMem.hotKey = "S";
    }
};

TEST(ExitQuestion, AnyKeyButSReturnsWithTheScreenUnchanged) {
    for (const char* key : {"n", "N", "x", "{esc}", "{enter}", " ", "{f1}", "{up}", "{del}"}) {
        SCOPED_TRACE(key);
        Direct d(std::string("{text q}") + key);
        const std::vector<std::uint8_t> before = d.frame();
        EXPECT_FALSE(app::exitConfirmation(*d.st, *d.ui));
        EXPECT_TRUE(d.frame() == before);
        ASSERT_EQ(d.snapshots.size(), 1u);
        EXPECT_NE(d.row(0, 15).find(" ¿Salir del programa? (S/N)....... "), std::string::npos)
            << d.row(0, 15);
        EXPECT_EQ(d.st->menus.mainMem.current, 0);
        EXPECT_FALSE(d.st->exitRequested);
        EXPECT_FALSE(d.st->imageReleased);
        EXPECT_EQ(d.st->imageMemory.size(), 16384u);
        EXPECT_TRUE(d.st->saveBuffer2.empty());
        EXPECT_TRUE(d.platform->finished()) << "exactly one key is taken";
    }
}

TEST(ExitQuestion, SInEitherCaseEndsAndReleasesTheImageMemory) {
    for (const char* key : {"S", "s"}) {
        SCOPED_TRACE(key);
        Direct d(key);
        EXPECT_TRUE(app::exitConfirmation(*d.st, *d.ui));
        EXPECT_TRUE(d.st->exitRequested);
        EXPECT_TRUE(d.st->imageReleased);
        EXPECT_TRUE(d.st->imageMemory.empty());
        EXPECT_EQ(d.st->menus.mainMem.current, -1);
    }
}

TEST(ExitQuestion, AnsweredInTheRunningProgram) {
    struct Case {
        const char* script;
        bool exited;
    };
    const Case cases[] = {
        {"Ss", true},         // Salir, then s
        {"{esc}S", true},     // Esc on the bar, then S
        {"Sn{esc}x", false},  // two refusals: still on the bar
        {"S{esc}", false},    // Esc answers no
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = kvtest::runScript(kvtest::demoDir(), c.script);
        EXPECT_EQ(run->exited, c.exited);
        EXPECT_EQ(run->st->exitRequested, c.exited);
        EXPECT_EQ(run->st->imageReleased, c.exited);
    }
}

}  // namespace
