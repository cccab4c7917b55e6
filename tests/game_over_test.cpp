// Game over: the screen, the best-score update in the player records and the end menu.
#include <gtest/gtest.h>

#include "fixtures/game/frame_rig.h"
#include "game/frame/game_over.h"
#include "game/play/controls.h"

namespace {

using frametest::Ending;
using frametest::Rig;

pc::MachineConfig onTheSecondOfJanuary() {
    pc::MachineConfig config;
    config.startTime = {1990, 1, 2, 12, 0, 0};
    return config;
}

class GameOver : public ::testing::Test {
protected:
    GameOver() : rig(onTheSecondOfJanuary()) {
        auto& g = rig.g;
        g.rankNames = {"Red", "White", "Blue", "Gray", "Black", "Champion"};
        g.state.rankIndex = 2;
        g.state.challengeLevel = "1";
        g.state.playerName = "ANNA      ";
        g.state.score = 4321;
        g.state.recordNumber = 3;
        g.state.rgbMonitor = game::kFalse;
        rig.write("CHAIN.DAT", "-1,0,1,2,\"ANNA      \",3\r\n\x1a");
        rig.m.display.setScreenMode(1, 0);
    }

    Ending gameOver() {
        return rig.run([this] { game::GameOver(rig.g); });
    }

    std::uint8_t attributeAt(int row, int column) const {
        return rig.m.display.memory().get(((row - 1) * rig.m.display.textColumns() + (column - 1)) * 2 + 1);
    }

