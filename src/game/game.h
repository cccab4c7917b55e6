// The game program bik1.
#pragma once

#include <memory>

#include "services/runner.h"

namespace game {

std::unique_ptr<pc::Program> makeGame(pc::Machine& machine);

}  // namespace game
