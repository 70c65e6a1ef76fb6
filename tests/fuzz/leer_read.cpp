/*
 * Runs the real file-reading dialog once on bytes written to a scratch folder, then checks what
 * the read left behind. Both spectrum slots are filled with known values and the screen with
 * colour bars first, so a stray write or an unrestored pixel shows up as a difference. Queued keys
 * drive the dialog, and the rows noted for its message boxes are turned back into pointers to the
 * shared texts. Promises that hold for every read are checked here; the returned state and
 * messages let each fuzz target add its own.
 */
#include "tests/fuzz/leer_read.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/errors.h"
#include "core/menus.h"
#include "files/spectrum_dialog.h"
#include "tests/fuzz/fuzz_support.h"
#include "toolkit/ui.h"
#include "vga/cp437.h"

namespace kvfuzz {

const char* const kOldName = "OLD.DAT";

// The texts are built once and live until the process ends, so a message can be identified by its
// address; callers compare pointers, not strings.
const ReaderMessages& readerMessages() {
    static const ReaderMessages m{
        vga::cp("  Fichero con menos de tres columnas. "),
        vga::cp("  Fichero con más de tres columnas. "),
        vga::cp("  Fichero con menos de dos puntos. "),
        vga::cp(" No hay más espacio de memoria. Fichero truncado a 609 puntos."),
        vga::cp("  El fichero está vacío. "),
        vga::cp("  El fichero es un CSV exportado, no un espectro. "),
        core::errorText(62),
        core::errorText(13),
        core::errorText(6)};
    return m;
}

namespace {

void fill(core::PointArray& a, float base) {
    for (std::size_t k = 0; k < a.size(); ++k) a[k] = base + static_cast<float>(k);
}
// Exact comparison works because halves and whole numbers this small are held exactly in a float.
// Slot 0 is compared too.
bool intact(const core::PointArray& a, float base) {
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != base + static_cast<float>(k)) return false;
    return true;
}

}  // namespace

bool oldPointsIntact(const core::ProgramState& st) {
    return intact(st.attenuated.angle, 0.5f) && intact(st.attenuated.rate, 100) &&
           intact(st.attenuated.lambda, 200);
}

