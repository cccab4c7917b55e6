// The player's controls: the key and button bindings, the pause, and the joystick reading.
#pragma once

#include "game/program.h"

namespace game {

// Trap numbers of the keys the game binds.
constexpr int kKeyF1 = 1, kKeyF2 = 2, kKeyF3 = 3, kKeyF9 = 9, kKeyF10 = 10;
constexpr int kKeyUp = 11, kKeyLeft = 12, kKeyRight = 13, kKeyDown = 14;

// F1 (pause), F2 (game over) and F3 (quit), switched on for the whole game.
void BindGameKeys(Game& g);
// The steering and action events: two joystick buttons, or F9, F10 and the four arrows. They
// stay off until PlayEventsOn.
void BindPlayEvents(Game& g);
// F1: silence, events off, the wait-for-start prompt, events on again.
void Pause(Game& g);
// Tick step 4 in joystick play: samples the stick and may turn the bike.
void ReadJoystick(Game& g);

}  // namespace game
