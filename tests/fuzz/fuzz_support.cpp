/*
 * Gives the fuzz targets their files and their keyboard. Input bytes go into a folder under one
 * root kept for the whole process, and a scripted platform feeds keys to the code under test. A
 * rung bell is served before the queued keys, so a message box does not use up keys meant for a
 * dialog.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <system_error>

#include "tests/support/process_root.h"
#include "toolkit/message_box.h"
#include "vga/screen_text.h"

namespace kvfuzz {

std::filesystem::path scratchDir(const std::string& tag) {
    static kvtest::ProcessRoot root("kvfuzz-");
    const std::filesystem::path dir = root.path() / tag;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    return dir;
}

void writeBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    KV_FUZZ_CHECK(out.good(), "cannot write " + path.string());
}

std::string DialogPlatform::pollKey() {
    // However many rings came since the last poll, they get one noted row and one blank.
    if (bells_ > answered_) {
        answered_ = bells_;
        messageRows.push_back(rowCells(screen_, 15));
        return " ";
    }
    if (keys.empty()) throw platform::ProgramEnd{1};
    std::string k = std::move(keys.front());
    keys.pop_front();
    return k;
}

std::string rowCells(const vga::Screen& s, int row) {
    std::string out;
    for (int c = 1; c <= vga::kTextColumns; ++c) {
        const int code = vga::decodeCell(s, row, c);
        out.push_back(code < 0 ? '\x01' : static_cast<char>(code));
    }
    return out;
}

bool showsMessage(const std::string& row15, const std::string& text) {
    const int col = toolkit::messageColumn(static_cast<int>(text.size()));
    // Column 11 is offset 10; testing `col` first keeps 0 from wrapping to a huge offset.
    return col >= 1 && row15.compare(static_cast<std::size_t>(col - 1), text.size(), text) == 0;
}

}  // namespace kvfuzz
