// The status line, the wait-for-start prompt, the promotion and the champion finale.
#include <gtest/gtest.h>

#include "fixtures/game/frame_rig.h"
#include "game/base/wall_timer.h"
#include "game/frame/keys.h"
#include "game/frame/status.h"
#include "game/play/controls.h"
#include "host/common/screen_reader.h"

namespace {

using frametest::Ending;
using frametest::Rig;

// A sprite of w x h pixels, every pixel of value 3.
void solidSprite(pc::ImageArray& image, int widthPixels, int height) {
    image.setWord(0, static_cast<std::int16_t>(widthPixels * 2));
    image.setWord(1, static_cast<std::int16_t>(height));
    const int rowBytes = (widthPixels * 2 + 7) / 8;
    for (int y = 0; y < height; ++y) {
        for (int b = 0; b < rowBytes; ++b) {
            const int pixelsHere = std::min(4, widthPixels - 4 * b);
            image.data()[4 + y * rowBytes + b] = static_cast<std::uint8_t>(0xFF << (8 - 2 * pixelsHere));
        }
    }
}

class Status : public ::testing::Test {
protected:
    Status() {
        auto& g = rig.g;
        g.rankNames = {"Red", "White", "Blue", "Gray", "Black", "Champion"};
        g.state.playerName = "ANNA      ";
        rig.m.display.setScreenMode(1, 0);
        rig.m.display.clearScreen();
    }
    std::string cells(int row, int column, int count) const {
        return host::screenText(rig.m)[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1),
                                                                                 static_cast<std::size_t>(count));
    }
    Rig rig;
};

TEST_F(Status, ShowsEnergyAlwaysAndTheScoreOnlyWhenItChanged) {
    struct Case {
        float score, shownScore;
        game::Int energy;
        const char* scoreCells;   // row 25, columns 5-13
        const char* energyCells;  // row 25, columns 30-34
    };
    for (const Case c : {Case{0, 0, 5, "         ", "    5"}, Case{1234, 0, 1000, "    1,234", "1,000"},
                         Case{1234, 1234, 12, "         ", "   12"}, Case{1234567, 250, 0, "1,234,567", "    0"}}) {
        rig.m.display.clearScreen();
        rig.g.state.score = c.score;
        rig.g.state.shownScore = c.shownScore;
        rig.g.energy.energy = c.energy;
        game::ShowStatus(rig.g);
        EXPECT_EQ(cells(25, 5, 9), c.scoreCells) << c.score;
        EXPECT_EQ(cells(25, 30, 5), c.energyCells) << c.score;
        EXPECT_EQ(rig.g.state.shownScore, c.score);
    }
}

class WaitForStart : public Status {
protected:
    WaitForStart() {
        // A live wall routine that would close a row every clock tick.
        rig.g.params.wallRate = 18;
        game::WallTimerInstall(rig.g, &rig.g.params.wallRate, &rig.g.arena.wallTop, &rig.g.arena.wallBottom,
                               &rig.g.pod.podPresent);
        game::WallTimerEnable(rig.g);
    }
    // What the prompt cells showed and where the top wall was, a second into the wait.
    void lookDuringTheWait() {
        rig.later(1'000'000, [this] {
            promptSeen = cells(25, 16, 7);
            wallTopSeen = rig.g.arena.wallTop;
        });
    }
    std::string promptSeen;
    game::Int wallTopSeen = 0;
};

TEST_F(WaitForStart, KeyboardPromptIgnoresTypedAheadKeysAndHoldsTheWalls) {
    rig.m.input.hostKeyPress(testing_support::keyTyping('x').scanCode, testing_support::keyTyping('x').character);
    lookDuringTheWait();
    rig.typeLater(testing_support::kEnter, 3'000'000);
    const pc::Micros start = rig.m.now();

    ASSERT_EQ(rig.run([this] { game::WaitForStart(rig.g); }).kind, Ending::Returned);

    EXPECT_GE(rig.m.now() - start, 3'000'000);
    EXPECT_EQ(promptSeen, "Hit Key");
    EXPECT_EQ(wallTopSeen, 4);
    EXPECT_EQ(rig.g.arena.wallTop, 4);
    EXPECT_EQ(cells(25, 16, 7), "       ");
    EXPECT_TRUE(rig.m.input.keyBufferEmpty());
    // The walls move again once play resumes.
    rig.m.charge(1'000'000);
    EXPECT_GT(rig.g.arena.wallTop, 4);
}

