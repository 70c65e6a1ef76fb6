// The program state: one object, created at start-up, passed by reference to
// everything that reads or changes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/report.h"
#include "platform/drive_c.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
#include "toolkit/texts.h"
#include "vga/screen.h"

namespace core {

constexpr int pointCapacity = 610;
constexpr int maxSpectrumPoints = pointCapacity - 1;  // 609

// Indexes 0..610; index 0 is never used, points are 1..count.
using PointArray = std::array<float, pointCapacity + 1>;

// A computed point whose arithmetic failed holds no value: a quiet NaN.
// Plotting skips it (breaking the line), and limits, work lists, fits and
// results files leave it out.
constexpr float noValue = std::numeric_limits<float>::quiet_NaN();
inline bool hasValue(float v) {
    return v == v;
}

enum GraphState : std::int16_t {
    GRAPH_NONE = 0,
    GRAPH_SPECTRA = 1,
    GRAPH_TRANSMISSION = 2,
    GRAPH_ATTEN_COEF = 3,
    GRAPH_LAMBDA_LAW = 4,
    GRAPH_DERIVATIVE = 5,
    GRAPH_DUANE_HUNT = 6,
    GRAPH_MOSELEY = 7,
};

enum AbscissaMode : std::int16_t { ABSCISSA_LAMBDA = 0, ABSCISSA_ANGLE = 1 };

enum class ErrorPolicy { Startup, Reporting, Calculation };

// A point array without a value anywhere.
constexpr PointArray noValues() {
    PointArray a{};
    a.fill(noValue);
    return a;
}

// A point array of the program state, used as a PointArray is. It takes its
// memory when first written to: the state holds some forty of them, most
// never filled in a run, and until then each reads as all zeros (or, for
// an uncertainty, all noValue) from a constant array.
class PointStore {
  public:
    enum Start { Zeros, NoValues };
    PointStore() = default;
    explicit PointStore(Start start) : start_(start) {}
    PointStore(const PointStore& other) : start_(other.start_) {
        if (other.points_) points_ = std::make_unique<PointArray>(*other.points_);
    }
    PointStore(PointStore&&) noexcept = default;
    // Once written, an array keeps its memory (as a PointArray would) for
    // as long as the store lives.
    PointStore& operator=(const PointStore& other) {
        if (this == &other) return *this;
        start_ = other.start_;
        if (points_)
            *points_ = other.array();
        else if (other.points_)
            points_ = std::make_unique<PointArray>(*other.points_);
        return *this;
    }
    PointStore& operator=(PointStore&& other) noexcept {
        if (this == &other) return *this;
        start_ = other.start_;
        if (points_)
            *points_ = other.array();
        else
            points_ = std::move(other.points_);
        return *this;
    }
    PointStore& operator=(const PointArray& a) {
        array() = a;
        return *this;
    }
    ~PointStore() = default;

    const PointArray& array() const { return points_ ? *points_ : startValues(); }
    PointArray& array() {
        if (!points_) points_ = std::make_unique<PointArray>(startValues());
        return *points_;
    }
    operator const PointArray&() const { return array(); }
    operator PointArray&() { return array(); }

    const float& operator[](std::size_t i) const { return array()[i]; }
    float& operator[](std::size_t i) { return array()[i]; }
    static constexpr std::size_t size() { return pointCapacity + 1; }
    const float* data() const { return array().data(); }
    float* data() { return array().data(); }
    const float* begin() const { return data(); }
    const float* end() const { return data() + size(); }
    float* begin() { return data(); }
    float* end() { return data() + size(); }
    void fill(float v) { array().fill(v); }
    friend bool operator==(const PointStore& a, const PointStore& b) {
        return a.array() == b.array();
    }

  private:
    const PointArray& startValues() const;

    Start start_ = Zeros;
    std::unique_ptr<PointArray> points_;  // null: never written
};

// Where a graph or a file reads a column of points: a PointArray, a
// PointStore (read as it stands when read), or none.
class PointsRef {
  public:
    PointsRef() = default;
    PointsRef(std::nullptr_t) {}
    PointsRef(const PointArray* a) : array_(a) {}
    PointsRef(const PointStore* s) : store_(s) {}
    operator const PointArray*() const { return store_ ? &store_->array() : array_; }

