// The exit question: S or s ends the run and releases the image memory;
// every other key returns to the menu bar with the screen as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/exit.h"
#include "core/menus.h"
#include "core/state.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "tests/support/harness.h"
#include "vga/screen.h"
#include "vga/screen_text.h"

namespace {

// exitConfirmation on a screen covered with a pattern; row 15 is recorded at
// each {text} directive.
struct Direct {
    std::unique_ptr<core::ProgramState> st = std::make_unique<core::ProgramState>();
    std::unique_ptr<vga::Screen> screen = std::make_unique<vga::Screen>();
    std::unique_ptr<platform::HeadlessPlatform> platform;
    std::unique_ptr<toolkit::Ui> ui;
    std::vector<std::string> rows15;

    // Parses the script, ties platform and screen together and draws the background. A script
    // error is recorded by EXPECT_TRUE without stopping the constructor. The callback keeps `this`
    // and reaches screen and rows15 through it, so the object must stay where it was built while
    // the script runs.
    explicit Direct(const std::string& script) {
        std::vector<platform::ScriptEvent> events;
        platform::ScriptError err;
        EXPECT_TRUE(platform::parseKeyScript(script, events, err)) << err.message;
        platform = std::make_unique<platform::HeadlessPlatform>(
            std::move(events), [this](platform::ScriptEvent::Kind, const std::string&) {
                rows15.push_back(vga::rowText(*screen, 15));
            });
        ui = std::make_unique<toolkit::Ui>(toolkit::Ui{*screen, *platform});
        screen->enterGraphicsMode();
        core::buildMenus(st->menus);
        // One-pixel lines on every third column, with colours going round from 0 to 15: x = 3 gets
        // 1, x = 45 gets 15 and x = 48 gets 0 again. An area not put back after the question would
        // break the pattern.
        for (int x = 0; x < 640; x += 3) screen->fillRect(x, 0, x, 479, (x / 3) % 16);
        // Neither 0 nor -1, the two values the tests expect afterwards, so an entry left untouched
        // fails them.
        st->menus.mainMem.current = 5;
        st->menus.mainMem.hotKey = "S";
    }
    std::vector<std::uint8_t> frame() const {
        return {screen->data(), screen->data() + vga::kWidth * vga::kHeight};
    }
};

TEST(ExitQuestion, AnyKeyButSReturnsWithTheScreenUnchanged) {
    for (const char* key : {"n", "N", "x", "{esc}", "{enter}", " ", "{f1}", "{up}", "{del}"}) {
        SCOPED_TRACE(key);
        // The directive stands before the key, so row 15 is recorded while the question still
        // waits for its answer.
        Direct d(std::string("{text q}") + key);
        const std::vector<std::uint8_t> before = d.frame();
        EXPECT_FALSE(core::exitConfirmation(*d.st, *d.ui));
        EXPECT_TRUE(d.frame() == before);
        ASSERT_EQ(d.rows15.size(), 1u);
        EXPECT_NE(d.rows15[0].find(" ¿Salir del programa? (S/N)....... "), std::string::npos)
            << d.rows15[0];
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
        EXPECT_TRUE(core::exitConfirmation(*d.st, *d.ui));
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
    // S both opens the question from the bar and confirms it. In "Sn{esc}x", S opens it, n
    // refuses, Esc on the bar opens it again and x refuses.
    const Case cases[] = {
        {"Ss", true},         // Salir, then s
        {"{esc}S", true},     // Esc on the bar, then S
        {"Sn{esc}x", false},  // two refusals: still on the bar
        {"S{esc}", false},    // Esc answers no
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto run = kvtest::runScript(kvtest::demoDir(), c.script);
        // The harness's result and the two state flags must agree, whether the program ended
        // itself or the script ran out.
        EXPECT_EQ(run->exited, c.exited);
        EXPECT_EQ(run->st->exitRequested, c.exited);
        EXPECT_EQ(run->st->imageReleased, c.exited);
    }
}

}  // namespace
