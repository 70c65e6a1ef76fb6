// The sections of the lab report (core/report.h) from the results the
// commands show: each result box adds one to the state, with the journal
// lines it wrote, the graph shown and what the command adds (its fit, the
// comparison with the tables), the parameters in force, the warnings and
// the files read. The command line builds its sections with the same
// functions from the same numbers.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "analysis/duane_hunt_pipeline.h"
#include "analysis/moseley_pipeline.h"
#include "analysis/results.h"
#include "core/report.h"
#include "core/state.h"
#include "science/least_squares.h"

namespace analysis {

// The section of a result, as showResults records it.
core::ReportSection sectionOf(const core::ProgramState& st, const Results& results);
// sectionOf, added to st.report.
void recordSection(core::ProgramState& st, const Results& results);
// A section of a graph alone (the transmission, the attenuation
// coefficient), without a result box.
void recordGraphSection(core::ProgramState& st, const char* experiment);

// The parameters in force (E, F, G, the backgrounds, the counting times,
// crystal, anode, absorber, the tables), their values in the run's language.
std::vector<core::ReportSetting> settingsInForce(const core::ProgramState& st);
// The spectra of `spectra` (SpectrumSource bits) that are loaded, with the
// series and the CRC-32 of their files.
std::vector<core::ReportFile> spectraRead(const core::ProgramState& st, std::int16_t spectra);

// A fit of the toolkit as the report gives it: its parameters named
// (name, unit) in the order of its values, their sigmas times `scale`,
// correlations, chi2, ndf, the p-value of a weighted fit, the points.
core::ReportFit reportFit(const science::FitReport& report, const char* title, std::string model,
                          const std::vector<std::pair<std::string, std::string>>& parameters,
                          double scale = 1);

// The figure of the graph shown with the command's fit over it: the curve,
// its stretch and the residuals of the graph's points in the stretch.
core::ReportFigure figureWithFit(const core::ProgramState& st, const Results& results);

// The unattenuated spectrum with the lines found marked (name and order).
struct MarkedLine {
    double lambda = 0;  // pm, as measured
    int order = 1;
    std::string name;  // UTF-8
};
core::ReportFigure lineSpectrumFigure(const core::ProgramState& st,
                                      const std::vector<MarkedLine>& lines);

// The figures of Duane-Hunt over measurement files: lambda_min against
// 1/U with the fitted line and its residuals, then each series' onset with
// its flank's line and background.
std::vector<core::ReportFigure> duaneHuntFigures(std::span<const DuaneHuntFile> files,
                                                 const DuaneHuntResult& dh,
                                                 const core::ReferenceParams& reference);

// The comparison of the journal's `measured` value with its `table` value,
// when the results hold both, the tables' source being xraylib.
void compareWithTable(Results& results, const char* measured, const char* table,
                      std::string shownName, std::string unit);

// The source of the tabulated X-ray data, as the report names it.
std::string tableSource();

// Duane-Hunt's part of a section: its figures, the line's fit and the
// onset model's, h beside the tables, the files with their series.
void addDuaneHuntReport(std::span<const DuaneHuntFile> files, const DuaneHuntResult& dh,
                        const core::ReferenceParams& reference, Results& results);

// The result boxes (rows, journal lines and the report's part) of
// Duane-Hunt over measurement files and of Moseley over absorber scans, as
// the Calcular commands show them and kelvano --report writes them.
Results duaneHuntResults(std::span<const DuaneHuntFile> files, const DuaneHuntResult& dh,
                         const core::ReferenceParams& reference, const toolkit::Texts* texts);
Results moseleyResults(const MoseleyInput& in, const MoseleyResult& r, const toolkit::Texts* texts);
// Moseley's part: sqrt(E) on Z with the line, its residuals and the tables,
// the fit, R beside the tables, the scans read.
void addMoseleyReport(const MoseleyInput& in, const MoseleyResult& r, Results& results);

// The figure of a step fit of an edge: the points (rate or T against the
// angle, with sqrt(rate / dt) as sigma for a counting time dt), the fitted
// step over its window, shaded, its residuals, theta0 marked as `shell`.
core::ReportFigure stepEdgeFigure(std::span<const double> angle, std::span<const double> y,
                                  double countingTime, const science::StepEdge& step,
                                  std::string title, std::string names, std::string yLabel,
                                  const std::string& shell);
// Its fit: a, b, c, theta0 and w (`yUnit`: the unit of a and c).
core::ReportFit stepEdgeFit(const science::StepEdge& step, const std::string& yUnit);

// The tabulated value h (CODATA 2018, exact since 2019).
inline constexpr double kPlanckTable = 6.62607015e-34;
// The Rydberg energy (CODATA 2018), eV.
inline constexpr double kRydbergTable = 13.605693122994;

}  // namespace analysis
