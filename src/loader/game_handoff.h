// The two ways out of the menu: start the game (F5) and quit to the system (F6).
#pragma once

#include "loader/program.h"

namespace loader {

[[noreturn]] void startGame(Loader& l);
[[noreturn]] void quitToSystem(Loader& l);

}  // namespace loader
