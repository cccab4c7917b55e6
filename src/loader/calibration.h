// The joystick calibration (menu key F7) and the settings file "STICK.DAT".
#pragma once

#include <string>

#include "loader/program.h"

namespace loader {

// The F7 handler: the calibration screen, the button and the five stick positions, then
// "STICK.DAT"; ends by asking the menu to go back through the sign-in screen.
void calibrateJoystick(Loader& l);

struct DirectionTest {
    std::string op;  // ">" or "<"
    Int limit = 0;
};
// Two thirds of the way from the centre to the extreme, with the comparison that tells the
// direction; prints both at the cursor.
DirectionTest makeDirectionTest(Loader& l, int extreme, int centre);

}  // namespace loader
