// The window host: the machine in an SDL2 window, with sound, keyboard and game controllers,
// paced to the wall clock.
#pragma once

#include <memory>

#include "host/common/host.h"

namespace host {

std::unique_ptr<Host> makeSdlHost(const Options& options);

}  // namespace host
