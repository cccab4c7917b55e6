// The options menu: the full drawing, the values redrawn after every handled key, and the F1-F8
// handlers. The menu's own flow only draws and waits on menuEvents.
#pragma once

#include "loader/program.h"

namespace loader {

// Draws the menu and waits; returns only when a calibration asks to go back through the
// sign-in screen (skipNameEntry set).
void runOptionsMenu(Loader& l);
void drawMenu(Loader& l);
void drawMenuValues(Loader& l);

}  // namespace loader
