// The game program bik1.
#pragma once

#include <memory>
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
// Whether `bytes` read as a game over reads a saved table, up to its tenth line: 0, or the number
// of the error that stops the reading.
int checkTopTenTable(std::string_view bytes);

}  // namespace game
