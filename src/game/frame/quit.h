// The error screen and the quit path.
#pragma once

#include "game/program.h"
#include "services/errors.h"

namespace game {

// Shows the error and leaves through the quit path (which ends with the standard notice of the
// error, because it switches error trapping off while the error is being handled).
[[noreturn]] void ErrorScreen(Game& g, const pc::MachineError& error);
// Puts the machine back into plain 80-column text, deletes the hand-off file and ends.
[[noreturn]] void QuitPath(Game& g);

}  // namespace game
