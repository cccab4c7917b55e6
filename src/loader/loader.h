// The loader program PRZR.
#pragma once

#include <memory>

#include "services/runner.h"

namespace loader {

std::unique_ptr<pc::Program> makeLoader(pc::Machine& machine);

}  // namespace loader
