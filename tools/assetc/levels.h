// The game data file: the delay base and the 25 levels of nine values, checked against what the
// game's routines can handle.
#pragma once

#include <cstdint>
#include <vector>

#include "assetc/source.h"

namespace assetc {

constexpr int kLevelCount = 25;

// The bytes of the game data file, or an AssetError naming the first value out of its limits.
std::vector<std::uint8_t> compileGameFile(const Sources& sources);

}  // namespace assetc
