// The spectrum file reader: the name dialog, the layout check on the first
// data line, and the reading of up to 609 points with a progress box.
#include "files/spectrum_reader.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/numtext.h"
#include "files/xry_dialog.h"
#include "platform/drive_c.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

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

int ByteReader::get() {
    if (ahead_ != kNone) {
        const int c = ahead_;
        ahead_ = kNone;
        return c;
    }
    return next_();
}

int ByteReader::peek() {
    if (ahead_ == kNone) ahead_ = next_();
    return ahead_;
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
    return core::roundToSingle(v, out) ? 0 : core::error::kOverflow;
}

bool NumberStream::moreData() {
    while (isSeparator(in_.peek())) in_.get();
    return in_.peek() != -1;
}

int NumberStream::read(float& value) {
    if (!moreData()) return platform::dos_error::kPastEnd;
    std::string word;
    bool tooLong = false;
    while (in_.peek() != -1 && !isSeparator(in_.peek())) {
        const int c = in_.get();
        if (word.size() < kMaxWordLength)
            word.push_back(static_cast<char>(c));
        else
            tooLong = true;
    }
    if (tooLong || !isNumberWord(word)) return core::error::kTypeMismatch;
    return toSingle(core::parseNumber(word), value);
}

// --- the reader ----------------------------------------------------------------

const char* const kFewPointsMessage = "  Fichero con menos de dos puntos. ";

ReadingBox::ReadingBox(vga::Screen& s) : s_(s) {
    const std::string reading = vga::cp(" Leyendo....... ");
    const toolkit::SaveRect r =
        toolkit::frameSaveRect(9, 29, static_cast<int>(reading.size()) + 2, 1, 7);
    under_ = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    x_ = r.x1;
    y_ = r.y1;
    toolkit::drawLabelBox(s, reading, 9, 30, 3, 11, 1, 14, 7);
}

ReadingBox::~ReadingBox() {
    s_.putRect(under_, x_, y_);
}

