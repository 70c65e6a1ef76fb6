// Parsing the spectrometer's measurement files: every block is read by
// position and checked, so that a file cut short, a missing line or a count
// that does not match what follows is refused with the line it happened on.
#include "files/xry_reader.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "core/numtext.h"

namespace files {

namespace {

constexpr int kTypeMismatch = read_error::kTypeMismatch;
constexpr int kPastEnd = read_error::kPastEnd;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The words are views into the line's own characters and go stale as soon as that string changes.
// The vector is the caller's, so its memory serves again for the next line.
void splitWords(std::string_view line, std::vector<std::string_view>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) out.emplace_back(line.data() + start, i - start);
    }
}

// NaN in any mix of cases stands for a missing value; rows() and table() test for it before asking
// for a number.
bool isNan(std::string_view w) {
    return w.size() == 3 && (w[0] == 'N' || w[0] == 'n') && (w[1] == 'A' || w[1] == 'a') &&
           (w[2] == 'N' || w[2] == 'n');
}

// Digits only, so a sign is refused and the counts can't be negative. Eighteen digits always fit
// in 64 bits, which lets wholeValue do without an overflow check.
bool isWhole(std::string_view w) {
    if (w.empty() || w.size() > 18) return false;
    for (char c : w)
        if (c < '0' || c > '9') return false;
    return true;
}

// Call it only on a word that isWhole accepted; "042" gives 42.
std::int64_t wholeValue(std::string_view w) {
    std::int64_t v = 0;
    for (char c : w) v = v * 10 + (c - '0');
    return v;
}

// Reads the lines of the file one by one and keeps the count.
class Lines {
  public:
    explicit Lines(ByteReader& in) : in_(in) {}

    // False at the end of the file. A line longer than kMaxXryLine is
    // taken up to the limit and marked.
    bool next(std::string& line) {
        // A last line without a line end still counts, while a line end at the very end of the
        // file does not start another, empty line.
        if (in_.peek() == -1) return false;
        ++number_;
        line.clear();
        tooLong_ = in_.takeLine(line, kMaxXryLine);
        // Takes the line end after the text: LF, CR, or CR LF as one. The peek runs only after a
        // CR, so an LF followed by another LF leaves the second for the next line.
        if (in_.get() == '\r' && in_.peek() == '\n') in_.get();
        return true;
    }
    long number() const { return number_; }
    bool tooLong() const { return tooLong_; }

  private:
    ByteReader& in_;
    long number_ = 0;
    bool tooLong_ = false;
};

// Walks through the file once, block by block in the order of run(). Each step reads its own lines
// and returns false with the problem filled in, which the callers pass straight up. The steps
// share text_, words_ and values_ as scratch for the current line, so whatever must last is copied
// into file_ before the next line is read.
class Parser {
  public:
    Parser(ByteReader& in, XryFile& file, XryProblem& problem, std::size_t keep)
        : lines_(in), file_(file), problem_(problem), keep_(keep) {}

    bool run() {
        if (!line("the first line")) return false;
        if (!isXryMagic(text_)) return fail(kTypeMismatch, "the first line is not XR01");
        for (int axis = 1; axis <= 4; ++axis) {
            if (!line("an axis block")) return false;
            if (!words().empty()) return fail(kTypeMismatch, "an empty line belongs here");
            // The name and the unit are only read past; text_ then holds the third line, the one
            // numbers() takes apart.
            if (!line("an axis name") || !line("an axis unit") || !line("an axis line"))
                return false;
            std::vector<double>& v = values_;
            if (!numbers(v, "an axis line")) return false;
            if (v.size() != 12 && v.size() != 16)
                return fail(kTypeMismatch, "an axis line holds 12 or 16 numbers");
            // Only the first axis gives the angles: its first number is the start and its fourth
            // the step. The size check above makes both indexes valid.
            if (axis == 1) {
                file_.angleStart = v[0];
                file_.angleAxisStep = v[3];
            }
        }
        // The order is that of the file. counts() must also come first because it sizes
        // file_.series, which rows() and parameters() fill; the && stops at the first block that
        // fails.
        return counts() && rows() && parameters() && crystal() && table() && table() &&
               fourLines() && tail();
    }

