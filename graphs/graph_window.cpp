#include "graphs/graph_window.h"

namespace graphs {

// The graph window is drawn by the next stage of the program; until then the
// window stays empty and the limits keep their values.
void drawGraphWindow(core::ProgramState&, toolkit::Ui&) {}
void initLimits(core::ProgramState&) {}
std::int16_t nextGraph(const core::ProgramState& st) {
    return st.graphState;
}

}  // namespace graphs
