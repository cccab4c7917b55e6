// Game over: the screen, the best-score update in the player records and the end menu.
#include <gtest/gtest.h>

#include "fixtures/game/frame_rig.h"
#include "game/frame/game_over.h"
#include "game/frame/keys.h"
#include "support/endings.h"

namespace {

using frametest::Ending;
using frametest::Rig;

// Must name the same day as startTime in onTheSecondOfJanuary, written month first. Its ten
// characters fill the date field of a player record exactly.
constexpr const char* kToday = "01-02-1990";

// Fixes the machine's clock so that the dates written to the files can be compared as text.
// Starting at noon leaves twelve hours before the date changes.
pc::MachineConfig onTheSecondOfJanuary() {
    pc::MachineConfig config;
    config.startTime = {1990, 1, 2, 12, 0, 0};
    return config;
}

// A player record of USER.DAT: name, sound, joystick, best score (MBF), challenge, skill, date.
std::string playerRecord(const std::string& name, const std::string& bestScoreMbf, const std::string& date) {
    // The pieces add up to 10 + 4 + 4 + 4 + 10 = 32 bytes, so name and date must both be ten
    // characters long. The explicit lengths keep the zero bytes, at which a plain C string would
    // end.
    return name + std::string("\xff\xff\x00\x00", 4) + bestScoreMbf + std::string("\x01\x00\x02\x00", 4) + date;
}

// The three values lie below, at and above the fixture's score of 4321. Without the length
// argument, the leading zero byte would leave each string empty.
const std::string kMbf1000("\x00\x00\x7a\x8a", 4);
const std::string kMbf4321("\x00\x08\x07\x8d", 4);
const std::string kMbf5000("\x00\x40\x1c\x8d", 4);

// Header (count 2 and 30 bytes nobody reads), then BOB at record 2 and ANNA at record 3.
std::string userFile(const std::string& annaBest, const std::string& annaDate) {
    // 2 + 30 bytes make the header as long as one record, so it takes the place of record 1 and
    // the players start at record 2.
    return std::string("\x02\x00", 2) + std::string(30, 'h') + playerRecord("BOB       ", kMbf5000, "03-04-1985") +
           playerRecord("ANNA      ", annaBest, annaDate);
}

// Sets up a finished game that the tests then vary. The class shares its name with the routine
// under test, which is therefore called as game::GameOver.
class GameOver : public ::testing::Test {
protected:
    GameOver() : rig(onTheSecondOfJanuary()) {
        auto& g = rig.g;
        // rankIndex counts from 0, so 2 picks "Blue" and, with level "1", the table goes to
        // BLUE1.SCR. Record 3 is ANNA's place in userFile. USER.DAT itself is not created here; a
        // test that needs it writes it.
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

    // Runs the routine until it ends the program, restarts or hands off. Keys and screen captures
    // must be scheduled before this call, because the end menu waits for a key.
    Ending gameOver() {
        return rig.run([this] { game::GameOver(rig.g); });
    }

    Rig rig;
};

TEST_F(GameOver, ShowsTheTableTheScoreAndTheMenu) {
    struct Case {
        game::Int rgbMonitor;
        std::uint8_t text, highlight;
    };
    // The low four bits are the foreground, the next three the background, and bit 7 blinks: 0x81
    // is blinking blue on black, 0x3C light red on cyan.
    for (const Case c : {Case{game::kFalse, 0x0F, 0x81}, Case{game::kTrue, 0x31, 0x3C}}) {
        rig.g.state.rgbMonitor = c.rgbMonitor;
        // The first round leaves an entry in the table. Kept, it would give the second round two
        // entries and push the score line down. Removing a file that does not exist is harmless.
        std::filesystem::remove(rig.folder() / "BLUE1.SCR");
        std::array<std::string, 25> screen;
        std::uint8_t titleColour = 0, scoreColour = 0;
        int columns = 0;
        // The screen is read while the menu waits, a second before the key that ends it. Screen
        // rows count from 1, array entries from 0.
        rig.later(1'000'000, [&] {
            for (int r = 1; r <= 25; ++r) screen[static_cast<std::size_t>(r - 1)] = rig.row(r);
            titleColour = rig.attributeAt(1, 1);
            scoreColour = rig.attributeAt(5, 1);
            columns = rig.m.adapter.textColumns();
        });
        rig.typeLater(testing_support::digitKey(2), 2'000'000);

        ASSERT_EQ(gameOver().kind, Ending::HandOff);

        EXPECT_EQ(screen[0], "Top Ten Blue Riders for difficulty 1");
        // Three characters of rank number and ten of name make 13. With a single entry, row 4
        // stays blank and the score follows on row 5.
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

// This title is exactly 40 characters long, so it ends in the last column. The empty second row
// shows that it did not spill over.
TEST_F(GameOver, TheChampionsTitleFillsTheRow) {
    rig.g.state.rankIndex = 5;
    rig.g.state.challengeLevel = "2";
    std::string title, next;
    rig.later(1'000'000, [&] {
        title = rig.row(1);
        next = rig.row(2);
    });
    rig.typeLater(testing_support::digitKey(2), 2'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_EQ(title, "Top Ten Champion Riders for difficulty 2");
    EXPECT_EQ(next, "");
    // The file name keeps seven letters of the rank and adds the level digit, which fills the
    // eight characters DOS allows.
    EXPECT_TRUE(rig.exists("CHAMPIO2.SCR"));
}

TEST_F(GameOver, TheEndMenuTakesOneTwoOrThreeAndIgnoresOtherKeys) {
    struct Case {
        const char* label;
        std::vector<testing_support::Key> keys;
        Ending::Kind ending;
        bool handOffFileKept;
    };
    const Case cases[] = {
        {"Restart", {testing_support::digitKey(1)}, Ending::Restart, true},
        {"BackToTheLoader", {testing_support::digitKey(2)}, Ending::HandOff, true},
        {"Quit", {testing_support::digitKey(3)}, Ending::Exit, false},
        {"OtherKeysIgnored",
         {testing_support::keyTyping('x'), testing_support::kEnter, testing_support::digitKey(2)},
         Ending::HandOff,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Quit deletes this file, so each case needs a fresh one.
        rig.write("CHAIN.DAT", "-1,0,1,2,\"ANNA      \",3\r\n\x1a");
        pc::Micros at = 1'000'000;
        // The time is advanced before it is used: the keys arrive at 2, 3 and 4 seconds, in the
        // order listed.
        for (const testing_support::Key key : c.keys) rig.typeLater(key, at += 1'000'000);

        const Ending ending = gameOver();

        EXPECT_EQ(ending.kind, c.ending);
        EXPECT_EQ(rig.exists("CHAIN.DAT"), c.handOffFileKept);
        if (ending.kind == Ending::HandOff) {
            EXPECT_EQ(ending.program, "PRZR");
        }
        if (ending.kind == Ending::Exit) {
            EXPECT_EQ(ending.status, 0);
            EXPECT_EQ(rig.m.adapter.textColumns(), 80);
            EXPECT_EQ(rig.m.text.textAttribute(), 0x0F);
            EXPECT_EQ(rig.row(1), "");
        }
    }
}

// The 3 is already waiting in the keyboard buffer when the routine starts. If the menu accepted
// it, the game would quit and delete CHAIN.DAT; only the later 2 may count.
TEST_F(GameOver, KeysTypedWhileTheTableIsShownAreNotMenuChoices) {
    rig.m.input.hostKeyPress(testing_support::digitKey(3).scanCode, testing_support::digitKey(3).character);
    rig.typeLater(testing_support::digitKey(2), 2'000'000);
    EXPECT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_TRUE(rig.exists("CHAIN.DAT"));
}

// Quit deletes CHAIN.DAT, and its absence is an error here rather than being ignored. The Enter
// two seconds later is meant for the error screen.
TEST_F(GameOver, QuitWithTheHandOffFileGoneEndsOnTheErrorScreen) {
    std::filesystem::remove(rig.folder() / "CHAIN.DAT");
    rig.typeLater(testing_support::digitKey(3), 2'000'000);
    rig.typeLater(testing_support::kEnter, 4'000'000);
    const Ending ending = gameOver();
    EXPECT_TRUE(testing_support::stoppedOnError(ending, rig.notices, "File not found in line "));
}

// The test installs the handler and switches on the trap itself, since it calls the routine
// without the rest of the game. The outcome must match that of menu choice 3.
TEST_F(GameOver, F3AtTheEndMenuQuitsAsDuringPlay) {
    rig.m.input.setKeyHandler(game::kKeyF3, [this] { game::QuitPath(rig.g); });
    rig.m.input.setKeyTrap(game::kKeyF3, pc::TrapMode::On);
    rig.typeLater(testing_support::kF3, 2'000'000);
    const Ending ending = gameOver();
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 0);
    EXPECT_FALSE(rig.exists("CHAIN.DAT"));
    EXPECT_EQ(rig.m.adapter.textColumns(), 80);
}

// The handler calls the routine again from inside the first call's menu wait. The nested call adds
// the same score once more, hence two identical lines, and its menu takes the 2.
TEST_F(GameOver, F2AtTheEndMenuEntersTheScoreASecondTime) {
    rig.m.input.setKeyHandler(game::kKeyF2, [this] { game::GameOver(rig.g); });
    rig.m.input.setKeyTrap(game::kKeyF2, pc::TrapMode::On);
    rig.typeLater(testing_support::kF2, 2'000'000);
    rig.typeLater(testing_support::digitKey(2), 4'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_EQ(rig.read("BLUE1.SCR"), "\"ANNA      \",4321,\"01-02-1990\"\r\n\"ANNA      \",4321,\"01-02-1990\"\r\n\x1a");
}

TEST_F(GameOver, RecordsANewBestScoreInThePlayersOwnRecordOnly) {
    struct Case {
        const char* label;
        game::Int recordNumber;
        std::string storedBest;
        std::string expected;  // the whole file afterwards
    };
    const std::string before = userFile(kMbf1000, "05-06-1987");
    // A best score is replaced when the new one is at least as high, so an equal score changes
    // only the date. The header's count is 2, which makes records 2 and 3 the valid ones; 4 and 1
    // must leave the file untouched.
    const Case cases[] = {
        {"Higher", 3, kMbf1000, userFile(kMbf4321, kToday)},
        {"EqualRenewsTheDate", 3, kMbf4321, userFile(kMbf4321, kToday)},
        {"Lower", 3, kMbf5000, userFile(kMbf5000, "05-06-1987")},
        {"RecordBeyondThePlayers", 4, kMbf1000, before},
        {"TheHeaderIsNoPlayer", 1, kMbf1000, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        rig.write("USER.DAT", userFile(c.storedBest, "05-06-1987"));
        rig.g.state.recordNumber = c.recordNumber;
        rig.typeLater(testing_support::digitKey(2), 2'000'000);
        ASSERT_EQ(gameOver().kind, Ending::HandOff);
        // Comparing the whole file also catches a write to BOB's record or the header, or a change
        // in length.
        EXPECT_EQ(rig.read("USER.DAT"), c.expected);
    }
}

TEST_F(GameOver, WithoutPlayerRecordsTheUpdateIsSkippedQuietly) {
    rig.typeLater(testing_support::digitKey(2), 2'000'000);
    ASSERT_EQ(gameOver().kind, Ending::HandOff);
    EXPECT_FALSE(rig.exists("USER.DAT"));
    EXPECT_TRUE(rig.notices.empty());
}

}  // namespace

// ---- Whole games: the game program from its first step, played by nobody ---------------------

class WholeGame : public ::testing::Test {
protected:
    WholeGame() : rig(onTheSecondOfJanuary()) {
        for (const char* name : {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "GAME1.GME"}) rig.copyFixture(name);
        // Challenge level 2, skill level 1 (a White rider), record 2.
        rig.write("CHAIN.DAT", "0,0,2,1,\"ANNA      \",2\r\n\x1a");
        // The count is 1 and the stored best is zero, so even a final score of 0 equals it and
        // renews the date.
        rig.write("USER.DAT", std::string("\x01\x00", 2) + std::string(30, '\0') +
                                  playerRecord("ANNA      ", std::string(4, '\0'), "* No Date "));
        // Presses Enter when the prompt appears at row 25, column 16; without it the game would
        // wait there.
        rig.answer(25, 16, "Hit Key", testing_support::kEnter);
    }
    Rig rig;
};

TEST_F(WholeGame, TheLastLifeLostEndsInTheTableTheBestScoreAndQuit) {
    // Row 8 holds this line only while the table has one entry, as in this fresh folder; more
    // entries would move the menu down.
    rig.answer(8, 1, "        3 - Quit", testing_support::digitKey(3));

    const Ending ending = rig.runSystem();

    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 0);
    const std::string table = rig.read("WHITE2.SCR");
    // Searching backwards from position 0 tests whether the text starts with the name. The score
    // is not fixed in advance, so only the parts around it are checked.
    EXPECT_EQ(table.rfind("\"ANNA      \",", 0), 0u) << table;
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1) << table;
    EXPECT_NE(table.find(",\"01-02-1990\"\r\n\x1a"), std::string::npos) << table;
    // A first finished game always sets the date, even with a score of 0.
    EXPECT_EQ(rig.read("USER.DAT").substr(32 + 22, 10), kToday);
    EXPECT_FALSE(rig.exists("CHAIN.DAT"));
    EXPECT_EQ(rig.m.adapter.textColumns(), 80);
}

TEST_F(WholeGame, RestartReadsTheHandOffFileAgainButNotTheSprites) {
    // The files are removed once the menu is up, after the first game has loaded them, and only
    // then is 1 pressed.
    rig.answer(8, 1, "        3 - Quit", [this] {
        for (const char* name : {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD", "CHAIN.DAT"}) {
            std::filesystem::remove(rig.folder() / name);
        }
        rig.m.input.hostKeyPress(testing_support::digitKey(1).scanCode, testing_support::digitKey(1).character);
    });

    const Ending ending = rig.runSystem();

    // Back at the start-up, the sprites are kept and the missing hand-off file is refused.
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 1);
    // Stops the test here if there are no notices, because back() on an empty container is
    // undefined.
    ASSERT_FALSE(rig.notices.empty());
    EXPECT_EQ(rig.notices.back(), "STOP in line 35105");
}
