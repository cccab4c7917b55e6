// Game over: the top-ten table of the rank and challenge level, the best score in the player
// records, and the end menu (restart, back to the loader, quit).
#pragma once

#include "game/program.h"

namespace game {

[[noreturn]] void GameOver(Game& g);

}  // namespace game
