// The errors met by one run of a command.
#pragma once

#include <set>

#include "core/errors.h"
#include "core/state.h"
#include "toolkit/ui.h"

namespace analysis {

// The first error of each code is raised under the policy in force (and
// shown when the policy shows errors); the same code met again later in the
// run is only recorded. A command that fails the same way at every point,
// such as a thickness of 0 dividing by zero for each of 609 points, thus
// shows its message once.
class RunErrors {
  public:
    RunErrors(core::ProgramState& st, toolkit::Ui& ui) : st_(st), ui_(ui) {}

    // Code 0 does nothing.
    void raise(int code) {
        if (code == 0) return;
        if (raised_.insert(code).second)
            core::raiseError(st_, ui_, code);
        else
            core::recordError(st_, code);
    }

  private:
    core::ProgramState& st_;
    toolkit::Ui& ui_;
    std::set<int> raised_;
};

}  // namespace analysis
