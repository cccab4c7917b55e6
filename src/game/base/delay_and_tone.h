// The delay loop and the game's own tone routines, which both the play and the screens between
// plays use: the tick's busy-wait delays, the engine, the explosions, the promotion fanfare and
// the finale.
#pragma once

#include "game/program.h"

namespace game {

// Counts from 1 to delayCount doing nothing (each pass is a poll point).
void DelayLoop(Game& g);

// Sounds toneDivisor on the speaker until the next call or until the speaker is switched off.
void PlayTone(Game& g);

// Silences the speaker by writing back the control value kept at program start.
void SpeakerOff(Game& g);

}  // namespace game
