// The homing missile: launch, the walk toward the bike through ScanPath, and the explosion.
#pragma once

#include "game/program.h"

namespace game {

// The eight variables ScanPath works on, in the order the routine takes them.
struct ScanPathArgs {
    Int startX = 0, startY = 0;
    Int countX = 0, countY = 0;
    Int targetX = 0, targetY = 0;
    Int boxFlag = 0;
    Int blockFlag = 0;
};

void LaunchMissile(Game& g);
void StepMissile(Game& g);
// Walks the path in 3 x 3 pixel blocks, reading pixels through the video BIOS; stops at the
// first colour-3 pixel (blockFlag = -1) or on entering the target's box (boxFlag = -1).
void ScanPath(Game& g, ScanPathArgs& a);
void ExplosionStep(Game& g);

// One frame of an explosion's circles around (x + 1, y + 1), shared by the missile explosion
// and the champion finale: starts an idle explosion, sounds its tone, draws the circle and
// advances radius and colour; when the colour reaches 4 it clears the box around (x, y) and
// marks the explosion ended. Returns true when it ended in this frame.
bool ExplosionFrame(Game& g, Int& colour, float& radius, Int& running, Int x, Int y);

}  // namespace game
