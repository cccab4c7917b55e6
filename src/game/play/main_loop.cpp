#include "game/play/main_loop.h"

#include "game/base/delay_and_tone.h"
#include "game/base/wall_timer.h"
#include "game/frame/game_over.h"
#include "game/frame/quit.h"
#include "game/frame/startup.h"
#include "game/frame/status.h"
#include "game/play/bike.h"
#include "game/play/controls.h"
#include "game/play/energy.h"
#include "game/play/missile.h"
#include "services/machine.h"

namespace game {

namespace {

// Line numbers of the program's steps (the error screen reports them).
constexpr int kProgramStartLine = 100;
constexpr int kSetUpLine = 1000;
constexpr int kTickLine = 2000;

// How a life ends: the crash bookkeeping or the won level decide what the next set-up loads.
enum class LifeEnd { Crashed, LevelWon };

void drawSprite(Game& g, const pc::ImageArray& sprite, int x, int y) { g.m.graphics.putImage(x, y, sprite); }

void applyColours(Game& g) { g.m.display.setColour(g.state.background, g.state.palette); }

// The level and life set-up: the arena, the colours, the status strip, the icons, the entry
// run and the fresh per-life records, then the wait for the player.
void LevelAndLifeSetUp(Game& g) {
    GameState& s = g.state;
    pc::Graphics& gfx = g.m.graphics;

    g.step(kSetUpLine + 10);
    PlayEventsOff(g);
    WallTimerRemove(g);

    g.step(kSetUpLine + 20);
    if (!s.rgbMonitor && g.params.missilesLeft == 0) {
        if (++s.colourIndex > static_cast<Int>(s.compositeColours.size())) s.colourIndex = 1;
    }

    g.step(kSetUpLine + 30);
    if (g.params.missilesLeft == 0) {
        ++s.level;
        if (s.level > kLevels) {
            ChampionFinale(g);
            GameOver(g);
        }
        g.params = g.levelTable[static_cast<std::size_t>(s.level)];
        s.newLevel = kTrue;
    }

    g.step(kSetUpLine + 40);
    gfx.fillBox(0, 183, 319, 199, 2);
    ShowStatus(g);

    g.step(kSetUpLine + 50);
    if (s.joystickOn) {
        g.m.input.setButtonTrap(s.calibration.barrierButton, pc::TrapMode::Off);
        g.m.input.setButtonTrap(s.calibration.boostButton, pc::TrapMode::Off);
    }

    g.step(kSetUpLine + 60);
    gfx.fillBox(0, 0, 319, 182, 1);
    gfx.fillBox(4, 4, 315, 178, 0);
    g.arena = ArenaBounds{};

    g.step(kSetUpLine + 70);
    if (s.rgbMonitor) {
        s.background = g.params.levelBackground;
        s.palette = 0;
    } else {
        const CompositeColour& c = s.compositeColours[static_cast<std::size_t>(s.colourIndex - 1)];
        s.background = c.background;
        s.palette = c.palette;
        s.xParity = c.xParity;
    }
    applyColours(g);

    g.step(kSetUpLine + 80);
    if (s.soundOn) SpeakerOff(g);

    g.step(kSetUpLine + 90);
    gfx.fillBox(0, 183, 319, 191, 2);
    g.m.text.moveCursor(24, 7);
    g.m.text.print("Score");
    g.m.text.moveCursor(24, 30);
    g.m.text.print("Energy");
    g.m.text.moveCursor(1, 1);
    gfx.fillBox(0, 183, 31, 199, 2);

    g.step(kSetUpLine + 100);
    for (int i = 1; i <= g.params.missilesLeft; ++i) drawSprite(g, g.sprites.msl2, 165 - 6 * i, 0);

    g.step(kSetUpLine + 110);
    if ((s.level - 1) % 5 == 0) PromotionCheck(g);

    g.step(kSetUpLine + 120);
    for (int i = 1; i <= s.lives; ++i) {
        if (i <= 2) drawSprite(g, g.sprites.hbik1, 3, 174 + 9 * i);
        else drawSprite(g, g.sprites.hbik1, 12, 156 + 9 * i);
    }

    // The entry run: the bike rides in through a gap in the left wall.
    g.step(kSetUpLine + 130);
    gfx.fillBox(0, 90, 4, 110, 0);
    for (int x = 0; x <= 150; x += 6) {
        g.step(kSetUpLine + 131);
        drawSprite(g, g.sprites.hbik1, x, 98);
        if (s.soundOn) g.m.sound.playMusic("MF l64 t255 ms n1 n4");
        else g.m.busyWait(500);
        drawSprite(g, g.sprites.hbik1, x, 98);
    }
    gfx.fillBox(0, 90, 3, 110, 1);

    g.step(kSetUpLine + 140);
    g.bike = BikeState{};
    DrawBike(g);
    g.trail.trailWrite = 1;
    g.trail.trailErase = 1;
    g.trail.trailWrapped = kFalse;
    g.trail.trailColour = 2;
    g.energy = EnergyState{};
    g.energy.energy = kEnergyUnit;
    g.pod.podPresent = kFalse;
    g.pod.podCountdown = g.params.podInterval;
    g.missile.missileActive = kFalse;
    g.missile.exploding = kFalse;
    g.missile.missileBlocked = kFalse;
    g.missile.missileHitBike = kFalse;

    g.step(kSetUpLine + 150);
    if (s.soundOn) {
        g.speaker.speakerOnValue = static_cast<std::uint8_t>(g.speaker.speakerSaved | 3);
        g.m.outPort(0x61, g.speaker.speakerOnValue);
    }

    g.step(kSetUpLine + 160);
    WallTimerInstall(g, &g.params.wallRate, &g.arena.wallTop, &g.arena.wallBottom, &g.pod.podPresent);

    g.step(kSetUpLine + 170);
    s.shownScore = 0;
    ShowStatus(g);
    applyColours(g);

    g.step(kSetUpLine + 180);
    WaitForStart(g);
    PlayEventsOn(g);
}

// The engine: a rising sweep while a pod is on screen, otherwise a low drone (higher in a boost).
void EngineSound(Game& g) {
    Int& d = g.speaker.toneDivisor;
    if (g.pod.podPresent) {
        d = static_cast<Int>(d - 150);
        if (d <= 2000) d = 8000;
    } else {
        d = g.energy.boostAmount != 0 ? Int{22000} : Int{-24000};
    }
    PlayTone(g);
}

// One life: ticks until a crash or a won level.
LifeEnd RunTicks(Game& g) {
    GameState& s = g.state;
    for (;;) {
        g.m.markProgramTick();
        g.step(kTickLine + 10);
        DelayLoop(g);

        g.step(kTickLine + 20);
        if (!g.missile.missileActive) LaunchMissile(g);

        g.step(kTickLine + 30);
        DrawBike(g);

        g.step(kTickLine + 40);
        if (s.joystickOn) ReadJoystick(g);

        g.step(kTickLine + 50);
        if (s.soundOn && !g.missile.exploding) EngineSound(g);

        g.step(kTickLine + 60);
        PodTimer(g);

        g.step(kTickLine + 70);
        BikeStep(g);

        g.step(kTickLine + 80);
        if (g.trail.trailWrapped) TrailErase(g);

        g.step(kTickLine + 90);
        g.bike.newTrailX = static_cast<Int>(g.bike.trailX + g.bike.stepX);
        g.bike.newTrailY = static_cast<Int>(g.bike.trailY + g.bike.stepY);

        g.step(kTickLine + 100);
        if (g.pod.podPresent) PodPickUp(g);

        g.step(kTickLine + 110);
        TrailDraw(g);

        g.step(kTickLine + 120);
        DelayLoop(g);

        g.step(kTickLine + 130);
        TrailAdvance(g);

        g.step(kTickLine + 140);
        Countdowns(g);

        g.step(kTickLine + 150);
        BikeMove(g);

        g.step(kTickLine + 170);
        DelayLoop(g);

        g.step(kTickLine + 180);
        if (WallTest(g)) {
            CrashSequence(g);
            return LifeEnd::Crashed;
        }

        g.step(kTickLine + 190);
        if (g.missile.missileBlocked) {
            ExplosionStep(g);
            if (g.missile.exploding) continue;
        } else if (g.missile.missileActive) {
            StepMissile(g);
            if (g.missile.missileHitBike) {
                --g.params.missilesLeft;
                g.missile.missileHitBike = kFalse;
                CrashSequence(g);
                return LifeEnd::Crashed;
            }
        } else {
            continue;
        }

        g.step(kTickLine + 200);
        if (g.params.missilesLeft != 0) continue;
        // The level is won. The energy bonus is worked out in whole numbers; a very long level
        // can hold more than 327 units, so it is not cut to 16 bits (that would overflow).
        s.score = s.score + static_cast<float>(100 * static_cast<int>(g.energy.energy)) + s.startBonus + 100.0f;
        s.startBonus = 0;
        return LifeEnd::LevelWon;
    }
}

// The crash bookkeeping: game over when no life is left; otherwise the same level again, or the
// next one when the last missile reached the bike.
void AfterCrash(Game& g) {
    GameState& s = g.state;
    g.step(kTickLine + 300);
    if (s.lives < 0) GameOver(g);
    if (g.params.missilesLeft == 0) {
        s.score = s.score + s.startBonus;
        s.startBonus = 0;
    }
}

}  // namespace

void ProgramStart(Game& g) {
    pc::Machine& m = g.m;
    g.step(kProgramStartLine + 10);
    g.promptsOpen = 0;  // a restart leaves whatever prompt the end menu interrupted
    m.setErrorHandler(true);
    try {
        g.step(kProgramStartLine + 20);
        StartUp(g);

        g.step(kProgramStartLine + 30);
        g.speaker.speakerSaved = m.inPort(0x61);

        g.step(kProgramStartLine + 40);
        BindGameKeys(g);

        g.step(kProgramStartLine + 50);
        m.display.setScreenMode(1, 0);
        m.display.setColour(8, 0);
        m.text.setKeyLine(false);
        m.display.clearScreen();

        g.step(kProgramStartLine + 60);
        BindPlayEvents(g);

        g.step(kProgramStartLine + 70);
        g.state.lives = 1;

        g.step(kProgramStartLine + 80);
        m.display.clearScreen();
        m.graphics.fillBox(0, 183, 319, 199, 2);

        for (;;) {
            LevelAndLifeSetUp(g);
            if (RunTicks(g) == LifeEnd::Crashed) AfterCrash(g);
        }
    } catch (const pc::MachineError& error) {
        ErrorScreen(g, error);
    }
}

}  // namespace game
