// The spine of the game: the program start, the level and life set-up, and the tick loop.
#pragma once

#include "game/program.h"

namespace game {

// The program start: runs the start-up, arms F1-F3, sets up the screen and runs levels and
// lives until the game leaves through game over, the quit path or an error. Never returns.
[[noreturn]] void ProgramStart(Game& g);

}  // namespace game