  private:
    // The words of the current line (valid until the next call).
    const std::vector<std::string_view>& words() {
        splitWords(text_, words_);
        return words_;
    }

    // Returns false so that a caller can report and leave in one statement; the line named is the
    // last one read.
    bool fail(int code, const std::string& reason) {
        problem_.code = code;
        problem_.line = lines_.number();
        problem_.reason = reason;
        return false;
    }

    // The next line into text_; at the end of the file a failure that names
    // what was still expected.
    bool line(const char* what) {
        if (!lines_.next(text_)) {
            problem_.code = kPastEnd;
            problem_.line = lines_.number() + 1;
            problem_.reason = std::string("the file ends where ") + what + " belongs";
            return false;
        }
        if (lines_.tooLong()) return fail(kTypeMismatch, "the line is too long");
        return true;
    }

    // Every word of the line a number.
    bool numbers(std::vector<double>& out, const char* what) {
        out.clear();
        // Leaves words_ and `out` in step, number i coming from word i, and at least one number on
        // success. parameters() relies on both.
        for (std::string_view w : words()) {
            if (!isNumberWord(w)) return fail(kTypeMismatch, "text where a number belongs");
            out.push_back(core::parseNumber(w));
        }
        if (out.empty()) return fail(kTypeMismatch, std::string(what) + " is empty");
        return true;
    }

