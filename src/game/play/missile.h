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

}  // namespace game
