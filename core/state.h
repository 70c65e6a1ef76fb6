// The program state: one object, created at start-up, passed by reference to
// everything that reads or changes it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/drive_c.h"
#include "toolkit/entry_field.h"
#include "toolkit/menu.h"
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
};

enum AbscissaMode : std::int16_t { ABSCISSA_LAMBDA = 0, ABSCISSA_ANGLE = 1 };

enum class ErrorPolicy { Startup, Reporting, Calculation };

struct SpectraStore {
    PointArray unattLambda{}, attLambda{}, unattRate{}, attRate{}, segX{}, segY{}, curveLambda{},
        curveLnLambda{}, transmission{}, attenCoef{}, lnAttenCoef{}, unattAngle{}, attAngle{},
        derivLambda{}, derivAngle{}, derivValue{}, derivRate{}, workX{}, workY{};
};

struct AnalysisParams {
    float backgroundUnatt = 0;  // f1, 1/s
    float backgroundAtt = 0;    // f2, 1/s
    float zeroError = 0;        // pm
    float constantF = 1.00068f;
    float relativeShift = 0;           // pm
    float absorberThickness = 0.005f;  // cm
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

struct Menus {
    toolkit::Menu mainBar, fileName, fichero, leer, parametros, paramEntry, graficos, calcular,
        abscisa, espectro;
    MenuMemory mainMem, ficheroMem, leerMem, parametrosMem, graficosMem, calcularMem;
};

struct ProgramState {
    SpectraStore store;
    std::int16_t attCount = 0, unattCount = 0, curveCount = 0, derivCount = 0, workCount = 0;

    std::int16_t attLoaded = 0, unattLoaded = 0;
    std::int16_t graphState = GRAPH_NONE;
    std::int16_t transmissionDone = 0, attenCoefDone = 0, lambdaLawDone = 0, derivativeDone = 0;
    std::int16_t derivativeSource = 0;
    std::int16_t abscissaMode = ABSCISSA_LAMBDA;

    AnalysisParams params;
    WindowLimits limits;
    PlotFrame plotFrame;
    Config config;

    // File names as typed (CP437), without directory.
    std::string attFileName, unattFileName, lastOutputName;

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
};

}  // namespace core
