// The exit question of the main menu.
#include "app/exit.h"

#include "toolkit/menu.h"
#include "toolkit/message_box.h"
#include "toolkit/text.h"
#include "toolkit/texts.h"
#include "vga/cp437.h"

namespace app {

using core::ProgramState;

namespace {
const char* const kQuestion = " ¿Salir del programa? (S/N)....... ";
}  // namespace

bool exitConfirmation(ProgramState& st, toolkit::Ui& ui) {
    vga::Screen& s = ui.screen;
    const std::string question = toolkit::say(ui.texts, kQuestion);
    const toolkit::SaveRect r =
        toolkit::frameSaveRect(15, 22, static_cast<int>(question.size()) + 2, 1, 7);
    st.saveBuffer2 = s.saveRect(r.x1, r.y1, r.x2, r.y2);
    toolkit::drawLabelBox(s, question, 15, 23, 4, 12, 1, 14, 7);

    const std::string key = ui.waitKey();
    if (toolkit::isYes(question, key)) {
        // The image memory is released once, here; the screen is left as it
        // is, since the program leaves the graphics mode next.
        if (!st.imageReleased) {
            st.imageMemory.clear();
            st.imageMemory.shrink_to_fit();
            st.imageReleased = true;
        }
        st.saveBuffer2.release();
        st.menus.mainMem.current = -1;
        st.exitRequested = true;
        return true;
    }

    toolkit::restoreAndRelease(s, st.saveBuffer2);
    st.menus.mainMem.current = 0;
    return false;
}

}  // namespace app
