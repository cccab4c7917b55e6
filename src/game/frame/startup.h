// The game's start-up: sprites (first run only), rank names, the hand-off file, the game data
// file, the delay, the starting level and bonus, the monitor type and the random seed.
#pragma once

#include "game/program.h"

namespace game {

// Runs the start-up. Its three refusal screens end the program: the missing-file screen
// ("STOP in line 35007"), the hand-off screen ("STOP in line 35105") and the game-file screen.
void StartUp(Game& g);

}  // namespace game
