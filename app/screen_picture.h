// F12: a picture of the screen for a lab report.
#pragma once

#include "core/state.h"
#include "toolkit/ui.h"

namespace app {

// Saves the screen as it stands as a PNG in the results folder of drive C:
// under the first free name of KELV0001.PNG ... KELV9999.PNG, and says in
// the window title what it wrote, or why it could not (with the bell).
// Neither the screen nor the state changes.
void saveScreenPicture(const core::ProgramState& st, toolkit::Ui& ui);

// Makes F12 save a picture wherever the program waits for a key, while the
// object lives.
class PictureKey {
  public:
    PictureKey(const core::ProgramState& st, toolkit::Ui& ui);
    ~PictureKey();
    PictureKey(const PictureKey&) = delete;
    PictureKey& operator=(const PictureKey&) = delete;

  private:
    toolkit::Ui& ui_;
};

}  // namespace app