    // A line of exactly `n` whole numbers.
    bool wholeNumbers(std::size_t n, std::int64_t* out, const char* what) {
        // `out` must have room for `n` values; the words are counted before the first is written.
        const std::vector<std::string_view>& w = words();
        if (w.size() != n) {
            return fail(kTypeMismatch,
                        std::string(what) + " holds " + std::to_string(n) + " whole numbers");
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!isWhole(w[i])) {
                return fail(kTypeMismatch,
                            std::string(what) + " holds " + std::to_string(n) + " whole numbers");
            }
            out[i] = wholeValue(w[i]);
        }
        return true;
    }

    bool counts() {
        std::int64_t sn[2];
        if (!line("the series and row counts") ||
            !wholeNumbers(2, sn, "the line of series and rows"))
            return false;
        // Checked before the series are allocated, so that an absurd count can't ask for the
        // memory. A count of 0 passes.
        if (sn[0] > kMaxXrySeries) {
            return fail(kTypeMismatch,
                        "more than " + std::to_string(kMaxXrySeries) + " series cannot be right");
        }
        // The row index of each value is stored in 32 bits, and this limit makes the cast in
        // rows() exact.
        if (sn[1] > std::numeric_limits<std::int32_t>::max())
            return fail(kTypeMismatch, "the row count is too large");
        file_.rows = sn[1];
        file_.series.assign(static_cast<std::size_t>(sn[0]), XrySeries{});
        return true;
    }

    bool rows() {
        const std::size_t s = file_.series.size();
        for (std::int64_t r = 0; r < file_.rows; ++r) {
            if (!line("a row of values")) {
                // line() has already filled in the problem; only the position is added, as in
                // "(row 5 of 101)".
                problem_.reason +=
                    " (row " + std::to_string(r + 1) + " of " + std::to_string(file_.rows) + ")";
                return false;
            }
            const std::vector<std::string_view>& w = words();
            if (w.size() != s) {
                return fail(kTypeMismatch, "a row of values holds " + std::to_string(s) +
                                               (s == 1 ? " field" : " fields"));
            }
            for (std::size_t k = 0; k < s; ++k) {
                // A missing value leaves no entry, but the values that follow keep their own row
                // number, so their angles stay right. In a row "12.5 NaN" only the first series
                // gets a value.
                if (isNan(w[k])) continue;
                if (!isNumberWord(w[k])) return fail(kTypeMismatch, "text where a rate belongs");
                float rate = 0;
                if (toSingle(core::parseNumber(w[k]), rate) != 0)
                    return fail(read_error::kOverflow, "a rate too large");
                XrySeries& series = file_.series[k];
                // Counts on after `keep_` values are stored, which is how seriesPoints can tell
                // that a series was cut.
                ++series.valueCount;
                if (series.values.size() < keep_)
                    series.values.push_back({static_cast<std::int32_t>(r), rate});
            }
        }
        return true;
    }

    bool parameters() {
        for (XrySeries& series : file_.series) {
            if (!line("a series parameter line")) return false;
            std::vector<double>& v = values_;
            if (!numbers(v, "a series parameter line")) return false;
            const std::vector<std::string_view>& w = words();
            // Its settings stay empty, and the series box takes an empty voltage as the sign to
            // leave them out.
            if (v.size() == 1 && v[0] == 0) continue;  // a series without values
            if (v.size() != 5)
                return fail(kTypeMismatch, "a series parameter line holds 5 numbers");
            // The settings are kept as the file spells them, copied because the words go stale
            // with the next line. For "30 2 1 10 0.1" that is 30 kV, 1 mA and 10 s, with an angle
            // step of 0.1; the second number is not kept.
            series.voltage = w[0];
            series.current = w[2];
            series.countingTime = w[3];
            series.angleStep = v[4];
        }
        return true;
    }

    bool crystal() {
        std::vector<double>& v = values_;
        if (!line("the crystal line") || !numbers(v, "the crystal line")) return false;
        if (v.size() != 2 && v.size() != 3)
            return fail(kTypeMismatch, "the crystal line holds 2 or 3 numbers");
        // May be 0, which usedTwoD replaces with the 2d of the chosen crystal.
        file_.twoD = v[0];
        return true;
    }

    // The first line gives the fields per row and then the rows: "3 2" is followed by two lines of
    // three fields. The content is checked but not kept, because the blocks after it are found
    // only by counting lines.
    bool table() {
        std::int64_t cr[2];
        if (!line("a table") || !wholeNumbers(2, cr, "a table's first line")) return false;
        for (std::int64_t r = 0; r < cr[1]; ++r) {
            if (!line("a table row")) return false;
            const std::vector<std::string_view>& w = words();
            if (static_cast<std::int64_t>(w.size()) != cr[0]) {
                return fail(kTypeMismatch,
                            "a table row holds " + std::to_string(cr[0]) + " fields");
            }
            for (std::string_view f : w)
                if (!isNan(f) && !isNumberWord(f))
                    return fail(kTypeMismatch, "text where a number belongs");
        }
        return true;
    }

    // Checked for shape and dropped, like the tables.
    bool fourLines() {
        std::vector<double>& v = values_;
        for (int i = 0; i < 4; ++i) {
            if (!line("a line of four numbers") || !numbers(v, "a line of four numbers"))
                return false;
            if (v.size() != 4) return fail(kTypeMismatch, "a line of four numbers");
        }
        return true;
    }

    // Display mode, tag, annotation count, the annotations, then nothing.
    bool tail() {
        std::vector<double>& v = values_;
        if (!line("the display mode") || !numbers(v, "the display mode")) return false;
        if (v.size() != 1) return fail(kTypeMismatch, "the display mode is one number");
        if (!line("the tag line")) return false;
        // Only the first word has to be a number; whatever follows it on the line is accepted.
        const std::vector<std::string_view>& tag = words();
        if (tag.empty() || !isNumberWord(tag[0]))
            return fail(kTypeMismatch, "the tag line starts with a number");
        std::int64_t k = 0;
        if (!line("the annotation count") || !wholeNumbers(1, &k, "the annotation count"))
            return false;
        for (std::int64_t i = 0; i < k; ++i) {
            if (!line("an annotation")) return false;
            const std::vector<std::string_view>& w = words();
            if (w.empty() || !isNumberWord(w[0]))
                return fail(kTypeMismatch, "an annotation starts with its kind");
        }
        // Calls lines_.next directly because the end of the file is the good outcome here, where
        // line() would report a failure. Blank lines are let through.
        while (lines_.next(text_)) {
            if (lines_.tooLong() || !words().empty())
                return fail(kTypeMismatch, "text after the last annotation");
        }
        return true;
    }

    Lines lines_;
    XryFile& file_;
    XryProblem& problem_;
    std::size_t keep_;
    std::string text_;
    // Views into text_, so reading the next line invalidates them.
    std::vector<std::string_view> words_;
    std::vector<double> values_;  // of the current line
};

}  // namespace

