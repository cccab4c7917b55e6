// WallTimer: closes the arena from the top and the bottom, one row each per period of clock
// ticks, from the 18.2 Hz clock tick, independently of the game loop. It holds while a pod is on
// screen (the hold flag) and paints new wall rows as copies of screen row 0.
#pragma once

#include "game/program.h"

namespace game {

// Hooks the routine into the clock tick if it is not hooked yet, stores where the rate, the two
// bounds and the hold flag live, sets period and countdown, and leaves the routine disabled.
void WallTimerInstall(Game& g, const Int* rate, Int* top, Int* bottom, const Int* hold);
void WallTimerEnable(Game& g);
void WallTimerDisable(Game& g);
// Whether the routine is enabled (it moves the walls when it is also hooked).
bool WallTimerEnabled(const Game& g);
// Unhooks the routine; harmless when it is not hooked.
void WallTimerRemove(Game& g);

}  // namespace game
