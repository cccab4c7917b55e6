// The keyboard waits of the game's screens: forgetting what was typed ahead, and waiting for a
// key. Each pass reads the key buffer, which is a poll point, so trapped keys (F1-F3) are still
// taken while a screen waits.
#pragma once

#include <string>

#include "game/program.h"

namespace game {

// Empties the key buffer.
void DiscardTypedKeys(Game& g);
// Waits until a key is typed and returns it (one character, or character 0 and a scan code).
std::string WaitForKey(Game& g);

}  // namespace game
