// The configuration file c:kelvano.cnf and the directory prefix rule.
//
// The five fields are read one after the other by the rules of sequential
// file input:
// - Before a field, blanks, tabs and line ends (CR LF, LF, CR) are skipped,
//   so the fields may stand one per line or several on a line, and blank
//   lines between them do not count. Ctrl-Z (1Ah) marks the end of the file.
// - A text field runs from its first character to the next comma or line
//   end, without trailing blanks. One that starts with a double quote runs
//   to the closing quote (or the line end, when the quote is not closed);
//   what follows up to the next comma or line end is skipped.
// - A numeric field is one word, up to a comma, blank or line end. A word
//   that starts with a number takes that number (E and D exponents as typed
//   numbers), rounded half to even to an integer; an empty word is 0. A word
//   that does not start with a number is a type mismatch (13), one outside
//   -32768..32767 an overflow (6); either leaves the field at its start value.
// - A field beyond the end of the file is a read past the end (62) and keeps
//   its start value.
// Every error is recorded silently in lastError. Only 0 and 1 are meaningful
// for the abscissa mode; any other value read (also a negative one) gives 0.
#include "core/config.h"

#include <cmath>

#include "core/errors.h"
#include "core/numtext.h"
#include "platform/drive_c.h"

namespace core {

namespace {

using error::kOverflow;
using error::kTypeMismatch;
using platform::dos_error::kPastEnd;

class FieldReader {
  public:
    explicit FieldReader(const std::string& bytes) : bytes_(bytes) {
        auto z = bytes_.find('\x1a');
        end_ = z == std::string::npos ? bytes_.size() : z;
    }

    int readText(std::string& out) {
        if (!skipToField()) return kPastEnd;
        std::string text;
        if (bytes_[pos_] == '"') {
            ++pos_;
            while (pos_ < end_ && bytes_[pos_] != '"' && !isLineEnd(bytes_[pos_]))
                text += bytes_[pos_++];
            if (pos_ < end_ && bytes_[pos_] == '"') ++pos_;
            while (pos_ < end_ && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) ++pos_;
        } else {
            while (pos_ < end_ && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_]))
                text += bytes_[pos_++];
            while (!text.empty() && isBlank(text.back())) text.pop_back();
        }
        endField();
        out = text;
        return 0;
    }

    int readInteger(std::int16_t& out) {
        if (!skipToField()) return kPastEnd;
        std::string word;
        while (pos_ < end_ && bytes_[pos_] != ',' && !isBlank(bytes_[pos_]) &&
               !isLineEnd(bytes_[pos_]))
            word += bytes_[pos_++];
        while (pos_ < end_ && isBlank(bytes_[pos_])) ++pos_;
        endField();

        double value = 0;
        if (!word.empty()) {
            auto parsed = tryParseNumber(word);
            if (!parsed) return kTypeMismatch;
            value = *parsed;
        }
        double rounded = std::nearbyint(value);  // half to even
        if (!(rounded >= -32768.0 && rounded <= 32767.0)) return kOverflow;
        out = static_cast<std::int16_t>(rounded);
        return 0;
    }

  private:
    static bool isBlank(char c) { return c == ' ' || c == '\t'; }
    static bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

    // Skips blanks and line ends; false at the end of the file.
    bool skipToField() {
        while (pos_ < end_ && (isBlank(bytes_[pos_]) || isLineEnd(bytes_[pos_]))) ++pos_;
        return pos_ < end_;
    }
    // Takes the comma or the line end (CR LF as one) that ends a field.
    void endField() {
        if (pos_ >= end_) return;
        if (bytes_[pos_] == ',') {
            ++pos_;
        } else if (bytes_[pos_] == '\r') {
            ++pos_;
            if (pos_ < end_ && bytes_[pos_] == '\n') ++pos_;
        } else if (bytes_[pos_] == '\n') {
            ++pos_;
        }
    }

    const std::string& bytes_;
    std::size_t pos_ = 0, end_ = 0;
};

}  // namespace

int parseConfig(ProgramState& st, bool exists, const std::string& bytes) {
    Config& c = st.config;
    if (!exists) {
        c.spectraDir = "c:";
        c.resultsDir = "c:";
        c.markerSize = 1;
        c.reportCalcErrors = 0;
        return 0;
    }
    c.spectraDir.clear();
    c.resultsDir.clear();
    c.markerSize = 0;
    c.reportCalcErrors = 0;

    FieldReader in(bytes);
    int first = 0;
    auto record = [&](int code) {
        if (code == 0) return;
        st.lastError = static_cast<std::int16_t>(code);
        if (first == 0) first = code;
    };
    record(in.readText(c.spectraDir));
    record(in.readText(c.resultsDir));
    record(in.readInteger(c.markerSize));
    record(in.readInteger(c.reportCalcErrors));
    record(in.readInteger(st.abscissaMode));
    if (st.abscissaMode != ABSCISSA_LAMBDA && st.abscissaMode != ABSCISSA_ANGLE)
        st.abscissaMode = ABSCISSA_LAMBDA;
    return first;
}

void readConfig(ProgramState& st) {
    platform::DosFile file;
    int rc = file.openRead(st.drive, "c:kelvano.cnf");
    if (rc != 0) {
        parseConfig(st, false, std::string());
        st.lastError = static_cast<std::int16_t>(rc);
        return;
    }
    // Five short fields: the first 64 KiB are more than enough.
    constexpr std::size_t kMaxBytes = 64 * 1024;
    std::string bytes;
    for (int b = file.get(); b >= 0 && bytes.size() < kMaxBytes; b = file.get())
        bytes += static_cast<char>(b);
    file.close();
    parseConfig(st, true, bytes);
}

std::string joinPrefix(const std::string& prefix, const std::string& name) {
    if (!prefix.empty() && prefix.back() == ':') return prefix + name;
    if (prefix.empty() || prefix.back() != '\\') return prefix + "\\" + name;
    if (prefix.size() == 3) return prefix.substr(0, 2) + name;
    return prefix + name;
}

}  // namespace core
