// The error screen and the quit path: what the player sees, what is left on disk, and how the
// program ends.
#include <gtest/gtest.h>

#include "fixtures/game/frame_rig.h"
#include "game/frame/keys.h"
#include "game/frame/quit.h"
#include "support/endings.h"

namespace {

using frametest::Ending;
using frametest::Rig;

// Puts the machine in the state of a game in play: hand-off file on disk, graphics screen, speaker
// on and F3 trap armed. Tests schedule their keys and their looks at the screen before the run,
// because the run returns only once the program has ended.
class Quit : public ::testing::Test {
protected:
    Quit() {
        rig.write("CHAIN.DAT", "-1,0,2,1,\"ANNA      \",5\r\n\x1a");
        // The game's screen: 320 x 200 graphics, the speaker sounding.
        rig.m.display.setScreenMode(1, 0);
        // The port is read before its two low bits are set. In the other order the saved value
        // would already hold the sounding state, and nothing would remember the quiet one.
        rig.g.speaker.speakerSaved = rig.m.inPort(0x61);
        rig.m.outPort(0x61, static_cast<std::uint8_t>(rig.g.speaker.speakerSaved | 3));
        // F3 stays armed for the whole game.
        rig.m.input.setKeyHandler(game::kKeyF3, [this] { game::QuitPath(rig.g); });
        rig.m.input.setKeyTrap(game::kKeyF3, pc::TrapMode::On);
    }

    // Play goes on (busy passes, each a poll point) until something ends it.
    Ending playUntilTheEnd() {
        // The loop never ends by itself, so a test must schedule what stops it before calling
        // this.
        return rig.run([this] {
            for (;;) rig.m.busyPass();
        });
    }

    // The fixture starts in mode 1 with the speaker bits set, so these checks pass only if the
    // ending has undone both.
    void expectPlainTextScreen() {
        EXPECT_EQ(rig.m.adapter.screenMode(), 0);
        EXPECT_EQ(rig.m.adapter.textColumns(), 80);
        EXPECT_FALSE(rig.m.sound.speaker().output().sounding);
    }

    Rig rig;
};

TEST_F(Quit, F3DuringPlayLeavesPlainTextAndRemovesTheHandOffFile) {
    rig.typeLater(testing_support::kF3, 500'000);
    const Ending ending = playUntilTheEnd();

    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 0);
    expectPlainTextScreen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.row(row), "") << "row " << row;
    EXPECT_FALSE(rig.exists("CHAIN.DAT"));
    EXPECT_TRUE(rig.notices.empty());
}

TEST_F(Quit, F3WithTheHandOffFileAlreadyGoneEndsWithFileNotFound) {
    // With the file gone, the quit path's own removal of it fails, and the run ends on that error
    // instead of with status 0.
    std::filesystem::remove(rig.folder() / "CHAIN.DAT");
    rig.typeLater(testing_support::kF3, 500'000);
    const Ending ending = playUntilTheEnd();

    EXPECT_TRUE(testing_support::stoppedOnError(ending, rig.notices, "File not found in line "));
}

TEST_F(Quit, AnErrorShowsItsCodeAndStepWaitsForAKeyAndKeepsTheHandOffFile) {
    std::string bottomRow;
    // Starts true and is cleared at 1.5 s only if the program is still running then. The order is
    // error first, a look at row 25 at 1 s, this flag, then the key at 2 s.
    bool endedBeforeTheKey = true;
    rig.later(1'000'000, [&] { bottomRow = rig.row(25); });
    rig.later(1'500'000, [&] { endedBeforeTheKey = false; });
    rig.typeLater(testing_support::keyTyping('x'), 2'000'000);

    const Ending ending = rig.run([this] {
        rig.m.setLine(4321);
        rig.m.raise(pc::kFileNotFound);
    });

    EXPECT_FALSE(endedBeforeTheKey);
    EXPECT_EQ(bottomRow, "error 53 line 4321");
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 1);
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.notices[0], "File not found in line 4321");
    expectPlainTextScreen();
    EXPECT_TRUE(rig.exists("CHAIN.DAT"));
}

TEST_F(Quit, TheErrorScreenIgnoresKeysTypedBeforeIt) {
    // Pressed before the run starts, so the key is already waiting when the error screen appears.
    // If it were accepted, the run would end before the 1 s callback and stillWaiting would stay
    // false.
    rig.m.input.hostKeyPress(testing_support::keyTyping('x').scanCode, testing_support::keyTyping('x').character);
    bool stillWaiting = false;
    rig.later(1'000'000, [&] { stillWaiting = true; });
    rig.typeLater(testing_support::kEnter, 2'000'000);

    const Ending ending = rig.run([this] { rig.m.raise(pc::kDiskFull); });

    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(ending.kind, Ending::Exit);
    ASSERT_EQ(rig.notices.size(), 1u);
    // Nothing set a line in this test, so the message carries 0.
    EXPECT_EQ(rig.notices[0], "Disk full in line 0");
}

TEST_F(Quit, StepNumbersAboveTheIntegerRangePrintWhole) {
    std::string bottomRow;
    rig.later(1'000'000, [&] { bottomRow = rig.row(25); });
    rig.typeLater(testing_support::keyTyping('x'), 2'000'000);
    rig.run([this] {
        // 35020 is above 32767; held in a signed 16-bit integer it would print as -30516.
        rig.m.setLine(35020);
        rig.m.raise(pc::kInputPastEnd);
    });
    EXPECT_EQ(bottomRow, "error 62 line 35020");
}

TEST(QuitDuringPlay, F3MidLevelQuitsAndTheNextStartAsksForTheLoader) {
    Rig rig;
    for (const char* name : {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "GAME1.GME"}) rig.copyFixture(name);
    rig.write("CHAIN.DAT", "-1,0,1,0,\"ANNA      \",2\r\n\x1a");
    // The first prompt follows the rank message; the second starts the level.
    int prompts = 0;
    bool soundingInPlay = false;
    rig.answer(25, 16, "Hit Key", [&] {
        rig.m.input.hostKeyPress(testing_support::kEnter.scanCode, testing_support::kEnter.character);
        if (++prompts == 2) {
            // The speaker is sampled at 400,000 and F3 follows at 500,000, so the sample falls in
            // play and the silence checked later is a real change.
            rig.later(400'000, [&] { soundingInPlay = rig.m.sound.speaker().output().sounding; });
            rig.typeLater(testing_support::kF3, 500'000);
        }
    });

    const Ending ending = rig.runSystem();

    EXPECT_EQ(prompts, 2);
    EXPECT_TRUE(soundingInPlay);
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(rig.exists("CHAIN.DAT"));
    EXPECT_EQ(rig.m.adapter.screenMode(), 0);
    EXPECT_EQ(rig.m.adapter.textColumns(), 80);
    EXPECT_FALSE(rig.m.sound.speaker().output().sounding);
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(rig.row(row), "") << "row " << row;

    // The second start uses the same folder, where the hand-off file is now missing, so it ends
    // with status 1 and the message below.
    const Ending again = rig.runSystem();
    EXPECT_EQ(again.kind, Ending::Exit);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(rig.row(1), "** Please use the PRZR command to start Prism Racer **");
}

}  // namespace