TEST_F(WaitForStart, JoystickPromptNeedsAFreshPressAndReleaseOfTheBarrierButton) {
    struct Case {
        const char* label;
        bool heldAtStart;
        std::vector<std::pair<pc::Micros, bool>> barrier;  // (time, held)
        pc::Micros returnsAfterUs;
    };
    const Case cases[] = {
        {"PressAndRelease", false, {{1'000'000, true}, {2'000'000, false}}, 2'000'000},
        {"HeldAtStartMustBeLetGoFirst", true, {{1'000'000, false}, {2'000'000, true}, {3'000'000, false}}, 3'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto& g = rig.g;
        g.state.joystickOn = game::kTrue;
        g.state.calibration.barrierButton = 4;  // A2
        g.state.calibration.boostButton = 0;    // A1
        int barrierEvents = 0;
        rig.m.input.setButtonHandler(4, [&] { ++barrierEvents; });
        rig.m.input.setButtonTrap(4, pc::TrapMode::On);
        rig.m.input.hostButton(pc::JoyButton::A2, c.heldAtStart);
        for (const auto& [at, held] : c.barrier) {
            rig.later(at, [this, held] { rig.m.input.hostButton(pc::JoyButton::A2, held); });
        }
        lookDuringTheWait();
        const pc::Micros start = rig.m.now();

        ASSERT_EQ(rig.run([&] { game::WaitForStart(g); }).kind, Ending::Returned);

        EXPECT_GE(rig.m.now() - start, c.returnsAfterUs);
        EXPECT_LT(rig.m.now() - start, c.returnsAfterUs + 500'000);
        EXPECT_EQ(promptSeen, "Push A1");
        EXPECT_EQ(cells(25, 16, 7), "       ");
        // The presses that answered the prompt were not barrier actions.
        rig.m.charge(500'000);
        EXPECT_EQ(barrierEvents, 0);
    }
}

// A pause leaves the steering and action events and the walls as it found them, and a pause
// taken at a prompt goes back to that prompt with its text shown. Found by reading: F1 during
// the entry run left F10 trapped at "Hit Key" (F10 laid a barrier instead of starting), a pause
// at a prompt left that prompt waiting with its text erased, and with the joystick the press
// that answered "Push A1" after a pause also laid a barrier.
class PauseAt : public WaitForStart {
protected:
    PauseAt() {
        auto& g = rig.g;
        g.energy.energy = 5;
        g.params.actionTicks = 10;
        rig.m.input.setKeyHandler(game::kKeyF1, [&g] { game::Pause(g); });
        rig.m.input.setKeyTrap(game::kKeyF1, pc::TrapMode::On);
    }
    // The prompt cells at `afterUs`.
    void lookAt(pc::Micros afterUs, std::string& seen) {
        rig.later(afterUs, [this, &seen] { seen = cells(25, 16, 7); });
    }
};

TEST_F(PauseAt, TheKeyboardPromptKeepsItsTextAndTheEventsOff) {
    auto& g = rig.g;
    game::BindPlayEvents(g);
    game::PlayEventsOff(g);
    game::WallTimerDisable(g);
    std::string duringPause, afterPause;
    rig.typeLater(testing_support::kF1, 500'000);
    lookAt(1'000'000, duringPause);
    rig.typeLater(testing_support::kEnter, 1'500'000);  // answers the pause
    lookAt(2'000'000, afterPause);
    // F10 is no barrier here: it answers the prompt.
    rig.later(2'500'000, [this] { rig.m.input.hostKeyPress(68, 0); });
    lookDuringTheWait();
    const pc::Micros start = rig.m.now();

    ASSERT_EQ(rig.run([&] { game::WaitForStart(g); }).kind, Ending::Returned);

    EXPECT_GE(rig.m.now() - start, 2'500'000);
    EXPECT_LT(rig.m.now() - start, 3'000'000);
    EXPECT_EQ(duringPause, "Hit Key");
    EXPECT_EQ(afterPause, "Hit Key");
    EXPECT_EQ(g.energy.energy, 5);
    EXPECT_EQ(g.arena.wallTop, 4) << "the walls stayed still through the pause";
    EXPECT_FALSE(g.playEventsOn);
    EXPECT_EQ(g.promptsOpen, 0);
}

// F1 leaves the play events and the wall timer as it found them. During the set-up (the entry
// run), away from any prompt, they stay off after it, so the prompt that follows takes F10 as its
// key, and the walls stay still; during play they are on and moving again after the pause.
TEST_F(PauseAt, TheSetUpLeavesTheEventsOffAndTheWallsStill) {
    auto& g = rig.g;
    game::BindPlayEvents(g);
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "during play" : "during the set-up");
        if (playing) {
            game::PlayEventsOn(g);
            game::WallTimerEnable(g);
        } else {
            game::PlayEventsOff(g);
            game::WallTimerDisable(g);
        }
        rig.typeLater(testing_support::kEnter, 500'000);
        ASSERT_EQ(rig.run([&] { game::Pause(g); }).kind, Ending::Returned);
        EXPECT_EQ(g.playEventsOn, playing);
        EXPECT_EQ(game::wallTimerEnabled(g), playing);
        if (!playing) {
            rig.m.charge(1'000'000);
            EXPECT_EQ(g.arena.wallTop, 4);
        }
    }
}

TEST_F(PauseAt, TheJoystickPromptIsAnsweredWithoutABarrier) {
    auto& g = rig.g;
    g.state.joystickOn = game::kTrue;
    g.state.calibration.barrierButton = 0;  // A1
    g.state.calibration.boostButton = 4;    // A2
    game::BindPlayEvents(g);
    game::PlayEventsOff(g);
    game::WallTimerDisable(g);
    std::string afterPause;
    rig.typeLater(testing_support::kF1, 500'000);
    // A1 answers the pause, then, a second later, the prompt the pause interrupted.
    rig.later(1'000'000, [this] { rig.m.input.hostButton(pc::JoyButton::A1, true); });
    rig.later(1'200'000, [this] { rig.m.input.hostButton(pc::JoyButton::A1, false); });
    lookAt(1'700'000, afterPause);
    rig.later(2'000'000, [this] { rig.m.input.hostButton(pc::JoyButton::A1, true); });
    rig.later(2'200'000, [this] { rig.m.input.hostButton(pc::JoyButton::A1, false); });

    ASSERT_EQ(rig.run([&] { game::WaitForStart(g); }).kind, Ending::Returned)
        << (rig.notices.empty() ? "" : rig.notices.front());

    EXPECT_EQ(afterPause, "Push A1");
    rig.m.charge(500'000);
    EXPECT_EQ(g.energy.energy, 5) << "the answering press laid no barrier";
    EXPECT_EQ(g.energy.barrierOn, game::kFalse);
    EXPECT_FALSE(g.playEventsOn);
}

TEST_F(Status, PromotionNamesTheRankOfEveryFifthNewLevelAndAddsALifeUpToFour) {
    struct Case {
        game::Int level, newLevel, lives;
        const char* message;  // "" when nothing is shown
        game::Int livesAfter, rankAfter;
    };
    const Case cases[] = {
        {1, game::kTrue, 1, "You are now a Red Rider.", 2, 0},
        {6, game::kTrue, 2, "You are now a White Rider.", 3, 1},
        {21, game::kTrue, 3, "You are now a Black Rider.", 4, 4},
        {16, game::kTrue, 4, "You are now a Gray Rider.", 4, 3},
        {6, game::kFalse, 2, "", 2, 9},  // a crash on level 6: no second message
        {7, game::kTrue, 2, "", 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto& g = rig.g;
        g.state.level = c.level;
        g.state.newLevel = c.newLevel;
        g.state.lives = c.lives;
        g.state.rankIndex = 9;
        rig.m.graphics.fillBox(4, 4, 315, 178, 1);
        std::string seen;
        const bool shown = *c.message != '\0';
        if (shown) {
            rig.later(1'000'000, [&] { seen = cells(12, 4, 36); });
            rig.typeLater(testing_support::kEnter, 2'000'000);
        }

        ASSERT_EQ(rig.run([&] { game::PromotionCheck(g); }).kind, Ending::Returned);

        EXPECT_EQ(seen.substr(0, std::string(c.message).size()), c.message);
        EXPECT_EQ(g.state.lives, c.livesAfter);
        EXPECT_EQ(g.state.rankIndex, c.rankAfter);
        EXPECT_EQ(g.state.newLevel, shown ? game::kFalse : c.newLevel);
        // The message is erased with the arena interior.
        EXPECT_EQ(rig.m.graphics.pixel(160, 100), shown ? 0 : 1);
    }
}

class Finale : public Status {
protected:
    Finale() {
        auto& s = rig.g.sprites;
        solidSprite(s.mslx, 6, 6);
        solidSprite(s.hbik1, 6, 6);
        solidSprite(s.vbik1, 6, 6);
        solidSprite(s.powerPod, 28, 18);
        rig.g.state.score = 12345678;
        rig.g.state.rankIndex = 4;
    }
};

TEST_F(Finale, EndsWithTheChampionsMessageAndTheChampionRank) {
    for (const game::Int rgb : {game::kTrue, game::kFalse}) {
        rig.g.state.rgbMonitor = rgb;
        ASSERT_EQ(rig.run([this] { game::ChampionFinale(rig.g); }).kind, Ending::Returned);

        EXPECT_EQ(rig.g.state.rankIndex, 5);
        EXPECT_EQ(rig.m.adapter.screenMode(), 1);
        // RGB: background 1, palette 1. Composite: grey (24) with the bright palette 1.
        EXPECT_EQ(rig.m.adapter.colourSelect() & 0x3F, rgb ? 0x21 : 0x38);
        EXPECT_EQ(cells(4, 12, 17), "    You are now a");
        EXPECT_EQ(cells(5, 12, 21), "Champion of Champions");
        EXPECT_EQ(cells(9, 8, 10), "ANNA      ");
        EXPECT_EQ(cells(9, 25, 10), "12,345,678");
        // The trails: colour 3 for the first 40 pixels of the run, then 2.
        EXPECT_EQ(rig.m.graphics.pixel(290, 19), 3);
        EXPECT_EQ(rig.m.graphics.pixel(100, 19), 2);
        EXPECT_EQ(rig.m.graphics.pixel(30, 189), 3);
        EXPECT_EQ(rig.m.graphics.pixel(200, 189), 2);
        // Both pairs of explosions ended and cleared their boxes around the meeting points.
        EXPECT_EQ(rig.m.graphics.pixel(20, 189), 0);
        EXPECT_EQ(rig.m.graphics.pixel(310, 20), 0);
        // The power pods stand in the top corners.
        EXPECT_EQ(rig.m.graphics.pixel(31, 21), 3);
        EXPECT_EQ(rig.m.graphics.pixel(281, 21), 3);
    }
}

TEST_F(Finale, WithSoundSweepsTheBackgroundsAndEndsSilent) {
    rig.g.state.soundOn = game::kTrue;
    rig.g.speaker.speakerSaved = rig.m.inPort(0x61);
    rig.g.speaker.speakerOnValue = static_cast<std::uint8_t>(rig.g.speaker.speakerSaved | 3);
    bool soundingDuringTheRun = false;
    rig.later(1'000'000, [&] { soundingDuringTheRun = rig.m.sound.speaker().output().sounding; });
    const pc::Micros start = rig.m.now();

    ASSERT_EQ(rig.run([this] { game::ChampionFinale(rig.g); }).kind, Ending::Returned);

    EXPECT_TRUE(soundingDuringTheRun);
    EXPECT_FALSE(rig.m.sound.speaker().output().sounding);
    // Five sweeps of 135 tones, each after 300 empty loop passes.
    EXPECT_GT(rig.m.now() - start, 5 * 135 * 300 * rig.m.timing().busyPass);
    // The last sweep's background is 8 (2n - 2 for n = 5) with palette 0.
    EXPECT_EQ(rig.m.adapter.colourSelect() & 0x2F, 0x08);
    EXPECT_EQ(rig.g.state.rankIndex, 5);
}

}  // namespace
