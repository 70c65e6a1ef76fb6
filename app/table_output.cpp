/*
 * Small helpers for the table modes: numbers become cells, and a failure becomes one line and a
 * status, with readWholeFile supplying the reason that refuse prints.
 */
#include "app/table_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace app {

std::string fixedText(double v, int decimals) {
    // Infinities give an empty cell too, not only NaN.
    if (!std::isfinite(v)) return "";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

int refuse(std::ostream& err, const std::string& message) {
    err << "kelvano: " << message << "\n";
    return 1;
}

std::optional<std::string> readWholeFile(const std::string& input, std::string& why) {
    struct stat info {};
    if (::stat(input.c_str(), &info) != 0) {
        why = "cannot open '" + input + "': " + std::strerror(errno);
        return std::nullopt;
    }
    // Opening a folder as a stream can succeed on some systems, so the type is checked first.
    if (!S_ISREG(info.st_mode)) {
        why = "'" + input + "' is not a file";
        return std::nullopt;
    }
    // Binary mode keeps the line ends as stored.
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        why = "cannot open '" + input + "': " + std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = "cannot read '" + input + "'";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace app
