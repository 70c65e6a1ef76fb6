#include "graphs/axes.h"

namespace graphs {

// Axes come with the graph window.
void drawAxes(toolkit::Ui&, int, int, int, int, float, float, float, float, const std::string&,
              const std::string&, const PlotStyle&) {}

}  // namespace graphs