LeerRead readThroughLeer(std::string_view bytes, const std::string& name,
                         std::deque<std::string> more) {
    static const std::filesystem::path drive = scratchDir("leer");
    const ReaderMessages& m = readerMessages();
    writeBytes(drive / name, bytes);

    LeerRead r;
    // A new state for each call keeps one input from influencing the next; only the scratch folder
    // and the texts are shared.
    r.st = std::make_unique<core::ProgramState>();
    core::ProgramState& st = *r.st;
    auto screen = std::make_unique<vga::Screen>();
    screen->enterGraphicsMode();
    // Sixteen bars of 40 pixels cover x 0 to 639 in colours 0 to 15.
    for (int i = 0; i < 16; ++i) screen->fillRect(40 * i, 0, 40 * i + 39, 479, i);
    core::buildMenus(st.menus);
    st.config.spectraDir = "c:";
    st.drive = platform::DriveC(drive);

    st.attenuated.count = kOldCount;
    st.attenuated.fileName = kOldName;
    st.attenuated.loaded = 1;
    fill(st.attenuated.angle, 0.5f);
    fill(st.attenuated.rate, 100);
    fill(st.attenuated.lambda, 200);
    // The six arrays start from different bases, so at index 3 they hold 3.5, 103, 203, 1003, 2003
    // and 3003, and a column written to the wrong slot is noticed.
    st.unattenuated.count = 5;
    st.unattenuated.fileName = "OTHER.DAT";
    st.unattenuated.loaded = 1;
    fill(st.unattenuated.angle, 1000);
    fill(st.unattenuated.rate, 2000);
    fill(st.unattenuated.lambda, 3000);

    // Copied after the bars are drawn and before the dialog opens, as the reference for the
    // comparison after the read.
    const std::vector<std::uint8_t> before(screen->packed(),
                                           screen->packed() + vga::kRowBytes * vga::kHeight);
    DialogPlatform fake(*screen);
    // Clear the name offered (the old one), type the new one.
    for (int i = 0; i < 12; ++i) fake.keys.push_back(platform::extendedKey(platform::key::kDelete));
    for (char c : name + "\r") fake.keys.emplace_back(1, c);
    const std::size_t answers = more.size();
    fake.keys.insert(fake.keys.end(), more.begin(), more.end());
    toolkit::Ui ui{*screen, fake};

    try {
        // Running out of keys throws ProgramEnd from pollKey, which turns an unexpected extra
        // prompt into a failed check instead of an endless wait.
        r.ok = files::readSpectrum(st, ui, st.attenuated);
    } catch (const platform::ProgramEnd&) {
        KV_FUZZ_CHECK(false, answers == 0 ? "the name dialog asked again for a file that exists"
                                          : "the reader asked for more keys than it was given");
    }

    KV_FUZZ_CHECK(std::memcmp(before.data(), screen->packed(), before.size()) == 0,
                  "the screen was not put back");
    KV_FUZZ_CHECK(st.unattenuated.count == 5 && st.unattenuated.fileName == "OTHER.DAT" &&
                      st.unattenuated.loaded == 1 && intact(st.unattenuated.angle, 1000) &&
                      intact(st.unattenuated.rate, 2000) && intact(st.unattenuated.lambda, 3000),
                  "the other spectrum was touched");

    // Stays 0 when no box shows an error text, so a column message, for example, must leave
    // ioError at 0.
    int shownCode = 0;
    for (const std::string& row : fake.messageRows) {
        const std::string* hit = nullptr;
        for (const std::string* t : {&m.fewColumns, &m.manyColumns, &m.fewPoints, &m.truncated,
                                     &m.emptyFile, &m.exportedCsv})
            if (showsMessage(row, *t)) hit = t;
        const std::pair<int, const std::string*> errors[] = {
            {62, &m.pastEnd}, {13, &m.typeMismatch}, {6, &m.overflow}};
        for (const auto& [code, text] : errors) {
            if (!showsMessage(row, *text)) continue;
            hit = text;
            shownCode = code;
        }
        KV_FUZZ_CHECK(hit != nullptr, "a message box showed no message of the reader");
        r.messages.push_back(hit);
    }
    KV_FUZZ_CHECK(st.ioError == shownCode, "ioError is not the code of the message shown");

    if (r.ok) {
        KV_FUZZ_CHECK(st.attenuated.loaded == 1, "a successful read left the spectrum not loaded");
        // Only the start is compared, since a series read adds a suffix: "S.XRY:3" passes for
        // "S.XRY".
        KV_FUZZ_CHECK(st.attenuated.fileName.compare(0, name.size(), name) == 0,
                      "a successful read did not take the name typed");
        KV_FUZZ_CHECK(st.attenuated.count >= 2 && st.attenuated.count <= core::maxSpectrumPoints,
                      "point count out of 2..609: " + std::to_string(st.attenuated.count));
        // Points are counted from 1, so slot 0 is left out.
        for (int k = 1; k <= st.attenuated.count; ++k) {
            KV_FUZZ_CHECK(std::isfinite(st.attenuated.angle[k]) &&
                              std::isfinite(st.attenuated.rate[k]) &&
                              std::isfinite(st.attenuated.lambda[k]),
                          "point " + std::to_string(k) + " is not finite");
        }
        KV_FUZZ_CHECK(
            r.messages.empty() || (r.messages.size() == 1 && r.messages[0] == &m.truncated),
            "a successful read showed a failure message");
        // This holds one way only: 609 points without the truncation message also pass.
        KV_FUZZ_CHECK(r.messages.empty() || st.attenuated.count == core::maxSpectrumPoints,
                      "truncated to fewer than 609 points");
    } else {
        // The loaded flag and the points are left to the callers, because they expect different
        // results for text and measurement files.
        KV_FUZZ_CHECK(st.attenuated.count == kOldCount && st.attenuated.fileName == kOldName,
                      "a failed read changed the count or the name");
    }
    return r;
}

}  // namespace kvfuzz
