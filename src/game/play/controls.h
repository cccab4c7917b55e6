// The player's controls: the key and button bindings, the pause, and the joystick reading.
#pragma once

#include "game/program.h"

namespace game {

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
