// What the fuzz targets share: a check that stops the run with a message
// (the fuzzer then keeps the input as a crash), a scratch folder to stand
// for drive C:, and a headless platform that types the keys of a dialog and
// answers every message box itself, noting the text it showed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "vga/screen.h"

namespace kvfuzz {

[[noreturn]] void fail(const char* file, int line, const std::string& what);

// Stops the run when `cond` is false; `what` says which promise was broken.
#define KV_FUZZ_CHECK(cond, what)                                           \
    do {                                                                    \
        if (!(cond)) ::kvfuzz::fail(__FILE__, __LINE__, std::string(what)); \
    } while (false)

// A fresh empty folder under one folder of this process (removed when the
// process ends normally).
std::filesystem::path scratchDir(const std::string& tag);

void writeBytes(const std::filesystem::path& path, std::string_view bytes);

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The lines of `bytes`: CR LF, LF and CR each end one, and bytes after the
// last line end make one more.
long lineCount(std::string_view bytes);

// Keys come from `keys`; an empty queue ends the run with ProgramEnd{1}.
// When the bell has rung since the last poll (a message box is waiting for
// its key), text row 15 is noted as CP437 and a blank answers the box.
class DialogPlatform : public platform::Platform {
  public:
    explicit DialogPlatform(const vga::Screen& screen) : screen_(screen) {}

    std::deque<std::string> keys;
    std::vector<std::string> messageRows;  // row 15 of each box, CP437

    std::string pollKey() override;
    void bell() override { ++bells_; }
    double clockSeconds() override { return 0; }
    void present(const vga::Screen&) override {}
    void idle() override {}

  private:
    const vga::Screen& screen_;
    long bells_ = 0, answered_ = 0;
};

// Text row `row` of the screen as CP437 (1 for a cell that shows nothing).
std::string rowCells(const vga::Screen& s, int row);
// Whether the message box on `row15` shows `text` (CP437), centred as the
// message box centres it.
bool showsMessage(const std::string& row15, const std::string& text);

}  // namespace kvfuzz
