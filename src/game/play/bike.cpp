#include "game/play/bike.h"

#include <cmath>

#include "game/base/delay_and_tone.h"
#include "services/machine.h"

namespace game {

namespace {
constexpr int kBikeLine = 3000;

// Radii of the crash circles: r rounded, halves up.
int roundHalfUp(float r) { return static_cast<int>(std::floor(r + 0.5f)); }

void crashCircle(Game& g, float r, int colour) {
    g.step(kBikeLine + 110);
    g.m.graphics.drawCircle(g.bike.bikeX + 3, g.bike.bikeY + 3, roundHalfUp(r), colour);
    if (g.state.soundOn) {
        g.speaker.toneDivisor = static_cast<Int>(std::lround(3000.0f * r));
        PlayTone(g);
    }
}
}  // namespace

void DrawBike(Game& g) {
    const pc::ImageArray& sprite = g.bike.bikeHorizontal ? g.sprites.hbik1 : g.sprites.vbik1;
    g.m.graphics.putImage(g.bike.bikeX, g.bike.bikeY, sprite);
}

void DrawMissileSprite(Game& g) { g.m.graphics.putImage(g.missile.missileX, g.missile.missileY, g.sprites.mslx); }

void BikeStep(Game& g) {
    BikeState& b = g.bike;
    const int s = g.params.bikeSpeed + g.energy.boostAmount;
    // A horizontal step is 1.3 times the vertical one, taken in single precision and rounded.
    const auto horizontal = static_cast<Int>(std::round(1.3f * static_cast<float>(s) + 0.5f));
    switch (b.heading) {
        case kUp:
            b.bikeHorizontal = kFalse;
            b.stepX = 0;
            b.stepY = static_cast<Int>(-s);
            break;
        case kDown:
            b.bikeHorizontal = kFalse;
            b.stepX = 0;
            b.stepY = static_cast<Int>(s);
            break;
        case kLeft:
            b.bikeHorizontal = kTrue;
            b.stepY = 0;
            b.stepX = static_cast<Int>(-horizontal);
            break;
        case kRight:
        default:
            b.bikeHorizontal = kTrue;
            b.stepY = 0;
            b.stepX = horizontal;
            break;
    }
    // On a composite monitor the bike keeps to the columns of the colour entry's parity, so its
    // colours do not smear: a horizontal step grows by one pixel when it would break it.
    if (!g.state.rgbMonitor && b.bikeHorizontal && ((b.stepX + b.bikeX) & 1) != g.state.xParity) {
        b.stepX = static_cast<Int>(b.stepX + (b.heading == kLeft ? -1 : 1));
    }
}

void TrailErase(Game& g) {
    TrailRing& t = g.trail;
    const auto e = static_cast<std::size_t>(t.trailErase);
    t.trailWrite = t.trailErase;
    // The colour-0 line would cut through the missile sprite: lift it while the line is drawn.
    DrawMissileSprite(g);
    g.m.graphics.drawLine(t.segX1[e], t.segY1[e], t.segX2[e], t.segY2[e], 0);
    if (++t.trailErase > g.params.trailLength) t.trailErase = 1;
    DrawMissileSprite(g);
}

void TrailDraw(Game& g) {
    BikeState& b = g.bike;
    TrailRing& t = g.trail;
    DrawMissileSprite(g);
    g.m.graphics.drawLine(b.trailX, b.trailY, b.newTrailX, b.newTrailY, t.trailColour);
    DrawMissileSprite(g);
    const auto w = static_cast<std::size_t>(t.trailWrite);
    t.segX1[w] = b.trailX;
    t.segY1[w] = b.trailY;
    t.segX2[w] = b.newTrailX;
    t.segY2[w] = b.newTrailY;
}

void TrailAdvance(Game& g) {
    g.bike.trailX = g.bike.newTrailX;
    g.bike.trailY = g.bike.newTrailY;
    // The slot is not wrapped here: the next erase puts trailWrite on the slot it frees.
    if (++g.trail.trailWrite > g.params.trailLength) g.trail.trailWrapped = kTrue;
}

void BikeMove(Game& g) {
    BikeState& b = g.bike;
    b.bikeX = static_cast<Int>(b.bikeX + b.stepX);
    b.bikeY = static_cast<Int>(b.bikeY + b.stepY);
    if (b.bikeX < 0) b.bikeX = 0;
    else if (b.bikeX > 309) b.bikeX = 310;
    if (b.bikeY < 0) b.bikeY = 0;
    else if (b.bikeY > 172) b.bikeY = 173;
    g.step(kBikeLine + 160);
    DrawBike(g);
}

bool WallTest(Game& g) {
    const BikeState& b = g.bike;
    const ArenaBounds& a = g.arena;
    return b.bikeX < a.wallLeft || b.bikeY < a.wallTop || b.bikeX > a.wallRight - 6 || b.bikeY > a.wallBottom - 6;
}

void CrashSequence(Game& g) {
    g.step(kBikeLine + 100);
    // A mark on the wreck; the bike sprite stays drawn.
    g.m.graphics.putImage(g.bike.bikeX + 2, g.bike.bikeY + 2, g.sprites.mslx);
    --g.state.lives;
    for (int colour = 1; colour <= 3; ++colour) {
        for (float r = 1.0f; r <= 10.0f; r += 0.5f) crashCircle(g, r, colour);
    }
    for (float r = 10.0f; r >= 1.0f; r -= 0.5f) crashCircle(g, r, 0);
    g.step(kBikeLine + 120);
    if (g.state.soundOn) SpeakerOff(g);
}

}  // namespace game