  private:
    const PointArray* array_ = nullptr;
    const PointStore* store_ = nullptr;
};

inline const PointArray& PointStore::startValues() const {
    static constexpr PointArray kZeros{};
    static constexpr PointArray kNoValues = noValues();
    return start_ == Zeros ? kZeros : kNoValues;
}

// A measured spectrum, as a Leer command read it: points 1..count of angle
// (degrees), rate (1/s) and wavelength (pm).
struct Spectrum {
    PointStore angle, rate, lambda;
    std::int16_t count = 0;
    // The counting time of each point (s) when the file gives it (a series
    // of a measurement file does); noValue when it is not known (a text
    // file).
    float countingTime = noValue;
    // The file name as typed (CP437), without directory; with ":" and the
    // series number for one series of a measurement file of several.
    std::string fileName;
    std::int16_t loaded = 0;  // 1 once read
    // The tube voltage (kV) when the file gives it (a series of a
    // measurement file); noValue when it is not known.
    float tubeVoltage = noValue;
    // The 2d (pm) its wavelengths were worked out with when the file's own
    // angles were turned into them (a measurement file: its stored 2d, or the
    // crystal's for a file that stores 0); 0 when the file gave the
    // wavelengths (a text file), whose 2d the crystal chosen stands for.
    double twoD = 0;
    // Whether the file stores that 2d (a measurement file whose crystal line
    // does not give 0).
    bool twoDStored = false;
    // The CRC-32 of the file's bytes as they were read (for the report).
    std::uint32_t checksum = 0;
    bool checksumKnown = false;
};

// The spectra a curve came from (bits).
enum SpectrumSource : std::int16_t {
    FROM_NONE = 0,
    FROM_UNATTENUATED = 1,
    FROM_ATTENUATED = 2,
    FROM_BOTH = FROM_UNATTENUATED | FROM_ATTENUATED,
};

// A computed curve: points 1..count of (x, y) and dy, the uncertainty of y.
// A point whose arithmetic failed holds noValue in y; dy holds noValue
// where no uncertainty has been worked out.
struct Curve {
    PointStore x, y, dy{PointStore::NoValues};
    std::int16_t count = 0;
    std::int16_t from = FROM_NONE;
};

// What the Calcular commands computed.
struct Curves {
    Curve transmission;  // x: corrected wavelength (pm), y: T = r'/R'
    Curve attenCoef;     // x: the same wavelengths, y: mu = -ln(T)/d (1/cm)
    Curve lambdaLaw;     // x: ln(wavelength), y: ln(mu)
    // The tabulated mu = rho (mu/rho)(hc / lambda) of the absorber at the
    // wavelengths of attenCoef (1/cm); count 0 without an absorber.
    Curve attenCoefTable;
    // x: the abscissa in force when it was computed, y: dR'/dx; from one
    // spectrum, of which `derivativeOf` keeps the points as they were (the
    // abscissae of both modes and the rates drawn under the curve).
    Curve derivative;
    Spectrum derivativeOf;
    // Duane-Hunt: x 1 / U (1/kV), y lambda_min (pm), dy its sigma, one point
    // per series that gave a limit; the fitted line lambda_min = k / U + l0
    // as two points at the ends; the measurement files' names as typed or
    // marked in the list (the first is offered next time).
    Curve duaneHunt, duaneHuntLine;
    std::vector<std::string> duaneHuntFiles;
    // Moseley: x Z, y sqrt(E_K / eV), dy its sigma, one point per K edge
    // measured; the tabulated edges of the same elements; the fitted line
    // sqrt(E) = sqrt(R_inf) (Z - s) as two points at the ends.
    Curve moseley, moseleyTable, moseleyLine;
};

struct AnalysisParams {
    float backgroundUnatt = 0;  // f1, 1/s
    float backgroundAtt = 0;    // f2, 1/s
    float zeroError = 0;        // pm
    float constantF = 1.00068f;
    float relativeShift = 0;           // pm
    float absorberThickness = 0.005f;  // cm
    // G was entered (Parámetros) or taken from Espesor: until then it is
    // the demo foil's default, and the results that use it say so.
    bool thicknessEntered = false;
    // Tiempo de medida: the counting time per point (s) of a spectrum whose
    // file does not give one; 0: unknown.
    float countingTime = 0;
};

// What the measured values are compared with: the absorber's material,
// the analyser crystal and the anode. Texts are ASCII as typed. The crystal
// and the anode are the defaults until the user sets them (a Parámetros
// entry taken, --crystal, --anode); until then the line analyses may find
// them from the data.
struct ReferenceParams {
    std::string absorber;     // element symbol or chemical formula; "" none
    float density = noValue;  // g/cm^3; noValue until known
    std::string crystal = "NaCl";
    double crystalTwoD = 564.02;  // pm
    std::string anode = "Mo";
    bool crystalSet = false, anodeSet = false;  // by the user
};

struct WindowLimits {
    float xMin = 1e38f, xMax = -1e38f, yMin = 0, yMax = -1e38f;
};

struct PlotFrame {
    std::int16_t left = 120, top = 85, right = 580, bottom = 395;
};

struct Config {
    std::string spectraDir, resultsDir;  // CP437
    std::int16_t markerSize = 0;
    std::int16_t reportCalcErrors = 0;
};

// A menu's memory between openings: the current-item word (-1: close) and
// the selected-hot-key text.
struct MenuMemory {
    int current = 1;
    std::string hotKey;
};

// Everything of the menus but the bar: the pull-downs and the boxes.
struct MenuBoxes {
    toolkit::Menu fileName, fichero, leer, parametros, paramEntry, graficos, calcular, abscisa,
        espectro;
};

struct Menus {
    toolkit::Menu mainBar;
    MenuMemory mainMem, ficheroMem, leerMem, parametrosMem, graficosMem, calcularMem;

