// F12 pictures: the next free KELVnnnn.PNG of the results folder, created so
// that an existing file is never replaced.
#include "app/screen_picture.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "platform/png_writer.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace app {

using core::errorText;
using core::joinPrefix;
using core::ProgramState;

namespace {

namespace fs = std::filesystem;

// Notes which picture numbers the results folder already holds, then tries the free ones in
// ascending order until a write succeeds or fails for good. The result goes to the status text,
// and failures also ring the bell through one helper. PictureKey connects this to the Ui callback
// for its own lifetime.
constexpr int kLastNumber = 9999;

std::string pictureName(int n) {
    char name[sizeof "KELV-2147483648.PNG"];  // room for any int, though n is 1..9999
    std::snprintf(name, sizeof name, "KELV%04d.PNG", n);
    return name;
}

// The number of a name KELVnnnn.PNG in any case, or 0.
int pictureNumber(const std::string& name) {
    // Four letters, four digits and ".PNG" make 12 characters, so "kelv0012.png" gives 12 and
    // longer numbers are not matched.
    if (name.size() != 12) return 0;
    int n = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (i >= 4 && i < 8) {
            if (c < '0' || c > '9') return 0;
            n = n * 10 + (c - '0');
        } else if (c != "KELV0000.PNG"[i]) {
            return 0;
        }
    }
    return n;
}

void fail(toolkit::Ui& ui, const std::string& reasonUtf8) {
    ui.bell();
    ui.platform.showStatus(toolkit::translate(ui.texts, "No se ha podido guardar la pantalla:") +
                           reasonUtf8);
}

// A DOS error's text as the status line gives it, in the language of the run.
std::string reason(const toolkit::Ui& ui, int dosError) {
    return toolkit::rtrim(toolkit::translate(ui.texts, vga::toUtf8(errorText(dosError))));
}

}  // namespace

void saveScreenPicture(const ProgramState& st, toolkit::Ui& ui) {
    const std::string folderDos = joinPrefix(st.config.resultsDir, "");
    fs::path folder;
    int rc = st.drive.resolve(folderDos, false, folder);
    std::error_code ec;
    // What is missing is always a folder.
    if (rc == platform::dos_error::kFileNotFound || (rc == 0 && !fs::is_directory(folder, ec)))
        rc = platform::dos_error::kPathNotFound;
    std::vector<bool> taken(kLastNumber + 1, false);
    if (rc == 0) {
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            taken[static_cast<std::size_t>(pictureNumber(it->path().filename().string()))] = true;
        if (ec) rc = platform::errnoToDosError(ec.value(), false);
    }
    if (rc != 0) {
        fail(ui, reason(ui, rc));
        return;
    }
    for (int n = 1; n <= kLastNumber; ++n) {
        if (taken[static_cast<std::size_t>(n)]) continue;
        std::string why;
        const int err =
            platform::writeNewScreenshot(ui.screen, (folder / pictureName(n)).string(), why);
        if (err == EEXIST) continue;  // made since the folder was looked at
        if (err != 0) {
            fail(ui, reason(ui, platform::errnoToDosError(err, true)));
            return;
        }
        ui.platform.showStatus(toolkit::translate(ui.texts, "Pantalla guardada en ") +
                               vga::toUtf8(folderDos + pictureName(n)));
        return;
    }
    fail(ui, toolkit::translate(ui.texts, " ya existen KELV0001.PNG a KELV9999.PNG."));
}

PictureKey::PictureKey(const ProgramState& st, toolkit::Ui& ui) : ui_(ui) {
    // The callback holds st by reference, so the state must outlive this object.
    ui_.pictureKey = [&st](toolkit::Ui& u) { saveScreenPicture(st, u); };
}

PictureKey::~PictureKey() {
    // Clears the callback instead of restoring an earlier one, so two PictureKey objects on the
    // same Ui must not overlap.
    ui_.pictureKey = nullptr;
}

}  // namespace app
