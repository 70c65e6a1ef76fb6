// The configuration reader on arbitrary contents of c:kelvano.cnf, and the
// spectra and results folders it gives joined to a file name on drive C:.
//
// What the reader promises: it never fails start-up; the abscissa mode is 0
// or 1; errors are recorded silently as 6, 13 or 62; a text field holds no
// line end and no end-of-file mark. A name joined to either folder leads to
// a place inside drive C: or to one of the open errors.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/config.h"
#include "core/state.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

// Drive C: with a folder and a file in it, so that paths can lead somewhere.
fs::path makeDrive() {
    const fs::path root = kvfuzz::scratchDir("config");
    fs::create_directories(root / "DATOS" / "SUB");
    kvfuzz::writeBytes(root / "DATOS" / "MO_ZR.DAT", "1 2 3\r\n");
    kvfuzz::writeBytes(root / "MO_ZR.DAT", "1 2 3\r\n");
    return fs::canonical(root);
}

bool inside(const fs::path& root, const fs::path& p) {
    const fs::path n = p.lexically_normal();
    auto r = root.begin();
    auto q = n.begin();
    for (; r != root.end(); ++r, ++q)
        if (q == n.end() || *q != *r) return false;
    for (; q != n.end(); ++q)
        if (*q == "..") return false;
    return true;
}

void checkText(const std::string& field, const char* name) {
    KV_FUZZ_CHECK(field.find_first_of("\r\n\x1a") == std::string::npos,
                  std::string(name) + " holds a line end or an end-of-file mark");
}

void checkPath(const platform::DriveC& drive, const fs::path& root, const std::string& prefix) {
    const std::string path = core::joinPrefix(prefix, "MO_ZR.DAT");
    for (bool forCreate : {false, true}) {
        fs::path host;
        const int rc = drive.resolve(path, forCreate, host);
        KV_FUZZ_CHECK(rc == 0 || rc == 53 || rc == 71 || rc == 75 || rc == 76,
                      "resolve gave code " + std::to_string(rc));
        if (rc == 0) KV_FUZZ_CHECK(inside(root, host), "a path leads outside drive C:");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path root = makeDrive();
    kvfuzz::writeBytes(root / "kelvano.cnf", kvfuzz::asText(data, size));

    auto st = std::make_unique<core::ProgramState>();
    st->drive = platform::DriveC(root);
    core::readConfig(*st);

    KV_FUZZ_CHECK(
        st->abscissaMode == core::ABSCISSA_LAMBDA || st->abscissaMode == core::ABSCISSA_ANGLE,
        "abscissa mode " + std::to_string(st->abscissaMode));
    const int e = st->lastError;
    KV_FUZZ_CHECK(e == 0 || e == 6 || e == 13 || e == 62,
                  "error code " + std::to_string(e) + " recorded");
    checkText(st->config.spectraDir, "spectraDir");
    checkText(st->config.resultsDir, "resultsDir");

    // The file read from the drive and the same bytes given directly agree.
    auto direct = std::make_unique<core::ProgramState>();
    core::parseConfig(*direct, true, std::string(kvfuzz::asText(data, size)));
    if (size <= 64 * 1024) {
        KV_FUZZ_CHECK(direct->config.spectraDir == st->config.spectraDir &&
                          direct->config.resultsDir == st->config.resultsDir &&
                          direct->config.markerSize == st->config.markerSize &&
                          direct->config.reportCalcErrors == st->config.reportCalcErrors &&
                          direct->abscissaMode == st->abscissaMode,
                      "the file and its bytes read differently");
    }

    checkPath(st->drive, root, st->config.spectraDir);
    checkPath(st->drive, root, st->config.resultsDir);
    return 0;
}
