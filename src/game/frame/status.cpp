#include "game/frame/status.h"

#include <algorithm>

#include "game/base/delay_and_tone.h"
#include "game/base/explosion.h"
#include "game/base/wall_timer.h"
#include "game/frame/keys.h"
#include "services/machine.h"
#include "services/numbers.h"

namespace game {

namespace {

constexpr Int kMaxLives = 4;

// Text cells of the status line (row 25) and of the prompt.
constexpr int kStatusRow = 25;
constexpr int kScoreColumn = 5;
constexpr int kPromptColumn = 16;
constexpr int kEnergyColumn = 30;

// One explosion of the finale: its own colour, radius and running flag.
struct FinaleExplosion {
    Int x = 0, y = 0;
    Int colour = 1;
    float radius = 1.0f;
    Int running = kFalse;
    bool ended = false;
};

void setEvents(Game& g, pc::TrapMode mode) {
    g.playEventsOn = mode == pc::TrapMode::On;
    if (g.state.joystickOn != kFalse) {
        g.m.input.setButtonTrap(g.state.calibration.barrierButton, mode);
        g.m.input.setButtonTrap(g.state.calibration.boostButton, mode);
        return;
    }
    for (const int key : {kKeyF9, kKeyF10, kKeyUp, kKeyLeft, kKeyRight, kKeyDown}) g.m.input.setKeyTrap(key, mode);
}

// The barrier button's current state: -1 while it is held down.
bool barrierHeld(Game& g) { return g.m.input.readButton(g.state.calibration.barrierButton + 1) != 0; }

const char* promptText(const Game& g) { return g.state.joystickOn == kFalse ? "Hit Key" : "Push A1"; }

}  // namespace

void ShowStatus(Game& g) {
    g.step(6000);
    g.m.text.moveCursor(kStatusRow, kEnergyColumn);
    g.m.text.printFormatted("#,###", {static_cast<double>(g.energy.energy)});
    g.step(6002);
    if (g.state.score == g.state.shownScore) return;
    g.step(6004);
    g.m.text.moveCursor(kStatusRow, kScoreColumn);
    g.m.text.printFormatted("#,###,###", {static_cast<double>(g.state.score)});
    g.state.shownScore = g.state.score;
    g.m.text.moveCursor(1, 1);
}

void WaitForStart(Game& g) {
    // Counted up here and down when the prompt is answered; a prompt left for the game over or
    // a restart never comes back, and those set the count back to 0.
    ++g.promptsOpen;
    const bool nested = g.promptsOpen > 1;
    g.step(6100);
    g.m.text.moveCursor(kStatusRow, kPromptColumn);
    WallTimerDisable(g);
    if (g.state.joystickOn == kFalse) {
        g.step(6110);
        DiscardTypedKeys(g);
        g.m.text.print(promptText(g));
        g.m.text.moveCursor(1, 1);
        WaitForKey(g);
    } else {
        g.step(6120);
        g.m.text.print(promptText(g));
        g.m.text.moveCursor(1, 1);
        const auto& stick = g.state.calibration;
        g.m.input.setButtonTrap(stick.barrierButton, pc::TrapMode::Off);
        g.m.input.setButtonTrap(stick.boostButton, pc::TrapMode::Off);
        g.m.input.setButtonPolling(true);
        // A button already held when the prompt appears must be let go and pressed again.
        while (barrierHeld(g)) {}
        while (!barrierHeld(g)) {}
        while (barrierHeld(g)) {}
        g.step(6126);
        // The prompt that a pause interrupted still reads the button.
        if (!nested) g.m.input.setButtonPolling(false);
        // The button events are off at every prompt: the press that answers it must not also
        // lay a barrier. They come back with the play events, when those are on.
        if (g.playEventsOn) {
            g.m.input.setButtonTrap(stick.barrierButton, pc::TrapMode::On);
            g.m.input.setButtonTrap(stick.boostButton, pc::TrapMode::On);
        }
    }
    g.step(6130);
    g.m.text.moveCursor(kStatusRow, kPromptColumn);
    // A pause taken at a prompt goes back to a prompt that still waits: its text stays, and the
    // walls stay still until that one is answered.
    g.m.text.print(nested ? promptText(g) : pc::Text::blanks(7));
    g.m.text.moveCursor(1, 1);
    if (!nested) WallTimerEnable(g);
    --g.promptsOpen;
}

void PlayEventsOn(Game& g) {
    g.step(6200);
    setEvents(g, pc::TrapMode::On);
}

void PlayEventsOff(Game& g) {
    g.step(6210);
    setEvents(g, pc::TrapMode::Off);
}

void PromotionCheck(Game& g) {
    g.step(6300);
    if ((g.state.level - 1) % 5 != 0 || g.state.newLevel == kFalse) return;
    g.step(6310);
    // Levels 1, 6, 11, 16 and 21 give the ranks 0 to 4.
    g.state.rankIndex = pc::roundToInteger(g.state.level / 5.0).value_or(0);
    g.m.text.moveCursor(12, 4);
    g.m.text.printLine("You are now a " + g.rankNames[static_cast<std::size_t>(g.state.rankIndex)] + " Rider.");
    g.m.text.moveCursor(1, 1);
    g.step(6320);
    WaitForStart(g);
    g.step(6330);
    g.m.graphics.fillBox(4, 4, 315, 178, 0);
    g.state.newLevel = kFalse;
    g.state.lives = std::min<Int>(static_cast<Int>(g.state.lives + 1), kMaxLives);
}

void ChampionFinale(Game& g) {
    auto& gr = g.m.graphics;
    auto& sprites = g.sprites;
    const bool sound = g.state.soundOn != kFalse;

    g.step(6400);
    g.m.display.setScreenMode(1, 0);
    g.m.display.clearScreen();
    if (g.state.rgbMonitor != kFalse) {
        g.m.display.setColour(1, 3);
    } else {
        g.m.display.setColour(24, 1);
    }
    g.step(6405);
    if (sound) {
        g.speaker.toneDivisor = -24000;  // the divisor 41536: a low tone until the explosions
        PlayTone(g);
    }

    // The top bike and missile run to the left, the bottom pair to the right, each bike laying
    // a trail behind it. Every sprite is put with exclusive-or, so a second put removes it.
    g.step(6410);
    gr.putImage(310, 15, sprites.hbik1);
    gr.putImage(0, 185, sprites.hbik1);
    gr.putImage(302, 18, sprites.mslx);
    gr.putImage(14, 188, sprites.mslx);
    int step = 3;
    int colour = 3;
    int i = 0;
    for (; i <= 289; i += step) {
        g.step(6420);
        gr.putImage(302 - i, 18, sprites.mslx);
        gr.putImage(i + 14, 188, sprites.mslx);
        gr.putImage(302 - step - i, 18, sprites.mslx);
        gr.putImage(i + step + 14, 188, sprites.mslx);
        gr.putImage(310 - i, 15, sprites.hbik1);
        gr.putImage(i, 185, sprites.hbik1);
        gr.putImage(310 - step - i, 15, sprites.hbik1);
        gr.putImage(i + step, 185, sprites.hbik1);
        colour = i < 40 ? 3 : 2;
        gr.drawLine(310 - i, 19, 320 - step - i, 19, colour);
        gr.drawLine(i, 189, i + step, 189, colour);
    }

    // Round the corners: the bikes turn onto the side walls.
    g.step(6430);
    gr.putImage(310 - i, 15, sprites.hbik1);
    gr.putImage(i, 185, sprites.hbik1);
    gr.putImage(302 - i, 18, sprites.mslx);
    gr.putImage(i + 14, 188, sprites.mslx);
    gr.drawLine(320 - i, 19, 20, 19, colour);
    gr.drawLine(i, 189, 310, 189, colour);
    gr.drawLine(20, 19, 20, 24, colour);
    gr.drawLine(310, 189, 310, 184, colour);
    gr.putImage(16, 24, sprites.vbik1);
    gr.putImage(306, 177, sprites.vbik1);
    gr.putImage(19, 38, sprites.mslx);
    gr.putImage(309, 168, sprites.mslx);
    step = pc::roundToInteger(step * 0.6667f + 0.5f).value_or(3);

    g.step(6440);
    for (i = 0; i <= 165; i += step) {
        g.step(6442);
        gr.putImage(16, i + 24, sprites.vbik1);
        gr.putImage(306, 177 - i, sprites.vbik1);
        gr.putImage(19, i + 38, sprites.mslx);
        gr.putImage(309, 168 - i, sprites.mslx);
        gr.putImage(16, i + step + 24, sprites.vbik1);
        gr.putImage(306, 177 - step - i, sprites.vbik1);
        gr.putImage(19, i + step + 38, sprites.mslx);
        gr.putImage(309, 168 - step - i, sprites.mslx);
        gr.drawLine(20, i + 24, 20, i + step + 24, colour);
        gr.drawLine(310, 184 - i, 310, 184 - step - i, colour);
        if (step + i + 38 >= 187) break;
    }

    // The missiles meet the bikes: two pairs of explosions, each pair advanced alternately.
    for (int k = 1; k <= 2; ++k) {
        g.step(6450);
        FinaleExplosion left{.x = 19, .y = static_cast<Int>(k + i + 38)};
        FinaleExplosion right{.x = 309, .y = static_cast<Int>(168 - k - i)};
        while (!left.ended || !right.ended) {
            for (FinaleExplosion* fx : {&left, &right}) {
                if (!fx->ended) fx->ended = ExplosionFrame(g, fx->colour, fx->radius, fx->running, fx->x, fx->y);
            }
        }
    }
    g.step(6460);
    if (sound) SpeakerOff(g);

    g.step(6470);
    gr.putImage(30, 20, sprites.powerPod);
    gr.putImage(280, 20, sprites.powerPod);
    g.m.text.moveCursor(4, 12);
    g.m.text.printLine("    You are now a");
    g.m.text.moveCursor(5, 12);
    g.m.text.printLine("Champion of Champions");
    g.m.text.moveCursor(9, 8);
    g.m.text.printLine(g.state.playerName);
    g.m.text.moveCursor(9, 25);
    g.m.text.printFormatted("##,###,###", {static_cast<double>(g.state.score)}, true);

    if (sound) {
        for (int n = 1; n <= 5; ++n) {
            g.step(6480);
            g.m.display.setColour(2 * n - 2, 0);
            auto sweepTone = [&g](int divisor) {
                g.m.busyWait(300);
                g.speaker.toneDivisor = static_cast<Int>(divisor);
                PlayTone(g);
            };
            for (int divisor = 8000; divisor >= 3500; divisor -= 50) sweepTone(divisor);
            for (int divisor = 3550; divisor <= 7850; divisor += 100) sweepTone(divisor);
        }
        g.step(6490);
        SpeakerOff(g);
    }
    g.step(6500);
    g.state.rankIndex = 5;  // the game over uses the champions' table
}

}  // namespace game
