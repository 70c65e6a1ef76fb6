// The Leer path of measurement files.
#include "files/xry_dialog.h"

#include <algorithm>

#include "core/errors.h"
#include "core/numtext.h"
#include "toolkit/choice_list.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "vga/cp437.h"

namespace files {

namespace {

constexpr int kMaxRowsShown = 18;  // the box stays clear of the help line

std::string pointsText(std::int64_t n) {
    if (n == 0) return "sin valores";
    return std::to_string(n) + (n == 1 ? " punto" : " puntos");
}

// "Serie 2: 30 kV, 1 mA, 10 s por punto, 101 puntos." (UTF-8)
std::string seriesHelp(const XrySeries& s, std::size_t number) {
    std::string text = "Serie " + std::to_string(number) + ": ";
    if (s.voltage.empty()) return text + pointsText(s.valueCount) + ".";
    return text + s.voltage + " kV, " + s.current + " mA, " + s.countingTime + " s por punto, " +
           pointsText(s.valueCount) + ".";
}

}  // namespace

toolkit::Menu seriesMenu(const XryFile& file) {
    const int n = static_cast<int>(file.series.size());
    toolkit::Menu m;
    toolkit::MenuHeader& h = m.header;
    h.title = toolkit::fit(vga::cp(" Serie"), 20);
    h.count = std::min(n, kMaxRowsShown);
    h.row = 6;
    h.left = 55;
    h.right = 69;
    m.items.assign(static_cast<std::size_t>(n) + 1, toolkit::MenuItem{});
    for (int k = 1; k <= n; ++k) {
        toolkit::MenuItem& it = m.items[static_cast<std::size_t>(k)];
        it.title = toolkit::fit(" " + std::to_string(k) + " ", 21);
        if (k <= 9) {  // one key for each of the first nine
            it.hotKey = std::to_string(k);
            it.hotKeyPos = 2;
        }
        it.help = toolkit::fit(vga::cp(seriesHelp(file.series[static_cast<std::size_t>(k - 1)],
                                                  static_cast<std::size_t>(k))),
                               80);
    }
    return m;
}

int chooseSeries(toolkit::Ui& ui, const XryFile& file) {
    const toolkit::Menu m = seriesMenu(file);
    vga::SavedRect under = toolkit::saveUnderPullDown(ui.screen, m.header);
    const int chosen = toolkit::runChoiceList(ui, m.header, m.items, 1);
    toolkit::restoreAndRelease(ui.screen, under);
    return chosen < 1 ? -1 : chosen - 1;
}

std::string offeredName(const std::string& stored) {
    // A typed name never holds ":" (the drive letter is refused), so the
    // first one starts the series number.
    return stored.substr(0, stored.find(':'));
}

ReadOutcome readMeasurement(core::ProgramState& st, toolkit::Ui& ui, ByteReader& in,
                            platform::DosFile& file, SpectrumSlot& slot, const std::string& typed) {
    XryFile x;
    XryProblem problem;
    bool parsed = false;
    {
        ReadingBox box(ui.screen);
        parsed = parseXry(in, x, problem);
    }
    // The end of the data may come from a failing disk.
    if (file.lastReadError() != 0) {
        core::raiseError(st, ui, file.lastReadError());
        return ReadOutcome::Failed;
    }
    if (!parsed) {
        core::raiseError(st, ui, problem.code);
        return ReadOutcome::Failed;
    }

    int series = 0;
    if (x.series.size() > 1) {
        series = chooseSeries(ui, x);
        if (series < 0) return ReadOutcome::Cancelled;
    }

    XryPoints points;
    int code = 0;
    if (!seriesPoints(x, series, core::maxSpectrumPoints, points, code)) {
        core::raiseError(st, ui, code);
        return ReadOutcome::Failed;
    }
    const int n = points.size();
    if (points.cut) {
        toolkit::showMessage(ui, vga::cp(" No hay más espacio de memoria. Fichero truncado a") +
                                     core::intToText(n) + vga::cp(" puntos."));
    }
    if (n < 2) {
        toolkit::showMessage(ui, vga::cp(kFewPointsMessage));
        return ReadOutcome::Failed;
    }

    storeSpectrum(slot, true, points,
                  x.series.size() > 1 ? typed + ":" + std::to_string(series + 1) : typed);
    return ReadOutcome::Read;
}

}  // namespace files
