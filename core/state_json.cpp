// The program state as one flat JSON object. Texts are turned from CP437
// into UTF-8; singles are written as the shortest decimal that reads back as
// the same single (1.00068f gives 1.00068, not 1.00068002939224).
#include "core/state_json.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/float_chars.h"
#include "vga/cp437.h"

namespace core {

namespace {

nlohmann::json single(float v) {
    char buf[64];
    auto [end, ec] = platform::singleChars(buf, buf + sizeof buf, v);
    // A null pointer becomes JSON null, so the key stays in the object and only its value is
    // missing.
    if (ec != std::errc()) return nullptr;
    double d = 0;
    auto parsed = platform::doubleFromChars(buf, end, d);
    if (parsed.ec != std::errc()) return nullptr;  // inf and nan: JSON has neither
    return d;
}

}  // namespace

// The object sorts its keys by name, so the order of the lines below does not show in the output.
// Folder and file names must go through toUtf8, because dump() throws on bytes that are not valid
// UTF-8, such as the single byte 0xA4 that is ñ in code page 437.
std::string stateJson(const ProgramState& st, long bells) {
    nlohmann::json j = nlohmann::json::object();
    j["attLoaded"] = st.attenuated.loaded;
    j["unattLoaded"] = st.unattenuated.loaded;
    j["graphState"] = st.graphState;
    j["transmissionDone"] = st.transmissionDone;
    j["attenCoefDone"] = st.attenCoefDone;
    j["lambdaLawDone"] = st.lambdaLawDone;
    j["derivativeDone"] = st.derivativeDone;
    j["derivativeSource"] = st.curves.derivative.from;
    j["abscissaMode"] = st.abscissaMode;
    j["attCount"] = st.attenuated.count;
    j["unattCount"] = st.unattenuated.count;
    j["curveCount"] = st.curves.transmission.count;
    j["derivCount"] = st.curves.derivative.count;
    j["workCount"] = st.workCount;
    j["backgroundUnatt"] = single(st.params.backgroundUnatt);
    j["backgroundAtt"] = single(st.params.backgroundAtt);
    j["zeroError"] = single(st.params.zeroError);
    j["constantF"] = single(st.params.constantF);
    j["relativeShift"] = single(st.params.relativeShift);
    j["absorberThickness"] = single(st.params.absorberThickness);
    j["thicknessEntered"] = st.params.thicknessEntered;
    j["xMin"] = single(st.limits.xMin);
    j["xMax"] = single(st.limits.xMax);
    j["yMin"] = single(st.limits.yMin);
    j["yMax"] = single(st.limits.yMax);
    j["spectraDir"] = vga::toUtf8(st.config.spectraDir);
    j["resultsDir"] = vga::toUtf8(st.config.resultsDir);
    j["markerSize"] = st.config.markerSize;
    j["reportCalcErrors"] = st.config.reportCalcErrors;
    j["attFileName"] = vga::toUtf8(st.attenuated.fileName);
    j["unattFileName"] = vga::toUtf8(st.unattenuated.fileName);
    j["lastOutputName"] = vga::toUtf8(st.lastOutputName);
    j["notice"] = st.notice;
    j["lastError"] = st.lastError;
    j["ioError"] = st.ioError;
    // The count comes from the caller, unlike the other values, which are read from `st`.
    j["bells"] = bells;
    return j.dump(2) + "\n";
}

}  // namespace core
