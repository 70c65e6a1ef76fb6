// The record of what was computed, for the lab report: one section per
// result a command showed, with the figures drawn from the same points, the
// fits with their parameters, correlations and chi2, the comparison with the
// tables, the parameters in force, the warnings shown, the files read and
// the journal lines of the result. It holds no screen and no language: the
// texts are the program's Spanish (translated when the report is written)
// unless a member says otherwise.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace core {

// One result. `quantity` is a fixed identifier (S, Ck, chi2_ndf,
// lambda_mean, mu_mean, lambda_K, lambda_K_fit, intensity, peak_centre, and
// those later commands add); sigma NaN is written as an empty field.
struct JournalEntry {
    std::string quantity;
    double value = std::numeric_limits<double>::quiet_NaN();
    double sigma = std::numeric_limits<double>::quiet_NaN();
    std::string unit;  // UTF-8: "pm", "1/cm", "1/s*pm", "" for a number
    std::string note;  // UTF-8, free text
    // The value is a single of the program: written as the shortest text
    // that reads back as that single.
    bool single = false;
};

// Where the results of one command came from: the spectra (SpectrumSource
// bits of core/state.h, both by default; a spectrum not named, or not
// loaded, leaves its column empty) and the chosen stretch in the abscissa of
// the graph it was chosen on (the abscissae are singles of the program, and
// written as such).
struct JournalStretch {
    std::int16_t spectra = 3;         // FROM_BOTH
    const char* abscissa = "lambda";  // "lambda" or "angle"
    double from = std::numeric_limits<double>::quiet_NaN();
    double to = std::numeric_limits<double>::quiet_NaN();
};

// How the points of a series are drawn.
enum class SeriesStyle : std::uint8_t {
    Data,       // a mark per point, an error bar per sigma
    Fit,        // the fitted curve: a line
    Tabulated,  // the values of the tables: a dashed line
    Reference,  // a spectrum under a computed curve: a thin line
    Other,      // further measured points (a second spectrum): marks, no line
};

struct ReportPoint {
    double x = 0, y = 0;
    double sigma = std::numeric_limits<double>::quiet_NaN();  // of y; NaN: none
};

struct ReportSeries {
    std::string name;  // UTF-8, in the key, translated when the catalogue has it ("" none)
    SeriesStyle style = SeriesStyle::Data;
    std::vector<ReportPoint> points;
};

// A vertical mark with its label (a line of the spectrum with its order).
struct ReportMark {
    double x = 0;
    std::string label;  // UTF-8, shown as is
};

struct ReportFigure {
    std::string title;           // Spanish, translated when written
    std::string names;           // the files after the title (UTF-8, as is)
    std::string xLabel, yLabel;  // Spanish with the unit, translated when written
    std::vector<ReportSeries> series;
    std::vector<ReportMark> marks;
    // The stretch of the fit, shaded; NaN: none.
    double stretchFrom = std::numeric_limits<double>::quiet_NaN();
    double stretchTo = std::numeric_limits<double>::quiet_NaN();
    // The residuals (data - fit, with the data's sigma) in the panel under
    // the figure; empty: no panel.
    std::vector<ReportPoint> residuals;
};

struct ReportParameter {
    std::string name;  // as in the formula (UTF-8, as is)
    std::string unit;  // UTF-8
    double value = std::numeric_limits<double>::quiet_NaN();
    double sigma = std::numeric_limits<double>::quiet_NaN();
};

struct ReportFit {
    std::string title;  // Spanish, translated when written
    std::string model;  // the formula, UTF-8 as is
    std::vector<ReportParameter> parameters;
    // Row by row, parameters x parameters; empty when unknown.
    std::vector<double> correlation;
    double chi2 = std::numeric_limits<double>::quiet_NaN();
    int ndf = 0;
    double pValue = std::numeric_limits<double>::quiet_NaN();  // weighted fits
    int points = 0;
    bool weighted = false;
    // The sigmas were multiplied by sqrt(chi2/ndf) (the scatter exceeds them).
    double scale = 1;
};

// A measured value beside the tabulated one.
struct ReportComparison {
    std::string quantity;  // UTF-8 as is ("λ K alfa", "S", "h")
    std::string unit;      // UTF-8
    double measured = std::numeric_limits<double>::quiet_NaN();
    double sigma = std::numeric_limits<double>::quiet_NaN();
    double tabulated = std::numeric_limits<double>::quiet_NaN();
    std::string source;  // UTF-8 as is ("xraylib", "CODATA 2018")
};

// A parameter in force: its name (Spanish, translated when written) and
// its value as text (UTF-8, with its unit).
struct ReportSetting {
    std::string name, value;
};

// A file read: its name, the series taken (UTF-8; "" for the whole file)
// and the CRC-32 of its bytes (when known).
struct ReportFile {
    std::string name, series;
    std::uint32_t crc32 = 0;
    bool crcKnown = false;
};

struct ReportSection {
    std::string title;  // Spanish, translated when written
    std::string time;   // ISO 8601 local time of the result
    std::vector<ReportFigure> figures;
    std::vector<ReportFit> fits;
    std::vector<ReportComparison> comparisons;
    std::vector<ReportSetting> settings;
    // The warnings as the screen showed them (UTF-8, in the run's language).
    std::vector<std::string> warnings;
    std::vector<ReportFile> files;
    // The journal lines of the result, as KELVANO.CSV got them.
    JournalStretch stretch;
    std::vector<JournalEntry> entries;
};

// The residuals of the points of `data` whose x lies in [from, to] (all of
// them for NaN ends) against the line through the points of `fit` (sorted
// by x), read by linear interpolation; a point outside the fit's x range has
// none.
std::vector<ReportPoint> residualsAgainst(const std::vector<ReportPoint>& data,
                                          const std::vector<ReportPoint>& fit, double from,
                                          double to);

}  // namespace core
