// The game program bik1.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "services/runner.h"

namespace game {

struct Game;

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine);
// The game program on records its caller keeps and may watch while it runs (the test rigs, the
// pilots). `g` must outlive the program.
std::unique_ptr<pc::Program> makeGameOn(Game& g);

// The game's top-ten tables in the play folder: tableName.SCR, and tableName.BKG while one is
// being rewritten (any DOS name with those extensions, in any case).
bool isTopTenFileName(std::string_view name);

// The check an imported player's file must pass: reads the file `name` of `machine`'s folder as
// the programs read it (the shared files as shared::checkSharedFile does, the top-ten tables as a
// game over reads them) and gives 0, or the number of the error that stops the reader; nothing
// for a file that is not a player's. `machine` runs no program: a machine of its own for the check.
std::optional<int> checkPlayersFile(pc::Machine& machine, std::string_view name);

}  // namespace game
