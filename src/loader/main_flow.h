// The loader's spine: the start-up in its fixed order, the title screen on a first run, the
// sign-in and the options menu, which end with the start of the game or a quit.
#pragma once

#include "loader/program.h"

namespace loader {

// Runs the loader from its first step; never returns normally (hand-off, end or stop).
void runLoader(Loader& l);
// Start-up step 1: the challenge names and the rank colours and names from the constant data.
void loadTables(Loader& l);
// Start-up step 8: reads line 1 of the hand-off file back and deletes it when it is there.
void readHandOffFile(Loader& l);

}  // namespace loader
