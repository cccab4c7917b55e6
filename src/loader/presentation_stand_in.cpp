// Temporary stand-ins for the title screen, the intro and the calibration until their own
// module lands; weak, so the real routines replace them.
#include "loader/calibration.h"
#include "loader/title_intro.h"
#include "services/machine.h"

namespace loader {

__attribute__((weak)) void showTitleScreen(Loader& l) { l.m.display.setColour(9, 0, 0); }

__attribute__((weak)) void playIntro(Loader& l) { l.m.handOff("bik1"); }

__attribute__((weak)) void calibrateJoystick(Loader& l) {
    l.state.skipNameEntry = kTrue;
    ++l.state.menuEvents;
}

}  // namespace loader
