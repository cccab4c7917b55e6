#include "game/play/missile.h"
#include "game/base/explosion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "game/base/delay_and_tone.h"
#include "game/frame/status.h"
#include "game/play/bike.h"
#include "services/machine.h"
#include "services/numbers.h"

namespace game {

namespace {
constexpr int kMissileLine = 4000;

int roundHalfUp(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The screen area a 6 x 6 sprite's top-left corner may take.
constexpr Int kSpriteMaxX = 314, kSpriteMaxY = 194;
}  // namespace

void LaunchMissile(Game& g) {
    MissileState& ms = g.missile;
    const ArenaBounds& a = g.arena;
    g.step(kMissileLine + 10);
    // Side 1 top, 2 left, 3 bottom, 4 right.
    int side = static_cast<int>(4.0f * g.m.randomReal() + 0.99f);
    if (side == 0) side = 1;

    g.step(kMissileLine + 20);
    g.m.graphics.putImage(165 - 6 * g.params.missilesLeft, 0, g.sprites.msl2);

    g.step(kMissileLine + 30);
    Int x = 0, y = 0;
    switch (side) {
        case 1:
            y = static_cast<Int>(a.wallTop + 1);
            x = pc::roundToInteger(g.m, g.m.randomReal() * a.wallRight);
            break;
        case 2:
            x = static_cast<Int>(a.wallLeft + 1);
            y = pc::roundToInteger(g.m, g.m.randomReal() * a.wallBottom);
            break;
        case 3:
            y = static_cast<Int>(a.wallBottom - 4);
            x = pc::roundToInteger(g.m, g.m.randomReal() * a.wallRight);
            break;
        default:
            x = static_cast<Int>(a.wallRight - 4);
            y = pc::roundToInteger(g.m, g.m.randomReal() * a.wallBottom);
            break;
    }

    g.step(kMissileLine + 40);
    if (y < a.wallTop) y = static_cast<Int>(a.wallTop + 1);
    else if (y > a.wallBottom - 4) y = static_cast<Int>(a.wallBottom - 4);
    if (x < a.wallLeft) x = static_cast<Int>(a.wallLeft + 1);
    else if (x > a.wallRight - 4) x = static_cast<Int>(a.wallRight - 4);

    g.step(kMissileLine + 50);
    ms.missileX = x;
    ms.missileY = y;
    DrawMissileSprite(g);

    g.step(kMissileLine + 60);
    ms.missileBoost = 0;
    ms.missileAge = 0;
    ms.missileValue = g.params.missileBaseValue;
    ms.missileActive = kTrue;

    g.step(kMissileLine + 70);
    if (g.state.soundOn) {
        // A rising chirp: divisors 47536 up to 53536 (stored as -18000 .. -12000).
        for (int d = -18000; d <= -12000; d += 200) {
            g.speaker.toneDivisor = static_cast<Int>(d);
            PlayTone(g);
        }
    }
}

void StepMissile(Game& g) {
    MissileState& ms = g.missile;
    const BikeState& b = g.bike;
    g.step(kMissileLine + 110);
    if (++ms.missileAge == 150) {
        ms.missileAge = 0;
        // A missile that lives for ever would overflow its value: it stops growing at the top.
        ms.missileValue = static_cast<Int>(std::min(32767, ms.missileValue + g.params.missileBaseValue));
        ++ms.missileBoost;
    }

    g.step(kMissileLine + 120);
    const int steps = ms.missileBoost + g.params.missileSpeed;
    const int ax = b.bikeX + 1, ay = b.bikeY + 1;
    ScanPathArgs path;
    if (ms.missileY == ay) {
        path.countX = static_cast<Int>(steps);
        path.countY = 0;
    } else if (ms.missileX == ax) {
        path.countY = static_cast<Int>(steps);
        path.countX = 0;
    } else {
        // Divided in single precision, then carried on in double precision.
        const double slope =
            static_cast<double>(static_cast<float>(ay - ms.missileY) / static_cast<float>(ax - ms.missileX));
        if (std::fabs(slope) > 1.0) {
            path.countY = static_cast<Int>(steps);
            path.countX = static_cast<Int>(roundHalfUp(std::fabs(steps / slope) + 0.5));
        } else {
            path.countX = static_cast<Int>(steps);
            path.countY = static_cast<Int>(roundHalfUp(std::fabs(steps * slope) + 0.5));
        }
    }

    g.step(kMissileLine + 130);
    DrawMissileSprite(g);

    g.step(kMissileLine + 140);
    ms.missileHitBike = b.bikeHorizontal;
    path.startX = ms.missileX;
    path.startY = ms.missileY;
    path.targetX = b.bikeX;
    path.targetY = b.bikeY;
    path.boxFlag = ms.missileHitBike;
    path.blockFlag = ms.missileBlocked;
    ScanPath(g, path);
    ms.missileHitBike = path.boxFlag;
    ms.missileBlocked = path.blockFlag;
    // Where the walk did not move along an axis, the reported position still moves by the
    // count; keep the sprite wholly on the screen, or drawing it would end the game.
    ms.missileX = std::clamp<Int>(path.startX, 0, kSpriteMaxX);
    ms.missileY = std::clamp<Int>(path.startY, 0, kSpriteMaxY);

    g.step(kMissileLine + 150);
    if (ms.missileHitBike) return;
    DrawMissileSprite(g);
}

void ScanPath(Game& g, ScanPathArgs& a) {
    // The target box, narrowed to the part of the bike the missile must reach.
    int left = a.targetX, right = a.targetX + 5, top = a.targetY, bottom = a.targetY + 5;
    if (a.boxFlag != 0) top = a.targetY + 3;
    else left = a.targetX + 3;
    const int tx = left, ty = top;
    a.boxFlag = 0;

    const int sx = tx > a.startX ? 1 : (tx < a.startX ? -1 : 0);
    const int sy = ty > a.startY ? 1 : (ty < a.startY ? -1 : 0);
    int x = a.startX, y = a.startY;

    // The 3 x 3 block at (x, y), column by column: colour 3 stops the walk as a barrier, a
    // pixel inside the target box as a hit.
    auto hit = [&]() {
        for (int cx = x; cx <= x + 2; ++cx) {
            for (int cy = y; cy <= y + 2; ++cy) {
                if (g.m.graphics.biosReadPixel(cx, cy) == 3) {
                    a.blockFlag = -1;
                    return true;
                }
                if (cx >= left && cx <= right && cy >= top && cy <= bottom) {
                    a.boxFlag = -1;
                    return true;
                }
            }
        }
        return false;
    };

    const int countX = a.countX, countY = a.countY;
    bool found = false;
    // The axis with the larger count leads (rows on a tie) and steps every time; the other steps
    // once every `run` steps of it while it has steps left, none when its count is 0.
    const auto walk = [&](int& lead, int leadStep, int leadCount, int& side, int sideStep, int sideCount) {
        const int run = sideCount == 0 ? 0 : leadCount / sideCount;
        int sideLeft = sideCount;
        for (int i = 1; i <= leadCount && !found; ++i) {
            lead += leadStep;
            if (sideLeft > 0 && i % run == 0) {
                side += sideStep;
                --sideLeft;
            }
            found = hit();
        }
    };
    if (countX > countY) walk(x, sx, countX, y, sy, countY);
    else walk(y, sy, countY, x, sx, countX);

    if (found) {
        a.startX = static_cast<Int>(x);
        a.startY = static_cast<Int>(y);
    } else {
        a.startX = static_cast<Int>(a.startX + (a.startX > tx ? -countX : countX));
        a.startY = static_cast<Int>(a.startY + (a.startY > ty ? -countY : countY));
    }
}

void ExplosionStep(Game& g) {
    MissileState& ms = g.missile;
    g.step(kMissileLine + 210);
    DrawBike(g);
    g.step(kMissileLine + 220);
    if (ExplosionFrame(g, ms.fxColour, ms.fxRadius, ms.exploding, ms.missileX, ms.missileY)) {
        ms.missileActive = kFalse;
        ms.missileBlocked = kFalse;
        --g.params.missilesLeft;
        g.state.score += static_cast<float>(ms.missileValue);
        ShowStatus(g);
    }
    g.step(kMissileLine + 230);
    DrawBike(g);
}

}  // namespace game
