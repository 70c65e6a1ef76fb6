// The Leer dialog: the name asked for, the file opened, its first line
// looked at to choose the parser, and the messages of the text path shown
// in the order the reading meets them.
#include "files/spectrum_dialog.h"

#include "core/config.h"
#include "core/errors.h"
#include "core/numtext.h"
#include "files/file_list.h"
#include "files/results_writer.h"
#include "files/xry_dialog.h"
#include "platform/drive_c.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace files {

static_assert(kMaxPoints == core::maxSpectrumPoints);
static_assert(read_error::kOverflow == science::error::kOverflow &&
              read_error::kTypeMismatch == science::error::kTypeMismatch &&
              read_error::kPastEnd == platform::dos_error::kPastEnd);

void storeSpectrum(core::Spectrum& slot, bool ok, const SpectrumPoints& points,
                   const std::string& name, float countingTime) {
    if (!ok) {
        slot.loaded = 0;
        return;
    }
    const int n = points.size();
    for (int i = 0; i < n; ++i) {
        slot.angle[i + 1] = points.angle[i];
        slot.rate[i + 1] = points.rate[i];
        slot.lambda[i + 1] = points.lambda[i];
    }
    slot.count = static_cast<std::int16_t>(n);
    slot.loaded = 1;
    slot.countingTime = countingTime;
    // What only a measurement file gives; its reader sets them afterwards.
    slot.tubeVoltage = core::noValue;
    slot.twoD = 0;
    slot.twoDStored = false;
    slot.fileName = name;
    slot.checksumKnown = false;
}

const char* const kFewPointsMessage = "  Fichero con menos de dos puntos. ";

