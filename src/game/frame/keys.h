// The game's keys: the trap numbers it binds, and the keyboard waits of its screens (forgetting
// what was typed ahead, waiting for a key). Each pass of a wait reads the key buffer, which is a
// poll point, so trapped keys (F1-F3) are still taken while a screen waits.
#pragma once

#include <string>

#include "game/program.h"

namespace game {

// Trap numbers of the keys the game binds.
constexpr int kKeyF1 = 1, kKeyF2 = 2, kKeyF3 = 3, kKeyF9 = 9, kKeyF10 = 10;
constexpr int kKeyUp = 11, kKeyLeft = 12, kKeyRight = 13, kKeyDown = 14;

// Empties the key buffer.
void DiscardTypedKeys(Game& g);
// Waits until a key is typed and returns it (one character, or character 0 and a scan code).
std::string WaitForKey(Game& g);

}  // namespace game