    // The pull-downs and boxes, made from the tables (core/menus.cpp) in the
    // language of buildMenus when first asked for: a start shows the bar
    // alone, and a run that takes no key needs nothing else.
    MenuBoxes& boxes() const;

    const toolkit::Texts* texts = nullptr;  // the language buildMenus was given
    mutable std::optional<MenuBoxes> built;
};

struct GraphKindTable;  // core/graph_kinds.h

struct ProgramState {
    Spectrum unattenuated, attenuated;
    Curves curves;
    // The number of points of the last work list (or of the last results
    // file written); the list itself belongs to the command that made it.
    std::int16_t workCount = 0;

    std::int16_t graphState = GRAPH_NONE;
    // The graph kinds graphState chooses from; nullptr: the program's own
    // (core::graphKinds()).
    const GraphKindTable* graphKinds = nullptr;
    std::int16_t transmissionDone = 0, attenCoefDone = 0, lambdaLawDone = 0, derivativeDone = 0;
    std::int16_t duaneHuntDone = 0;
    std::int16_t moseleyDone = 0;
    std::int16_t abscissaMode = ABSCISSA_LAMBDA;
    // Barras de error: the graphs draw +-sigma at each point that has one.
    bool errorBars = false;

    AnalysisParams params;
    ReferenceParams reference;
    WindowLimits limits;
    PlotFrame plotFrame;
    Config config;

    // The name of the last results file, as typed (CP437).
    std::string lastOutputName;
    // The name of the last CSV export, as typed (CP437).
    std::string lastExportName;
    // The name of the last report written, as typed (CP437; "": none yet).
    std::string lastReportName;
    // Calcular, Beer-Lambert: the last measurement file read, as typed
    // (CP437), and the absorber's thickness per degree of its positions
    // last given (mm).
    std::string beerLambertFile;
    double beerLambertPerDegree = 0.05;

    // The texts of the screen in the language of the run (empty: Spanish);
    // the Ui points at them (toolkit::Ui::texts).
    toolkit::Texts texts;

    // The last notice of the program in the window title (UTF-8), such as
    // " 231 puntos leídos de MO35KV.DAT" after a read.
    std::string notice;

    // Error cells and the policy in force.
    std::int16_t lastError = 0, ioError = 0;
    ErrorPolicy errorPolicy = ErrorPolicy::Startup;

    std::array<std::int16_t, 15> plotStyle{2, 6, 2, 7, 14, 14, 12, 6, 2, 1, 9, 9, 4, 4, 2};
    toolkit::EntryStyle entryStyle{2, 0, 2, 9, 0, 0, 0, 0, 0, 0};

    Menus menus;

    // The two screen-save buffers: under a first-level pull-down, and under
    // a second-level box.
    vga::SavedRect saveBuffer1, saveBuffer2;

    // Image memory: the word read from the inter-application area, and the
    // program's own copy of the title font image (16384 bytes, zero when the
    // file was not found).
    std::uint16_t imageSegment = 0;
    std::vector<std::uint8_t> imageMemory = std::vector<std::uint8_t>(16384, 0);
    bool imageReleased = false;

    platform::DriveC drive;

    // Set when the exit question was answered with S.
    bool exitRequested = false;

    // What the commands computed since the start, one section per result,
    // for the lab report (Fichero, Informe).
    std::vector<ReportSection> report;
};

}  // namespace core
