// The frame, background, zero lines, ticks, number labels and titles of the
// plot area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/ui.h"

namespace graphs {

using PlotStyle = std::array<std::int16_t, 15>;

// Beeps and draws nothing when either range is empty.
void drawAxes(toolkit::Ui& ui, int left, int top, int right, int bottom, float xMin, float yMin,
              float xMax, float yMax, const std::string& xTitle, const std::string& yTitle,
              const PlotStyle& style);

}  // namespace graphs
