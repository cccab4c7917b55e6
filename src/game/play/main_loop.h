// The spine of the game: the program start, the level and life set-up, and the tick loop.
#pragma once

#include "game/program.h"

namespace game {

// The program start: runs the start-up, arms F1-F3, sets up the screen and runs levels and
// lives until the game leaves through game over, the quit path or an error. Never returns.
[[noreturn]] void ProgramStart(Game& g);

// Counts from 1 to delayCount doing nothing (each pass is a poll point).
void DelayLoop(Game& g);

// Sounds toneDivisor on the speaker until the next call or until the speaker is switched off.
void PlayTone(Game& g);

// Silences the speaker by writing back the control value kept at program start.
void SpeakerOff(Game& g);

}  // namespace game
