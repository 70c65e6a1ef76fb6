// Reading one spectrum file into a spectrum of the state.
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

#include "core/state.h"
#include "toolkit/ui.h"

namespace files {

// The name dialog, the layout check and the reading. Returns ok. A file
// whose first line is XR01 is read as a measurement file (files/xry_dialog.h).
bool readSpectrum(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot);

// The message of a file with fewer than two points (UTF-8).
extern const char* const kFewPointsMessage;

// The progress box " Leyendo....... " while it lives; the screen under it
// is put back at the end.
class ReadingBox {
  public:
    explicit ReadingBox(vga::Screen& s);
    ~ReadingBox();
    ReadingBox(const ReadingBox&) = delete;
    ReadingBox& operator=(const ReadingBox&) = delete;

  private:
    vga::Screen& s_;
    vga::SavedRect under_;
    int x_ = 0, y_ = 0;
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
    bool isData() const { return allAllowed_ && hasDigit_; }
    int columns() const { return static_cast<int>(runs_.size()); }  // at most 20
    const std::vector<std::string>& runs() const { return runs_; }

  private:
    bool allAllowed_ = true, hasDigit_ = false;
    bool inRun_ = false;      // the last character belonged to a run
    bool recording_ = false;  // ... to one of the runs kept
    std::vector<std::string> runs_;
};

// A byte source with one byte of look-ahead. `next` returns the next byte
// (0..255) or -1 at the end, and keeps returning -1 after it.
class ByteReader {
  public:
    using Next = std::function<int()>;
    explicit ByteReader(Next next) : next_(std::move(next)) {}
    int get();
    int peek();

  private:
    Next next_;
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
    explicit NumberStream(ByteReader& in) : in_(in) {}
    // Skips separators; true when another word follows.
    bool moreData();
    // 0 and the value; 62 at the end of the data; 13 for a word that is not
    // a number (the word is taken); 6 for a value too large for single
    // precision.
    int read(float& value);

  private:
    ByteReader& in_;
};

// Whole word is a number: optional sign, digits with an optional point (at
// least one digit), optional exponent (E, e, D or d, optional sign, digits).
bool isNumberWord(std::string_view word);
// v rounded to single precision; 6 when it does not fit.
int toSingle(double v, float& out);

}  // namespace files
