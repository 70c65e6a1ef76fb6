#include "graphs/plot.h"

namespace graphs {

// Drawing of curves comes with the graph window.
void plotSeries(vga::Screen&, float&, float&, float&, float&, int, int, int, int,
                const core::PointArray&, const core::PointArray&, int, int, int, int,
                std::int16_t& error) {
    error = 0;
}
void drawMarker(vga::Screen&, int, int, int, int, int) {}

}  // namespace graphs
