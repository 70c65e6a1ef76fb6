// The spectrometer's own measurement files (.xry).
//
// A measurement file starts with the line XR01 and holds, by position: four
// axis blocks (an empty line, the axis name, its unit, a line of 12 or 16
// numbers), the line "S N" (series and rows), N rows of S rates (NAN where a
// series has no value), S parameter lines "U U' I dt dbeta" (or "0" for a
// series without values), the crystal line (its first number is 2d in pm, 0
// when none was entered), two tables ("C R" and R rows of C fields), four
// lines of four numbers, the display mode, a tag line, and K annotations
// after their count. Everything after the crystal line is only counted
// through, so that a damaged file is noticed.
//
// The angle of row i (0-based) is the start of the angle axis plus i times
// the step, which is the fourth number of the angle axis line or, where
// that is 0, the series' own angle step. The wavelength is 2d sin(angle).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/spectrum_reader.h"

namespace files {

// 2d of NaCl in pm, taken where the file stores 0.
constexpr double kNaClTwoD = 564.02;
// More series than this are taken as a damaged count.
constexpr int kMaxXrySeries = 999;
// Longest line looked at; a longer one is a damaged file.
constexpr std::size_t kMaxXryLine = 65536;

// The first line of a measurement file, without its line end.
bool isXryMagic(std::string_view firstLine);

// The first line of a file, looked at before the reader is chosen; the
// bytes taken for it are handed out again ahead of the rest.
class FirstLine {
  public:
    explicit FirstLine(ByteReader::Next source);
    // The line is XR01 (possibly with trailing blanks) and its end, or the
    // file's, was seen within the first 64 bytes.
    bool isMeasurement() const;
    // The line without its end, when that (or the file's) was seen within
    // the bytes looked at (4096); else empty.
    std::string_view text() const;
    // The next byte of the file from its start, or -1 at its end.
    int next();

  private:
    static constexpr std::size_t kMagicLook = 64, kLook = 4096;
    ByteReader::Next source_;
    std::string bytes_;
    std::size_t pos_ = 0;
    bool ended_ = false;  // the line end (or the file's end) was seen
};

struct XryValue {
    std::int32_t row;  // 0-based row of the value table
    float rate;        // 1/s
};

struct XrySeries {
    // Tube voltage (kV), emission current (mA) and counting time per step
    // (s), as the file writes them; empty for a series written as "0".
    std::string voltage, current, countingTime;
    double angleStep = 0;  // degrees
    // The values that are not NAN, in row order, as many as the parse
    // keeps (see parseXry).
    std::vector<XryValue> values;
    std::int64_t valueCount = 0;  // all values that are not NAN
};

struct XryFile {
    double angleStart = 0, angleAxisStep = 0;  // fields 1 and 4 of the angle axis line
    double twoD = 0;                           // pm as stored; 0: none entered
    std::int64_t rows = 0;
    std::vector<XrySeries> series;
    // The CRC-32 of the file's bytes, set by whoever read them (the report
    // gives it); not known from the parser alone.
    std::uint32_t checksum = 0;
    bool checksumKnown = false;
};

// Why a file was refused: the program's error code (13 a line that does
// not hold what belongs there, 62 the file ends early, or a read error of
// the disk), the 1-based line, and a short reason in English for the
// command line.
struct XryProblem {
    int code = 0;
    long line = 0;
    std::string reason;
};

// Reads a whole measurement file, first line included. False on a damaged
// file, with `problem` filled. Of each series at most `keep` values are
// kept (all are counted): by default one beyond the points a spectrum can
// hold, so that a longer series is known to be cut.
constexpr std::size_t kKeepForSpectrum = kMaxPoints + 1;
bool parseXry(ByteReader& in, XryFile& file, XryProblem& problem,
              std::size_t keep = kKeepForSpectrum);

// The points of one series (0-based), at most `limit` of them; `cut` tells
// that the series holds more. False with `code` 6 when an angle or a
// wavelength does not fit single precision.
struct XryPoints : SpectrumPoints {
    bool cut = false;
};
// The wavelengths come from usedTwoD(file, crystalTwoD).
bool seriesPoints(const XryFile& file, int series, int limit, XryPoints& points, int& code,
                  double crystalTwoD = kNaClTwoD);

// The 2d used for the wavelengths: the stored one, or for a file that
// stores 0 the crystal's (NaCl's unless another crystal is chosen).
double usedTwoD(const XryFile& file, double crystalTwoD = kNaClTwoD);

}  // namespace files
