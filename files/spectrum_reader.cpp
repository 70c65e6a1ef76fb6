// The spectrum file parser: the layout check on the first data line, then
// up to 609 points from the stream of values after it.
#include "files/spectrum_reader.h"

#include <array>

#include "core/numtext.h"

namespace files {

// --- layout rules ------------------------------------------------------------

namespace {

// What a byte is to the layout rules, one bit each (looked up rather than
// compared, as every byte of a file passes here).
enum : unsigned char { kDigitBit = 1, kDataBit = 2, kRunBit = 4, kSeparatorBit = 8 };

constexpr std::array<unsigned char, 256> kClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c) {
        int k = 0;
        if (c >= '0' && c <= '9') k |= kDigitBit | kDataBit;
        // Besides digits a data line holds blanks, line ends and + - . , E e D d.
        for (char d : std::string_view(" \t\n\r+-.,EeDd"))
            if (c == d) k |= kDataBit;
        // Columns are runs of codes 43..101 other than ','.
        if (c >= 43 && c <= 101 && c != ',') k |= kRunBit;
        if (c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n') k |= kSeparatorBit;
        t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(k);
    }
    return t;
}();

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

bool isSeparator(int c) {
    return c >= 0 && (kClasses[static_cast<std::size_t>(c)] & kSeparatorBit) != 0;
}

bool isExponentLetter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

}  // namespace

void LineLayout::add(unsigned char c) {
    const unsigned k = kClasses[c];
    if ((k & kDataBit) == 0) allAllowed_ = false;
    if ((k & kDigitBit) != 0) hasDigit_ = true;
    if ((k & kRunBit) == 0) {
        inRun_ = recording_ = false;
        return;
    }
    if (!inRun_) {
        // A new run; past the twentieth it is neither counted nor kept.
        inRun_ = true;
        recording_ = count_ < kMaxColumns;
        if (recording_) {
            if (runs_.size() == static_cast<std::size_t>(count_))
                runs_.emplace_back();
            else
                runs_[static_cast<std::size_t>(count_)].clear();
            ++count_;
        }
    }
    if (!recording_) return;
    std::string& run = runs_[static_cast<std::size_t>(count_ - 1)];
    if (run.size() < kMaxWordLength) run.push_back(static_cast<char>(c));
}

void LineLayout::clear() {
    allAllowed_ = true;
    hasDigit_ = inRun_ = recording_ = false;
    count_ = 0;
}

std::vector<std::string> LineLayout::runs() const {
    return {runs_.begin(), runs_.begin() + count_};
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

bool ByteReader::takeLine(std::string& out, std::size_t limit) {
    bool dropped = false;
    if (!next_) {
        // Bytes at hand: one scan, one copy. A byte looked ahead at is
        // still among them.
        if (ahead_ >= 0) --pos_;
        if (ahead_ != -1) ahead_ = kNone;
        const char* const start = bytes_.data() + pos_;
        const char* const end = bytes_.data() + bytes_.size();
        const char* p = start;
        while (p != end && *p != '\r' && *p != '\n') ++p;
        const std::size_t n = static_cast<std::size_t>(p - start);
        const std::size_t room = out.size() < limit ? limit - out.size() : 0;
        out.append(start, n < room ? n : room);
        pos_ += n;
        return n > room;
    }
    for (int c = peek(); c >= 0 && c != '\r' && c != '\n'; c = peek()) {
        get();
        if (out.size() < limit)
            out.push_back(static_cast<char>(c));
        else
            dropped = true;
    }
    return dropped;
}

bool readLayoutLine(ByteReader& in, LineLayout& layout) {
    if (in.peek() == -1) return false;
    layout.clear();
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
    std::size_t length = 0;
    bool tooLong = false;
    for (int c = in_.peek(); c != -1 && !isSeparator(c); c = in_.peek()) {
        in_.get();
        if (length < kMaxWordLength)
            word_[length++] = static_cast<char>(c);
        else
            tooLong = true;
    }
    const std::string_view word(word_, length);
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
    int rc = toSingle(core::parseNumber(first.run(0)), angle);
    if (rc == 0) rc = toSingle(core::parseNumber(first.run(1)), rate);
    if (rc == 0) rc = toSingle(core::parseNumber(first.run(2)), lambda);
    if (rc != 0) {
        r_.end = TextEnd::BadValue;
        r_.code = rc;
        return false;
    }
    r_.line = 0;
    SpectrumPoints& p = r_.points;
    for (std::vector<float>* column : {&p.angle, &p.rate, &p.lambda})
        column->reserve(static_cast<std::size_t>(kMaxPoints));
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
    return parser.take();
}

TextSpectrum parseSpectrumText(std::string_view bytes) {
    ByteReader in(bytes);
    return parseSpectrumText(in);
}

}  // namespace files
