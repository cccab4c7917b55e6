// The files the programs keep for the players in the play folder, as an export carries them and
// an import brings them back: USER.DAT, CHAIN.DAT, STICK.DAT and the marker RGB here, and the
// game's top-ten tables (game/game.h). An imported file must read as the programs read it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "services/machine.h"

namespace shared {

// For USER.DAT, CHAIN.DAT, STICK.DAT and RGB (names in any case): reads the file `name` of
// `machine`'s folder as the programs read it and gives 0, or the number of the error that stops
// the reader. Nothing for any other name. USER.DAT is read as the sign-in reads it, CHAIN.DAT as
// the game reads it at its start, STICK.DAT as the loader reads it at its start; the marker
// counts by its presence alone. `machine` runs no program: a machine of its own for the check.
std::optional<int> checkSharedFile(pc::Machine& machine, std::string_view name);

// Runs a reader's `step` on a machine that runs no program, its errors trapped: 0 when it read
// through, else the number of the error that stopped it. Whatever the file holds, it throws
// nothing of the machine's.
int readerError(pc::Machine& machine, const std::function<void()>& step);

}  // namespace shared
