#include "app/report_mode.h"

#include <ctime>

#include "core/journal.h"

#ifndef KELVANO_VERSION
#define KELVANO_VERSION "0.1.0"
#endif

namespace app {

files::ReportHead reportHead() {
    return {core::isoLocalTime(std::time(nullptr)), "kelvano " KELVANO_VERSION};
}

}  // namespace app
