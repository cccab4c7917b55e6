// The files the programs keep for the players in the play folder, as an export carries them and
// an import brings them back: USER.DAT, CHAIN.DAT, STICK.DAT and the marker RGB here, and the
// game's top-ten tables (game/game.h). An imported file must read as the programs read it.
#pragma once

#include <optional>
#include <string_view>

namespace shared {

// For USER.DAT, CHAIN.DAT, STICK.DAT and RGB (names in any case): 0 when `bytes` read as the
// programs read that file, else the number of the error that stops the reader. Nothing for any
// other name. USER.DAT is read as the sign-in reads it, CHAIN.DAT as the game reads it at its
// start, STICK.DAT as the loader reads it at its start; the marker counts by its presence alone.
std::optional<int> checkSharedFile(std::string_view name, std::string_view bytes);

}  // namespace shared