    Rig rig;
};

TEST_F(GameOver, ShowsTheTableTheScoreAndTheMenu) {
    struct Case {
        game::Int rgbMonitor;
        std::uint8_t text, highlight;
    };
    for (const Case c : {Case{game::kFalse, 0x0F, 0x81}, Case{game::kTrue, 0x31, 0x3C}}) {
        rig.g.state.rgbMonitor = c.rgbMonitor;
        std::filesystem::remove(rig.folder() / "BLUE1.SCR");
        std::array<std::string, 25> screen;
        std::uint8_t titleColour = 0, scoreColour = 0;
        int columns = 0;
        rig.later(1'000'000, [&] {
            for (int r = 1; r <= 25; ++r) screen[static_cast<std::size_t>(r - 1)] = rig.row(r);
            titleColour = attributeAt(1, 1);
            scoreColour = attributeAt(5, 1);
            columns = rig.m.display.textColumns();
        });
        rig.typeLater(frametest::kKey2, 2'000'000);

        ASSERT_EQ(gameOver().kind, Ending::HandOff);

        EXPECT_EQ(screen[0], "Top Ten Blue Riders for difficulty 1");
        EXPECT_EQ(screen[2].substr(0, 13), " 1 ANNA      ");
        EXPECT_EQ(screen[3], "");
        EXPECT_EQ(screen[4], "* Your score:     4,321");
        EXPECT_EQ(screen[5], "Press:  1 - Restart game");
        EXPECT_EQ(screen[6], "        2 - Re-enter game parameters");
        EXPECT_EQ(screen[7], "        3 - Quit");
        EXPECT_EQ(screen[24], std::string(13, ' ') + "** Game Over **");
        EXPECT_EQ(titleColour, c.text);
        EXPECT_EQ(scoreColour, c.highlight);
        EXPECT_EQ(columns, 40);
    }
}

TEST_F(GameOver, TheChampionsTitleFillsTheRow) {
    rig.g.state.rankIndex = 5;
    rig.g.state.challengeLevel = "2";
    std::string title, next;
    rig.later(1'000'000, [&] {
        title = rig.row(1);
        next = rig.row(2);
    });
    rig.typeLater(frametest::kKey2, 2'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_EQ(title, "Top Ten Champion Riders for difficulty 2");
    EXPECT_EQ(next, "");
    EXPECT_TRUE(rig.exists("CHAMPIO2.SCR"));
}

TEST_F(GameOver, TheEndMenuTakesOneTwoOrThreeAndIgnoresOtherKeys) {
    struct Case {
        const char* label;
        std::vector<frametest::Key> keys;
        Ending::Kind ending;
        bool handOffFileKept;
    };
    const Case cases[] = {
        {"Restart", {frametest::kKey1}, Ending::Restart, true},
        {"BackToTheLoader", {frametest::kKey2}, Ending::HandOff, true},
        {"Quit", {frametest::kKey3}, Ending::Exit, false},
        {"OtherKeysIgnored", {frametest::kKeyX, frametest::kKeyEnter, frametest::kKey2}, Ending::HandOff, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.write("CHAIN.DAT", "-1,0,1,2,\"ANNA      \",3\r\n\x1a");
        pc::Micros at = 1'000'000;
        for (const frametest::Key key : c.keys) rig.typeLater(key, at += 1'000'000);

        const Ending ending = gameOver();

        EXPECT_EQ(ending.kind, c.ending);
        EXPECT_EQ(rig.exists("CHAIN.DAT"), c.handOffFileKept);
        if (ending.kind == Ending::HandOff) {
            EXPECT_EQ(ending.program, "PRZR");
        }
        if (ending.kind == Ending::Exit) {
            EXPECT_EQ(ending.status, 0);
            EXPECT_EQ(rig.m.display.textColumns(), 80);
            EXPECT_EQ(rig.m.display.textAttribute(), 0x0F);
            EXPECT_EQ(rig.row(1), "");
        }
    }
}

TEST_F(GameOver, KeysTypedWhileTheTableIsShownAreNotMenuChoices) {
    rig.m.input.hostKeyPress(frametest::kKey3.scanCode, frametest::kKey3.character);
    rig.typeLater(frametest::kKey2, 2'000'000);
    EXPECT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_TRUE(rig.exists("CHAIN.DAT"));
}

TEST_F(GameOver, QuitWithTheHandOffFileGoneEndsOnTheErrorScreen) {
    std::filesystem::remove(rig.folder() / "CHAIN.DAT");
    rig.typeLater(frametest::kKey3, 2'000'000);
    rig.typeLater(frametest::kKeyEnter, 4'000'000);
    const Ending ending = gameOver();
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 1);
    ASSERT_EQ(rig.notices.size(), 1u);
    EXPECT_EQ(rig.notices[0].rfind("File not found in line ", 0), 0u) << rig.notices[0];
}

TEST_F(GameOver, F3AtTheEndMenuQuitsAsDuringPlay) {
    rig.m.input.setKeyHandler(game::kKeyF3, [this] { game::QuitPath(rig.g); });
    rig.m.input.setKeyTrap(game::kKeyF3, pc::TrapMode::On);
    rig.typeLater(frametest::kKeyF3, 2'000'000);
    const Ending ending = gameOver();
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(rig.exists("CHAIN.DAT"));
    EXPECT_EQ(rig.m.display.textColumns(), 80);
}

TEST_F(GameOver, F2AtTheEndMenuEntersTheScoreASecondTime) {
    rig.m.input.setKeyHandler(game::kKeyF2, [this] { game::GameOver(rig.g); });
    rig.m.input.setKeyTrap(game::kKeyF2, pc::TrapMode::On);
    rig.typeLater(frametest::kKeyF2, 2'000'000);
    rig.typeLater(frametest::kKey2, 4'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_EQ(rig.read("BLUE1.SCR"),
              "\"ANNA      \",4321,\"01-02-1990\"\r\n\"ANNA      \",4321,\"01-02-1990\"\r\n\x1a");
}

TEST_F(GameOver, WithoutPlayerRecordsTheUpdateIsSkippedQuietly) {
    rig.typeLater(frametest::kKey2, 2'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_FALSE(rig.exists("USER.DAT"));
    EXPECT_TRUE(rig.notices.empty());
}

}  // namespace