ReadingBox::ReadingBox(vga::Screen& s, const toolkit::Texts* texts) : s_(s) {
    const std::string reading = toolkit::say(texts, " Leyendo....... ");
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

const char* const kNotMeasurement = "  El fichero no es un fichero de medida (.xry). ";
const char* const kPrompt = " Introducir el nombre del fichero con el espectro.";
const char* const kNoDrive = "  La unidad de disco no debe incluirse. ";
const char* const kFewColumns = "  Fichero con menos de tres columnas. ";
const char* const kManyColumns = "  Fichero con más de tres columnas. ";
const char* const kFolderNamed = "  Es una carpeta, no un fichero. ";
const char* const kEmptyFile = "  El fichero está vacío. ";
const char* const kExportedCsv = "  El fichero es un CSV exportado, no un espectro. ";

// The keys that leave the name box for the file list (made when first asked
// for, not at the program's start).
const std::vector<std::string>& listKeys() {
    static const std::vector<std::string> keys = {platform::extendedKey(platform::key::kF1 + 1),
                                                  platform::ordinaryKey(platform::key::kTab)};
    return keys;
}

// Asks for the name until a file opens or the user presses Esc. Returns
// false on Esc; otherwise `typed` holds the name and `file` is open. With
// `marked`, the file list marks files: two or more marked there come back
// in `marked`, none opened; otherwise `marked` is left empty.
bool askAndOpen(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                std::string& typed, platform::DosFile& file,
                std::vector<std::string>* marked = nullptr) {
    vga::Screen& s = ui.screen;
    if (marked != nullptr) marked->clear();
    for (;;) {
        toolkit::drawHelpLine(s, toolkit::say(ui.texts, kPrompt), 1, 3);
        toolkit::drawFrame(s, 8, 19, 13, 1, 9, 11, 1, 4, toolkit::FRAME_SHADOW);
        typed = offered;
        s.setTextCursor(8, 20);
        const std::string left =
            toolkit::editFieldOrLeave(ui, typed, 12, st.entryStyle, listKeys());
        if (typed == std::string(1, static_cast<char>(27))) return false;
        // F2 or Tab: the file list; Esc there goes back to the name box.
        if (!left.empty()) {
            if (marked == nullptr) {
                if (!pickFile(st, ui, typed)) continue;
            } else {
                std::vector<std::string> paths;
                if (!pickFiles(st, ui, paths)) continue;
                if (paths.size() > 1) {
                    *marked = std::move(paths);
                    return true;
                }
                typed = paths.front();
            }
        }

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

// Reads the open text file with the messages the reading meets: a read
// error of the disk, the column count, a value refused, the truncation.
// False when one of them ended the read.
bool readText(core::ProgramState& st, toolkit::Ui& ui, platform::DosFile& file,
              SpectrumTextParser& parser) {
    const bool firstLine = parser.readFirstLine();
    if (int rc = file.lastReadError()) {
        core::raiseError(st, ui, rc);
        return false;
    }
    const TextSpectrum& r = parser.result();
    if (!firstLine) {
        if (r.end == TextEnd::BadValue)
            core::raiseError(st, ui, r.code);
        else
            toolkit::showMessage(
                ui, vga::cp(r.end == TextEnd::FewColumns ? kFewColumns : kManyColumns));
        return false;
    }

    ReadingBox box(ui.screen, ui.texts);
    parser.readValues();
    int rc = 0;
    if (r.end == TextEnd::BadValue) {
        // The data may have ended early because the disk failed.
        rc = r.code == read_error::kPastEnd && file.lastReadError() != 0 ? file.lastReadError()
                                                                         : r.code;
    } else if (r.end == TextEnd::Truncated) {
        toolkit::showMessage(
            ui, toolkit::say(ui.texts, " No hay más espacio de memoria. Fichero truncado a") +
                    core::intToText(r.points.size()) + toolkit::say(ui.texts, " puntos."));
    }
    if (rc == 0) rc = file.lastReadError();  // the end came from a failing disk
    if (rc != 0) {
        core::raiseError(st, ui, rc);
        return false;
    }
    return true;
}

// The text file path: a failed read leaves the spectrum marked as not read.
bool readTextFile(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in, platform::DosFile& file,
                  core::Spectrum& slot, const std::string& typed) {
    SpectrumTextParser parser(in);
    bool ok = readText(st, ui, file, parser);
    file.close();
    const SpectrumPoints& points = parser.result().points;
    if (points.size() < 2) {
        toolkit::showMessage(ui, vga::cp(kFewPointsMessage));
        ok = false;
    }
    storeSpectrum(slot, ok, points, typed);
    return ok;
}

}  // namespace

namespace {

// The read of a file that is open: by the measurement file reader when its
// first line says so, else as a text spectrum. `series` (0-based) picks the
// series of a measurement file without the series box; -1 asks.
bool readOpenFile(core::ProgramState& st, toolkit::Ui& ui, platform::DosFile& file,
                  core::Spectrum& slot, const std::string& name, int series) {
    FirstLine head([&file] { return file.get(); });
    ByteReader in([&head] { return head.next(); });
    bool ok = false;
    if (head.isMeasurement()) {
        ok = readMeasurement(st, ui, in, file, slot, name, series) == ReadOutcome::Read;
    } else if (isExportHeader(head.text())) {
        // Its columns are no angle, rate and wavelength: nothing is read.
        toolkit::showMessage(ui, vga::cp(kExportedCsv));
    } else {
        ok = readTextFile(st, ui, in, file, slot, name);
    }
    if (ok) {
        slot.checksum = file.checksum();
        slot.checksumKnown = file.lastReadError() == 0;
    }
    file.close();
    if (ok) {
        // " 231 puntos leídos de MO35KV.DAT" in the window title for a while.
        st.notice = core::intToText(slot.count) +
                    toolkit::translate(ui.texts, " puntos leídos de ") + vga::toUtf8(slot.fileName);
        ui.platform.showStatus(st.notice);
    }
    return ok;
}

}  // namespace

bool readSpectrum(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& dialog = st.menus.boxes().fileName;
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
    if (askAndOpen(st, ui, offeredName(slot.fileName), typed, file))
        ok = readOpenFile(st, ui, file, slot, typed, -1);

    s.putRect(underDialog);
    s.putRect(underHelp, 0, 464);
    return ok;
}

bool readHostFile(core::ProgramState& st, toolkit::Ui& ui, core::Spectrum& slot,
                  const std::filesystem::path& hostPath, int series) {
    // The file's own folder stands for the drive while it is opened, so that
    // a file anywhere on the host is read by the same channel.
    const std::string name = vga::cp(hostPath.filename().string());
    const platform::DriveC folder(hostPath.has_parent_path() ? hostPath.parent_path() : ".");
    core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
    st.ioError = 0;
    // A name typed in the dialog is a DOS name and gets the DOS error texts;
    // a path of the host is told plainly what it names.
    std::error_code ec;
    if (std::filesystem::is_directory(hostPath, ec)) {
        toolkit::showMessage(ui, vga::cp(kFolderNamed));
        return false;
    }
    platform::DosFile file;
    if (const int rc = file.openRead(folder, name); rc != 0) {
        core::raiseError(st, ui, rc);
        return false;
    }
    if (file.peek() < 0 && file.lastReadError() == 0) {
        toolkit::showMessage(ui, vga::cp(kEmptyFile));
        return false;
    }
    return readOpenFile(st, ui, file, slot, name, series);
}

namespace {

// Parses the open measurement file whole into `x`, the reading box shown;
// false with the message of what failed (`name` before the one of a file
// that is not a measurement file, when given).
bool parseOpenMeasurement(core::ProgramState& st, toolkit::Ui& ui, platform::DosFile& file,
                          XryFile& x, const std::string& name) {
    FirstLine head([&file] { return file.get(); });
    ByteReader in([&head] { return head.next(); });
    if (!head.isMeasurement()) {
        if (name.empty())
            toolkit::showMessage(ui, vga::cp(kNotMeasurement));
        else
            toolkit::showMessage(
                ui, "  " + name + ":" + toolkit::say(ui.texts, kNotMeasurement).substr(1));
        return false;
    }
    XryProblem problem;
    bool parsed = false;
    {
        ReadingBox box(ui.screen, ui.texts);
        parsed = parseXry(in, x, problem, static_cast<std::size_t>(-1));
    }
    if (file.lastReadError() != 0) {
        core::raiseError(st, ui, file.lastReadError());
        return false;
    }
    if (!parsed) {
        core::raiseError(st, ui, problem.code);
        return false;
    }
    x.checksum = file.checksum();
    x.checksumKnown = true;
    return true;
}

// The name box, and the files it gives read whole: `marking` lets the file
// list give several.
bool readWhole(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
               std::vector<XryFile>& files, std::vector<std::string>& names, bool marking) {
    vga::Screen& s = ui.screen;
    const toolkit::Menu& dialog = st.menus.boxes().fileName;
    const vga::SavedRect underDialog = toolkit::saveUnderPullDown(s, dialog.header);
    const vga::SavedRect underHelp = s.saveRect(0, 464, vga::kWidth - 1, vga::kHeight - 1);
    toolkit::drawPullDown(s, dialog.header, dialog.items);

    bool ok = false;
    files.clear();
    names.clear();
    platform::DosFile file;
    std::string typed;
    std::vector<std::string> marked;
    if (askAndOpen(st, ui, offered, typed, file, marking ? &marked : nullptr)) {
        if (marked.empty()) {
            files.emplace_back();
            names.push_back(typed);
            ok = parseOpenMeasurement(st, ui, file, files.back(), "");
            file.close();
        } else {
            ok = true;
            for (const std::string& path : marked) {
                core::installErrorPolicy(st, core::ErrorPolicy::Reporting);
                st.ioError = 0;
                if (const int rc =
                        file.openRead(st.drive, core::joinPrefix(st.config.spectraDir, path));
                    rc != 0) {
                    core::raiseError(st, ui, rc);
                    ok = false;
                    break;
                }
                files.emplace_back();
                names.push_back(path);
                ok = parseOpenMeasurement(st, ui, file, files.back(), path);
                file.close();
                if (!ok) break;
            }
        }
    }
    s.putRect(underDialog);
    s.putRect(underHelp, 0, 464);
    return ok;
}

}  // namespace

bool readWholeMeasurement(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                          XryFile& x, std::string& typed) {
    std::vector<XryFile> files;
    std::vector<std::string> names;
    if (!readWhole(st, ui, offered, files, names, false)) return false;
    x = std::move(files.front());
    typed = names.front();
    return true;
}

bool readWholeMeasurements(core::ProgramState& st, toolkit::Ui& ui, const std::string& offered,
                           std::vector<XryFile>& files, std::vector<std::string>& names) {
    return readWhole(st, ui, offered, files, names, true);
}

}  // namespace files
