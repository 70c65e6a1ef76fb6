// The lab report's head for this program, and kelvano --report OUT.html
// FILE...: the automatic analyses of the files given (analysis/automatic.h)
// written as the report, with a table of the sections written.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/state.h"
#include "files/report_html.h"

namespace app {

// The date now and "kelvano VERSION".
files::ReportHead reportHead();

}  // namespace app
