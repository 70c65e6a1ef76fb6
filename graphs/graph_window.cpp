#include "graphs/graph_window.h"

namespace graphs {

// The graph window is drawn by the next stage of the program; until then the
// window stays empty and the limits keep their values.
void drawGraphWindow(core::ProgramState&, vga::Screen&) {}
void initLimits(core::ProgramState&) {}

}  // namespace graphs
