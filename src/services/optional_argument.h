// An argument a program may leave out: the service keeps the value it had (or takes its
// default). A value given but out of range is error 5 as always.
#pragma once

#include <optional>

namespace pc {

using Opt = std::optional<int>;

}  // namespace pc
