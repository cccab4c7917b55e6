// The title screen before the sign-in and the animated intro before the game (first runs only).
#pragma once

#include "loader/program.h"

namespace loader {

void showTitleScreen(Loader& l);
// Ends by starting the game; never returns.
[[noreturn]] void playIntro(Loader& l);

}  // namespace loader
