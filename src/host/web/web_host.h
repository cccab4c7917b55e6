// The web host: the machine in a web page. See web_host.cpp.
#pragma once

#include <memory>

#include "host/common/host.h"

namespace host {

std::unique_ptr<Host> makeWebHost(const Options& options);

}  // namespace host
