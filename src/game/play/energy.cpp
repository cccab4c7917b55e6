/*
 * Spends energy on two timed effects, a boost and a barrier, and runs the power pods that refill
 * it. Each action takes one unit and loads a tick count, which Countdowns runs down before undoing
 * the effect. PodTimer places a pod when its interval runs out, PodPickUp then ages it and tests
 * the trail's new end point against it, and RemovePod clears it in either case.
 */
#include "game/play/energy.h"

#include <cmath>

#include "game/base/delay_and_tone.h"
#include "game/frame/status.h"
#include "game/play/bike.h"
#include "services/machine.h"
#include "services/numbers.h"

namespace game {

namespace {
constexpr int kEnergyLine = 5000;
}  // namespace

void BoostAction(Game& g) {
    EnergyState& e = g.energy;
    g.step(kEnergyLine + 10);
    // A boost already running refuses a second one, so no energy is spent on it.
    if (e.energy == 0 || e.boostAmount != 0) return;
    g.step(kEnergyLine + 20);
    e.boostAmount = g.params.bikeSpeed;
    --e.energy;
    e.boostTicks = g.params.actionTicks;
    g.step(kEnergyLine + 30);
    // The boost shows in the colours: palette 1 on an RGB monitor, the background kept.
    if (g.state.rgbMonitor) g.m.display.setColour(std::nullopt, 1);
    ShowStatus(g);
}

void BarrierAction(Game& g) {
    EnergyState& e = g.energy;
    g.step(kEnergyLine + 110);
    if (e.energy == 0 || e.barrierOn) return;
    g.step(kEnergyLine + 120);
    --e.energy;
    e.barrierTicks = g.params.actionTicks;
    // ScanPath stops the missile at colour 3 pixels, so this colour is what makes a barrier.
    g.trail.trailColour = 3;
    e.barrierOn = kTrue;
    ShowStatus(g);
}

void Countdowns(Game& g) {
    EnergyState& e = g.energy;
    if (e.barrierOn) {
        g.step(kEnergyLine + 210);
        if (--e.barrierTicks == 0) {
            g.trail.trailColour = 2;
            e.barrierOn = kFalse;
        } else if (g.state.soundOn) {
            // A high tone replaces the engine while the barrier is laid.
            g.speaker.toneDivisor = 500;
            PlayTone(g);
        }
    }
    if (e.boostAmount != 0) {
        g.step(kEnergyLine + 220);
        if (--e.boostTicks <= 0) {
            e.boostAmount = 0;
            if (g.state.rgbMonitor) g.m.display.setColour(std::nullopt, 0);
        }
    }
}

void PodTimer(Game& g) {
    PodState& p = g.pod;
    if (p.podPresent) return;
    if (--p.podCountdown == 0) {
        g.step(kEnergyLine + 310);
        p.podCountdown = g.params.podInterval;
        // The interval is already reloaded, so a pod that falls due during an explosion is skipped
        // for a whole interval.
        if (!g.missile.exploding) PlacePod(g);
    }
}

void PlacePod(Game& g) {
    PodState& p = g.pod;
    const ArenaBounds& a = g.arena;
    g.step(kEnergyLine + 410);
    p.podPresent = kTrue;
    // Faster missiles shorten the pod's stay: speed 3 gives 53 ticks, speed 8 gives 20.
    p.podTicks = static_cast<Int>(std::floor(160.0f / static_cast<float>(g.params.missileSpeed) + 0.5f));

    g.step(kEnergyLine + 420);
    p.podY = pc::roundToInteger(g.m, g.m.randomReal() * 160.0f);
    // Keeps the pod between the walls, which close in during play; at 4 and 178 the range is 5 to
    // 160.
    if (p.podY <= a.wallTop) p.podY = static_cast<Int>(a.wallTop + 1);
    else if (p.podY > a.wallBottom - 18) p.podY = static_cast<Int>(a.wallBottom - 18);

    g.step(kEnergyLine + 430);
    p.podX = pc::roundToInteger(g.m, g.m.randomReal() * 280.0f);
    if (p.podX <= a.wallLeft) p.podX = static_cast<Int>(a.wallLeft + 1);
    else if (p.podX > a.wallRight - 29) p.podX = static_cast<Int>(a.wallRight - 29);

    g.step(kEnergyLine + 440);
    // Drawing the missile again takes it off the screen, so the pod's Copy put cannot damage it;
    // the second call restores it.
    if (g.missile.missileActive) DrawMissileSprite(g);
    g.m.graphics.putImage(p.podX, p.podY, g.sprites.powerPod, pc::PutAction::Copy);
    g.speaker.toneDivisor = 8000;
    if (g.state.soundOn) PlayTone(g);
    if (g.missile.missileActive) DrawMissileSprite(g);
}

void PodPickUp(Game& g) {
    PodState& p = g.pod;
    g.step(kEnergyLine + 510);
    // Expiry comes first, so a pod cannot be picked up on its last tick.
    if (--p.podTicks == 0) {
        RemovePod(g);
        return;
    }
    const BikeState& b = g.bike;
    g.step(kEnergyLine + 520);
    if (b.newTrailX >= p.podX && b.newTrailX <= p.podX + 26 && b.newTrailY >= p.podY && b.newTrailY <= p.podY + 15) {
        g.step(kEnergyLine + 530);
        g.energy.energy = static_cast<Int>(g.energy.energy + kEnergyUnit);
        g.state.score += 200.0f;
        RemovePod(g);
        if (g.state.soundOn) {
            g.speaker.toneDivisor = 1331;
            PlayTone(g);
            g.m.busyWait(40);
        }
        DelayLoop(g);
    }
}

void RemovePod(Game& g) {
    PodState& p = g.pod;
    g.step(kEnergyLine + 610);
    // The missile is lifted off before the box is blanked, then redrawn, as in PlacePod.
    if (g.missile.missileActive) DrawMissileSprite(g);
    g.m.graphics.fillBox(p.podX, p.podY, p.podX + 27, p.podY + 17, 0);
    p.podPresent = kFalse;
    ShowStatus(g);
    if (g.missile.missileActive) DrawMissileSprite(g);
}

}  // namespace game
