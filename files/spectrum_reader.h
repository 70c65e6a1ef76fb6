// Reading one spectrum file into the store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/state.h"
#include "toolkit/ui.h"

namespace files {

// The variables of one spectrum (attenuated or unattenuated).
struct SpectrumSlot {
    std::int16_t& count;
    std::string& name;
    std::int16_t& loaded;
    core::PointArray& lambda;
    core::PointArray& angle;
    core::PointArray& rate;
};
SpectrumSlot attenuatedSlot(core::ProgramState& st);
SpectrumSlot unattenuatedSlot(core::ProgramState& st);

// The name dialog, the layout check and the reading. Returns ok.
bool readSpectrum(core::ProgramState& st, toolkit::Ui& ui, SpectrumSlot slot);

// Layout rules, usable alone.
bool isDataLine(std::string_view line);
// Maximal runs of codes 43..101 other than ','; at most 20.
std::vector<std::string> columnRuns(std::string_view line);

}  // namespace files
