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

// The menu keys stay armed to the end of the loader, through the game's start, the intro and
// the calibration. While the loader writes one change of its files (a player's record and the
// count, the hand-off file, STICK.DAT) the quit key waits: taken in between, it ended the loader
// with the change half made. A press is taken as soon as the change is whole.
void holdQuitKey(Loader& l, bool held);
// The quit is final: the other menu keys are switched off as it begins, so that none of them
// (the game's start, the calibration, a redraw on the quit's screen) runs in its place.
void menuKeysOffForQuit(Loader& l);

}  // namespace loader
