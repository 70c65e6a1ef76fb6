// The spectrum reader on arbitrary file contents, read through drive C: the
// way the Leer command reads it: the name typed in the dialog, the layout
// check, the values, the truncation, every message box answered.
//
// What the reader promises: the screen comes back as it was; a read either
// fails with its messages (the slot counts as not read, its count and name
// stay, the other spectrum is untouched) or succeeds with 2..609 points of
// finite values and at most the truncation message.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/menus.h"
#include "core/state.h"
#include "files/spectrum_reader.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/ui.h"
#include "vga/cp437.h"

namespace {

using kvfuzz::showsMessage;

struct Messages {
    std::string fewColumns = vga::cp("  Fichero con menos de tres columnas. ");
    std::string manyColumns = vga::cp("  Fichero con más de tres columnas. ");
    std::string fewPoints = vga::cp("  Fichero con menos de dos puntos. ");
    std::string truncated =
        vga::cp(" No hay más espacio de memoria. Fichero truncado a 609 puntos.");
    // The read errors a file's contents can cause, with their codes.
    std::vector<std::pair<int, std::string>> readErrors{
        {62, core::errorText(62)}, {13, core::errorText(13)}, {6, core::errorText(6)}};
};

// Marks each point array with values the reader never writes.
void fillSlot(core::PointArray& a, float base) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = base + static_cast<float>(k);
}
bool slotIntact(const core::PointArray& a, float base) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != base + static_cast<float>(k)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path drive = kvfuzz::scratchDir("spectrum");
    static const Messages m;
    kvfuzz::writeBytes(drive / "S.DAT", kvfuzz::asText(data, size));

    auto st = std::make_unique<core::ProgramState>();
    auto screen = std::make_unique<vga::Screen>();
    screen->enterGraphicsMode();
    for (int i = 0; i < 16; ++i) screen->fillRect(40 * i, 0, 40 * i + 39, 479, i);
    core::buildMenus(st->menus);
    st->config.spectraDir = "c:";
    st->drive = platform::DriveC(drive);

    // An earlier read of each spectrum.
    st->attCount = 7;
    st->attFileName = "OLD.DAT";
    st->attLoaded = 1;
    st->unattCount = 5;
    st->unattFileName = "OTHER.DAT";
    st->unattLoaded = 1;
    fillSlot(st->store.unattAngle, 1000);
    fillSlot(st->store.unattRate, 2000);
    fillSlot(st->store.unattLambda, 3000);

    const std::vector<std::uint8_t> before(screen->data(),
                                           screen->data() + vga::kWidth * vga::kHeight);
    kvfuzz::DialogPlatform fake(*screen);
    // Clear the name offered (the old one), type the new one.
    for (int i = 0; i < 12; ++i) fake.keys.push_back(platform::extendedKey(platform::key::kDelete));
    for (char c : std::string("S.DAT\r")) fake.keys.emplace_back(1, c);
    toolkit::Ui ui{*screen, fake};

    bool ok = false;
    try {
        ok = files::readSpectrum(*st, ui, files::attenuatedSlot(*st));
    } catch (const platform::ProgramEnd&) {
        KV_FUZZ_CHECK(false, "the name dialog asked again for a file that exists");
    }

    KV_FUZZ_CHECK(std::memcmp(before.data(), screen->data(), before.size()) == 0,
                  "the screen was not put back");
    KV_FUZZ_CHECK(st->unattCount == 5 && st->unattFileName == "OTHER.DAT" && st->unattLoaded == 1 &&
                      slotIntact(st->store.unattAngle, 1000) &&
                      slotIntact(st->store.unattRate, 2000) &&
                      slotIntact(st->store.unattLambda, 3000),
                  "the other spectrum was touched");

    // Every box showed one of the reader's messages; the codes shown are
    // the one recorded.
    int readError = 0;
    std::vector<const std::string*> shown;
    for (const std::string& row : fake.messageRows) {
        const std::string* hit = nullptr;
        for (const std::string* t : {&m.fewColumns, &m.manyColumns, &m.fewPoints, &m.truncated})
            if (showsMessage(row, *t)) hit = t;
        for (const auto& [code, text] : m.readErrors) {
            if (!showsMessage(row, text)) continue;
            hit = &text;
            readError = code;
        }
        KV_FUZZ_CHECK(hit != nullptr, "a message box showed no message of the reader");
        shown.push_back(hit);
    }
    KV_FUZZ_CHECK(st->ioError == readError, "ioError is not the code of the message shown");

    if (ok) {
        KV_FUZZ_CHECK(st->attLoaded == 1, "a successful read left the spectrum not loaded");
        KV_FUZZ_CHECK(st->attFileName == "S.DAT", "a successful read kept the old name");
        KV_FUZZ_CHECK(st->attCount >= 2 && st->attCount <= core::maxSpectrumPoints,
                      "point count out of 2..609: " + std::to_string(st->attCount));
        for (int k = 1; k <= st->attCount; ++k) {
            KV_FUZZ_CHECK(std::isfinite(st->store.attAngle[k]) &&
                              std::isfinite(st->store.attRate[k]) &&
                              std::isfinite(st->store.attLambda[k]),
                          "point " + std::to_string(k) + " is not finite");
        }
        KV_FUZZ_CHECK(shown.empty() || (shown.size() == 1 && shown[0] == &m.truncated),
                      "a successful read showed a failure message");
        KV_FUZZ_CHECK(shown.empty() || st->attCount == core::maxSpectrumPoints,
                      "truncated to fewer than 609 points");
    } else {
        KV_FUZZ_CHECK(st->attLoaded == 0, "a failed read left the spectrum counted as read");
        KV_FUZZ_CHECK(st->attCount == 7 && st->attFileName == "OLD.DAT",
                      "a failed read changed the count or the name");
        KV_FUZZ_CHECK(!shown.empty(), "a read failed without a message");
        const bool columns = shown[0] == &m.fewColumns || shown[0] == &m.manyColumns;
        KV_FUZZ_CHECK(!columns || (shown.size() == 2 && shown[1] == &m.fewPoints),
                      "a column message not followed by the two-points message alone");
    }
    return 0;
}