// Reads ahead up to the first line end, the end of the data or kLook characters. All of it, line
// end included, stays in bytes_ so that next() can hand it out again.
FirstLine::FirstLine(ByteReader::Next source) : source_(std::move(source)) {
    while (bytes_.size() < kLook) {
        const int c = source_();
        if (c == -1) {
            // The end of the data closes the line too, so a file with a single unended line still
            // has a first line.
            ended_ = true;
            break;
        }
        bytes_.push_back(static_cast<char>(c));
        if (c == '\r' || c == '\n') {
            ended_ = true;
            break;
        }
    }
}

bool FirstLine::isMeasurement() const {
    return bytes_.size() <= kMagicLook && isXryMagic(text());
}

std::string_view FirstLine::text() const {
    // With no end found within kLook characters the line is not known whole; the empty text then
    // fails isXryMagic. Otherwise the view is into bytes_ and lasts no longer than this object.
    if (!ended_) return {};
    std::string_view line(bytes_);
    if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

int FirstLine::next() {
    // Plays back the characters read ahead before going on with the source, so a reader sees the
    // file from its first byte. The cast keeps byte 255 from turning into -1, the sign for the
    // end.
    if (pos_ < bytes_.size()) return static_cast<unsigned char>(bytes_[pos_++]);
    return source_();
}

bool isXryMagic(std::string_view firstLine) {
    if (firstLine.substr(0, 4) != "XR01") return false;
    // Reached only when the first four characters match, so substr(4) is in range. Blanks may
    // follow: "XR01  " passes and "XR012" does not.
    for (char c : firstLine.substr(4))
        if (!isBlank(c)) return false;
    return true;
}

// Both results are reset first. After a failure `file` holds the blocks read up to there, so use
// it only when this returns true.
bool parseXry(ByteReader& in, XryFile& file, XryProblem& problem, std::size_t keep) {
    file = XryFile{};
    problem = XryProblem{};
    return Parser(in, file, problem, keep).run();
}

double usedTwoD(const XryFile& file, double crystalTwoD) {
    return file.twoD == 0 ? crystalTwoD : file.twoD;
}

bool seriesPoints(const XryFile& file, int series, int limit, XryPoints& points, int& code,
                  double crystalTwoD) {
    points = XryPoints{};
    code = 0;
    // A series the file does not hold is no error: the result is true with no points, and the
    // caller must look at their number.
    if (series < 0 || series >= static_cast<int>(file.series.size())) return true;
    const XrySeries& s = file.series[static_cast<std::size_t>(series)];
    // The step of the first axis comes first; the series' own serves only when that one is 0.
    const double step = file.angleAxisStep != 0 ? file.angleAxisStep : s.angleStep;
    const double twoD = usedTwoD(file, crystalTwoD);
    for (const XryValue& v : s.values) {
        if (static_cast<int>(points.angle.size()) >= limit) break;
        // From the row number rather than from the place in the list, so gaps keep their width:
        // start 2.5, step 0.1 and row 10 give 3.5 degrees.
        const double angle = file.angleStart + static_cast<double>(v.row) * step;
        float a = 0, l = 0;
        code = toSingle(angle, a);
        // Bragg's law in first order, the angle turned into radians: a 2d of 564 pm at 3.5 degrees
        // gives about 34.4 pm.
        if (code == 0) code = toSingle(twoD * std::sin(angle * std::numbers::pi / 180.0), l);
        // The points before the one that did not fit in a float are still in `points`; `code` says
        // what went wrong.
        if (code != 0) return false;
        points.angle.push_back(a);
        points.rate.push_back(v.rate);
        points.lambda.push_back(l);
    }
    // Compares the count of the file, not of the values kept: if the parser kept just `limit` of
    // them, values.size() would show no cut.
    points.cut = s.valueCount > limit;
    return true;
}

}  // namespace files
