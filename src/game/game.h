// The game program bik1.
#pragma once

#include <memory>

#include "services/runner.h"

namespace game {

struct Game;

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine);
// The game program on records its caller keeps and may watch while it runs (the test rigs, the
// pilots). `g` must outlive the program.
std::unique_ptr<pc::Program> makeGameOn(Game& g);

}  // namespace game