namespace {

const char* const kPrompt = " Introducir el nombre del fichero con el espectro.";
const char* const kNoDrive = "  La unidad de disco no debe incluirse. ";
const char* const kFewColumns = "  Fichero con menos de tres columnas. ";
const char* const kManyColumns = "  Fichero con más de tres columnas. ";

// Asks for the name until a file opens or the user presses Esc. Returns
// false on Esc; otherwise `typed` holds the name and `file` is open.
bool askAndOpen(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                std::string& typed, platform::DosFile& file) {
    vga::Screen& s = ui.screen;
    for (;;) {
        toolkit::drawHelpLine(s, vga::cp(kPrompt), 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        typed = offered;
        s.setTextCursor(8, 20);
        toolkit::editField(ui, typed, 12, st.entryStyle);
        if (typed == std::string(1, static_cast<char>(27))) return false;

        const std::string path = core::joinPrefix(st.config.spectraDir, typed);
        if (typed.find(':') != std::string::npos) {
            toolkit::showMessage(ui, vga::cp(kNoDrive));
            continue;
        }
        core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
        st.ioError = 0;
        file.close();
        const int rc = file.openRead(st.drive, path);
        if (rc == 0) return true;
        core::raiseError(st, ui, rc);  // shows the open error's text
    }
}

// The first line of the open file, looked at before the reader is chosen;
// the bytes taken for it are handed out again ahead of the rest.
class FirstLine {
  public:
    explicit FirstLine(platform::DosFile& file) : file_(file) {
        while (bytes_.size() < kLook) {
            const int c = file_.get();
            if (c == -1) {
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
    // The line is XR01 (possibly with trailing blanks).
    bool isMeasurement() const {
        std::string_view line(bytes_);
        if (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        return ended_ && isXryMagic(line);
    }
    int next() {
        if (pos_ < bytes_.size()) return static_cast<unsigned char>(bytes_[pos_++]);
        return file_.get();
    }

  private:
    static constexpr std::size_t kLook = 64;
    platform::DosFile& file_;
    std::string bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;  // the line end (or the file's end) was seen
};

// The layout check and the reading of the points from the open file.
// Returns the number of points held; `failed` is set when a message of the
// layout check or a read error ended the read.
int readPoints(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in, platform::DosFile& file,
               core::Spectrum& slot, bool& failed) {
    // The first data line; when the file ends first, the last line read (or
    // an empty line for an empty file) stands in for it.
    LineLayout first;
    while (readLayoutLine(in, first))
        if (first.isData()) break;
    if (int rc = file.lastReadError()) {
        core::raiseError(st, ui, rc);
        failed = true;
        return 0;
    }
    if (first.columns() != 3) {
        toolkit::showMessage(ui, vga::cp(first.columns() < 3 ? kFewColumns : kManyColumns));
        failed = true;
        return 0;
    }

    float angle = 0, rate = 0, lambda = 0;
    const auto& runs = first.runs();
    int rc = toSingle(core::parseNumber(runs[0]), angle);
    if (rc == 0) rc = toSingle(core::parseNumber(runs[1]), rate);
    if (rc == 0) rc = toSingle(core::parseNumber(runs[2]), lambda);
    if (rc != 0) {
        core::raiseError(st, ui, rc);
        failed = true;
        return 0;
    }
    slot.angle[1] = angle;
    slot.rate[1] = rate;
    slot.lambda[1] = lambda;
    int held = 1;

    ReadingBox box(ui.screen);

    // The rest is a stream of numbers, three to a point. Blanks and line
    // ends after the last value count as the end of the file.
    NumberStream numbers(in);
    while (held < core::maxSpectrumPoints && numbers.moreData()) {
        rc = numbers.read(angle);
        if (rc == 0) rc = numbers.read(rate);
        if (rc == 0) rc = numbers.read(lambda);
        if (rc == platform::dos_error::kPastEnd && file.lastReadError() != 0)
            rc = file.lastReadError();
        if (rc != 0) {  // the incomplete point is dropped
            core::raiseError(st, ui, rc);
            failed = true;
            break;
        }
        ++held;
        slot.angle[held] = angle;
        slot.rate[held] = rate;
        slot.lambda[held] = lambda;
        if (held == core::maxSpectrumPoints && numbers.moreData()) {
            toolkit::showMessage(ui, vga::cp(" No hay más espacio de memoria. Fichero truncado a") +
                                         core::intToText(held) + vga::cp(" puntos."));
            break;
        }
    }
    if (!failed && file.lastReadError() != 0) {  // the end came from a failing disk
        core::raiseError(st, ui, file.lastReadError());
        failed = true;
    }
    return held;
}

// The text file path: a failed read leaves the spectrum marked as not read.
bool readTextFile(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in, platform::DosFile& file,
                  core::Spectrum& slot, const std::string& typed) {
    bool failed = false;
    const int held = readPoints(st, ui, in, file, slot, failed);
    file.close();
    if (held < 2) {
        toolkit::showMessage(ui, vga::cp(kFewPointsMessage));
        failed = true;
    }
    if (failed) {
        slot.loaded = 0;
        return false;
    }
    slot.loaded = 1;
    slot.count = static_cast<std::int16_t>(held);
    slot.countingTime = core::noValue;  // a text file does not give it
    slot.fileName = typed;
    return true;
}

}  // namespace

bool readSpectrum(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& dialog = st.menus.fileName;
    const toolkit::MenuHeader& h = dialog.header;

    // The Leer box that called us keeps its own screen in the second buffer,
    // so the dialog saves what it covers here. The help line is saved too:
    // the screen is handed back exactly as it was.
    const vga::SavedRect underDialog = toolkit::saveUnderPullDown(s, h);
    const vga::SavedRect underHelp = s.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
    toolkit::drawPullDown(s, h, dialog.items);

    bool ok = false;
    std::string typed;
    platform::DosFile file;
    if (askAndOpen(st, ui, offeredName(slot.fileName), typed, file)) {
        FirstLine head(file);
        ByteReader in([&head] { return head.next(); });
        if (head.isMeasurement()) {
            ok = readMeasurement(st, ui, in, file, slot, typed) == ReadOutcome::Read;
        } else {
            ok = readTextFile(st, ui, in, file, slot, typed);
        }
        file.close();
    }

    s.putRect(underDialog);
    s.putRect(underHelp, 0, 464);
    return ok;
}

}  // namespace files
