// The spectrum file parser: the layout check on the first data line, then
// up to 609 points from the stream of values after it.
#include "files/spectrum_reader.h"

#include "core/numtext.h"

namespace files {

// --- layout rules ------------------------------------------------------------

namespace {

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool allowedInDataLine(unsigned char c) {
    if (isDigit(c)) return true;
    switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\r':
        case '+':
        case '-':
        case '.':
        case ',':
        case 'E':
        case 'e':
        case 'D':
        case 'd':
            return true;
        default:
            return false;
    }
}

bool inColumnRun(unsigned char c) {
    return c >= 43 && c <= 101 && c != ',';
}

bool isSeparator(int c) {
    return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n';
}

bool isExponentLetter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

}  // namespace

void LineLayout::add(unsigned char c) {
    if (!allowedInDataLine(c)) allAllowed_ = false;
    if (isDigit(c)) hasDigit_ = true;
    if (!inColumnRun(c)) {
        inRun_ = recording_ = false;
        return;
    }
    if (!inRun_) {
        // A new run; past the twentieth it is neither counted nor kept.
        inRun_ = true;
        recording_ = runs_.size() < static_cast<std::size_t>(kMaxColumns);
        if (recording_) runs_.emplace_back();
    }
    if (recording_ && runs_.back().size() < kMaxWordLength)
        runs_.back().push_back(static_cast<char>(c));
}

bool isDataLine(std::string_view line) {
    LineLayout l;
    for (char c : line) l.add(static_cast<unsigned char>(c));
    return l.isData();
}

std::vector<std::string> columnRuns(std::string_view line) {
    LineLayout l;
    for (char c : line) l.add(static_cast<unsigned char>(c));
    return l.runs();
}

bool readLayoutLine(ByteReader& in, LineLayout& layout) {
    if (in.peek() == -1) return false;
    layout = LineLayout{};
    for (;;) {
        const int c = in.get();
        if (c == -1 || c == '\n') return true;
        if (c == '\r') {
            if (in.peek() == '\n') in.get();
            return true;
        }
        layout.add(static_cast<unsigned char>(c));
    }
}

bool isNumberWord(std::string_view w) {
    std::size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
    int digits = 0;
    for (; i < w.size() && isDigit(w[i]); ++i) ++digits;
    if (i < w.size() && w[i] == '.') {
        ++i;
        for (; i < w.size() && isDigit(w[i]); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < w.size() && isExponentLetter(w[i])) {
        ++i;
        if (i < w.size() && (w[i] == '+' || w[i] == '-')) ++i;
        const std::size_t start = i;
        for (; i < w.size() && isDigit(w[i]); ++i) {
        }
        if (i == start) return false;
    }
    return i == w.size();
}

int toSingle(double v, float& out) {
    return core::roundToSingle(v, out) ? 0 : read_error::kOverflow;
}

bool NumberStream::moreData() {
    for (int c = in_.peek(); isSeparator(c); c = in_.peek()) {
        in_.get();
        if (c == '\r' || (c == '\n' && !afterCr_)) ++line_;
        afterCr_ = c == '\r';
    }
    return in_.peek() != -1;
}

int NumberStream::read(float& value) {
    if (!moreData()) return read_error::kPastEnd;
    afterCr_ = false;
    std::string word;
    bool tooLong = false;
    while (in_.peek() != -1 && !isSeparator(in_.peek())) {
        const int c = in_.get();
        if (word.size() < kMaxWordLength)
            word.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    if (tooLong || !isNumberWord(word)) return read_error::kTypeMismatch;
    return toSingle(core::parseNumber(word), value);
}

// --- the whole file -------------------------------------------------------------

bool SpectrumTextParser::readFirstLine() {
    // The first data line; when the data end first, the last line read (or
    // an empty line for empty data) stands in for it.
    LineLayout first;
    long lines = 0;
    while (readLayoutLine(in_, first)) {
        ++lines;
        if (first.isData()) break;
    }
    r_.line = lines == 0 ? 1 : lines;
    nextLine_ = r_.line + 1;
    if (first.columns() != 3) {
        r_.end = first.columns() < 3 ? TextEnd::FewColumns : TextEnd::ManyColumns;
        return false;
    }

    float angle = 0, rate = 0, lambda = 0;
    const auto& runs = first.runs();
    int rc = toSingle(core::parseNumber(runs[0]), angle);
    if (rc == 0) rc = toSingle(core::parseNumber(runs[1]), rate);
    if (rc == 0) rc = toSingle(core::parseNumber(runs[2]), lambda);
    if (rc != 0) {
        r_.end = TextEnd::BadValue;
        r_.code = rc;
        return false;
    }
    r_.line = 0;
    SpectrumPoints& p = r_.points;
    p.angle.assign(1, angle);
    p.rate.assign(1, rate);
    p.lambda.assign(1, lambda);
    return true;
}

void SpectrumTextParser::readValues() {
    // Blanks and line ends after the last value count as the end of the data.
    NumberStream numbers(in_, nextLine_);
    SpectrumPoints& p = r_.points;
    while (p.size() < kMaxPoints && numbers.moreData()) {
        float angle = 0, rate = 0, lambda = 0;
        int rc = numbers.read(angle);
        if (rc == 0) rc = numbers.read(rate);
        if (rc == 0) rc = numbers.read(lambda);
        if (rc != 0) {  // the incomplete point is dropped
            r_.end = TextEnd::BadValue;
            r_.code = rc;
            r_.line = numbers.line();
            return;
        }
        p.angle.push_back(angle);
        p.rate.push_back(rate);
        p.lambda.push_back(lambda);
        if (p.size() == kMaxPoints && numbers.moreData()) {
            r_.end = TextEnd::Truncated;
            return;
        }
    }
}

TextSpectrum parseSpectrumText(ByteReader& in) {
    SpectrumTextParser parser(in);
    if (parser.readFirstLine()) parser.readValues();
    return parser.result();
}

TextSpectrum parseSpectrumText(std::string_view bytes) {
    ByteReader in(bytes);
    return parseSpectrumText(in);
}

}  // namespace files
