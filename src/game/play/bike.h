// The bike: its step from the heading, the trail ring, the move, the wall test and the crash.
#pragma once

#include "game/program.h"

namespace game {

// Draws (or, drawn twice, removes) the bike sprite at the bike's position.
void DrawBike(Game& g);
// Draws (or removes) the missile sprite at the missile's position.
void DrawMissileSprite(Game& g);

void BikeStep(Game& g);      // tick step 7
void TrailErase(Game& g);    // tick step 8, when the ring is full
void TrailDraw(Game& g);     // tick steps 9 and 11 (the new end, then the segment)
void TrailAdvance(Game& g);  // tick step 13
void BikeMove(Game& g);      // tick steps 15 and 16
bool WallTest(Game& g);      // tick step 18: true when the bike left the arena interior
// The growing and shrinking circles of a crash; lowers lives by one.
void CrashSequence(Game& g);

}  // namespace game
