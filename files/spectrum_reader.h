// Parsing a spectrum file: bytes in, points out, or the reason a file is
// refused and the line it happened on. No state, screen or disk: the Leer
// dialog (files/spectrum_dialog.h) shows the messages and stores the points.
//
// A spectrum file is text: any lines that are not data lines (titles, column
// headings), then the points as angle, rate and wavelength. The first data
// line decides the layout (it must hold exactly three columns); the rest of
// the file is a stream of numbers taken three at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace files {

// The most points a spectrum holds.
constexpr int kMaxPoints = 609;

// The program's error codes that a file's contents give.
namespace read_error {
constexpr int kOverflow = 6, kTypeMismatch = 13, kPastEnd = 62;
}

// Points in file order (0-based), as many of each.
struct SpectrumPoints {
    std::vector<float> angle, rate, lambda;
    int size() const { return static_cast<int>(angle.size()); }
};

// --- layout rules, usable alone ---------------------------------------------

constexpr int kMaxColumns = 20;
// Longest column text and stream word kept; anything longer cannot be a
// value of single precision anyway (a longer stream word is refused).
constexpr std::size_t kMaxWordLength = 1024;

// Every character a digit, a blank (space, tab, LF, CR) or one of
// + - . , E e D d, and at least one digit (a line of blanks or of dashes
// holds no value and is skipped like a heading).
bool isDataLine(std::string_view line);
// Maximal runs of codes 43..101 other than ','; at most 20.
std::vector<std::string> columnRuns(std::string_view line);

// The layout facts of one line, gathered character by character so that a
// line of any length is looked at in bounded memory.
class LineLayout {
  public:
    void add(unsigned char c);
    // For the next line (the room taken for runs is kept).
    void clear();
    bool isData() const { return allAllowed_ && hasDigit_; }
    int columns() const { return count_; }  // at most 20
    std::string_view run(int i) const { return runs_[static_cast<std::size_t>(i)]; }
    std::vector<std::string> runs() const;

  private:
    bool allAllowed_ = true, hasDigit_ = false;
    bool inRun_ = false;      // the last character belonged to a run
    bool recording_ = false;  // ... to one of the runs kept
    int count_ = 0;
    std::vector<std::string> runs_;  // the first count_ are this line's
};

// A byte source with one byte of look-ahead: a function, or bytes at hand.
// `next` returns the next byte (0..255) or -1 at the end, and keeps
// returning -1 after it.
class ByteReader {
  public:
    using Next = std::function<int()>;
    explicit ByteReader(Next next) : next_(std::move(next)) {}
    // `bytes` must outlive the reader.
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
    int get() {
        if (ahead_ == kNone) return pull();
        const int c = ahead_;
        ahead_ = kNone;
        return c;
    }
    int peek() {
        if (ahead_ == kNone) ahead_ = pull();
        return ahead_;
    }
    // Takes the bytes up to the next CR or LF (or the end), which stays
    // next. Appends them to `out` while it holds fewer than `limit`; true
    // when some had to be dropped.
    bool takeLine(std::string& out, std::size_t limit);

  private:
    int pull() {
        if (next_) return next_();
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : -1;
    }
    Next next_;
    std::string_view bytes_;
    std::size_t pos_ = 0;
    int ahead_ = kNone;
    static constexpr int kNone = -2;
};

// Reads one line (ended by CR LF, LF, CR or the end of the data) into
// `layout`. At the end of the data returns false and leaves `layout` as it
// was, so the last line read stays at hand.
bool readLayoutLine(ByteReader& in, LineLayout& layout);

// The numbers after the first data line: words separated by blanks, tabs,
// commas and line ends (a run of separators counts as one), regardless of
// how they are spread over lines.
class NumberStream {
  public:
    // `line`: the number of the line the stream starts on.
    explicit NumberStream(ByteReader& in, long line = 1) : in_(in), line_(line) {}
    // Skips separators; true when another word follows.
    bool moreData();
    // 0 and the value; 62 at the end of the data; 13 for a word that is not
    // a number (the word is taken); 6 for a value too large for single
    // precision.
    int read(float& value);
    // The line of the last word taken, or of the end of the data once it
    // is reached (1-based; CR LF, LF and CR each end a line).
    long line() const { return line_; }

  private:
    ByteReader& in_;
    long line_;
    bool afterCr_ = false;  // the last separator skipped was a CR
    char word_[kMaxWordLength];
};

// Whole word is a number: optional sign, digits with an optional point (at
// least one digit), optional exponent (E, e, D or d, optional sign, digits).
bool isNumberWord(std::string_view word);
// v rounded to single precision; 6 when it does not fit.
int toSingle(double v, float& out);

// --- the whole file -------------------------------------------------------------

// Why the reading of a file stopped.
enum class TextEnd {
    Complete,     // the data ended (blanks and line ends after the last value count as its end)
    Truncated,    // 609 points were held and more data followed
    FewColumns,   // the first data line holds fewer than three columns ...
    ManyColumns,  // ... or more (without a data line, the last line counts)
    BadValue,     // `code` 13 (a word is not a number), 6 (a value too large for
                  // single precision) or 62 (the data end inside a point)
};

struct TextSpectrum {
    TextEnd end = TextEnd::Complete;
    int code = 0;  // of BadValue
    // The 1-based line of a refusal: the line whose columns were counted,
    // the line of the value refused, or the line the data end on.
    long line = 0;
    // The points read: none when the first data line is refused, at most
    // 609; the incomplete point of a BadValue is dropped.
    SpectrumPoints points;
};

// The two steps of reading a file, for a caller that looks at its source
// in between (the dialog asks the disk for a read error).
class SpectrumTextParser {
  public:
    explicit SpectrumTextParser(ByteReader& in) : in_(in) {}
    // Skips the lines before the first data line and takes its three
    // values as the first point. False when the file is refused there
    // (FewColumns, ManyColumns, or BadValue 6).
    bool readFirstLine();
    // After a readFirstLine that gave true: the stream of values, three to
    // a point, up to 609 points.
    void readValues();
    const TextSpectrum& result() const { return r_; }
    TextSpectrum take() { return std::move(r_); }

  private:
    ByteReader& in_;
    long nextLine_ = 1;  // the line after the first data line
    TextSpectrum r_;
};

// Both steps.
TextSpectrum parseSpectrumText(ByteReader& in);
TextSpectrum parseSpectrumText(std::string_view bytes);

}  // namespace files
