// The loader's options menu: every row, column and colour, the handlers and the redraw counter.
#include <gtest/gtest.h>

#include "fixtures/loader/loader_rig.h"
#include "host/common/screen_reader.h"
#include "loader/main_flow.h"
#include "loader/options_menu.h"

namespace {

using testing_support::Key;
using loadertest::LoaderBench;

constexpr Key kF2{60, 0}, kF3{61, 0}, kF4{62, 0}, kF7{65, 0};

// A bench with the 40-column screen and the fixed tables, as the menu finds them.
void prepare(LoaderBench& b) {
    b.textScreen40();
    b.m.display.setColour(9, 0, 0);
    loader::loadTables(b.l);
}

TEST(Menu, TheWholeScreenForAPlayerOnFile) {
    LoaderBench b;
    prepare(b);
    loader::LoaderState& s = b.l.state;
    s.soundOn = 0;
    s.joystickOn = -1;
    s.highScore = 12345;
    s.challengeLevel = 3;
    s.skillLevel = 2;
    s.highScoreDate = "05-17-1986";
    s.rgbMonitor = -1;
    loader::drawMenu(b.l);
    loader::drawMenuValues(b.l);
    const auto rows = host::screenText(b.m);
    const std::pair<int, std::string> expected[] = {
        {9, "(F1)  Sound turned on....... No         "},  {10, "(F2)  Use a joystick........ Yes        "},
        {11, "                                        "}, {12, "(F3)  Challenge Level....... 3          "},
        {13, "                       (Expert)         "}, {14, "(F4)  Skill Level........... 2          "},
        {15, "                       Blue Rider.      "}, {16, "(F5)  Start the game                    "},
        {17, "(F6)  Quit, Return to system            "}, {18, "                                        "},
        {19, "High score: 12345                       "}, {20, "      Date: 05-17-1986                  "},
        {21, "                                        "}, {22, "(F7) Calibrate Joystick                 "},
        {23, "                                        "}, {24, "(F8) Monitor type.......... RGB         "},
        {25, "                                        "},
    };
    for (const auto& [row, text] : expected) EXPECT_EQ(rows[static_cast<std::size_t>(row - 1)], text) << "row " << row;
    EXPECT_EQ(b.attribute(9, 1), 0x0A);   // the lines in light green
    EXPECT_EQ(b.attribute(9, 30), 0x0F);  // the values in bright white
    EXPECT_EQ(b.attribute(19, 13), 0x0F);
    EXPECT_EQ(b.attribute(20, 13), 0x0F);
    EXPECT_EQ(b.attribute(24, 29), 0x0F);
    EXPECT_EQ(s.menuEvents, 1) << "the full drawing counts as one event; the wait takes it";
}

TEST(Menu, RankColoursOfEverySkillLevel) {
    struct Case {
        int skill;
        const char* rankLine;     // row 15 from column 24
        std::uint8_t keyColour;   // key names and the skill number
        std::uint8_t nameColour;  // the rank name, blinking
    };
    const Case cases[] = {
        {0, "Red Rider.       ", 0x0C, 0x8C}, {1, "White Rider.     ", 0x0F, 0x8F}, {2, "Blue Rider.      ", 0x09, 0x89},
        {3, "Gray Rider.      ", 0x07, 0x87}, {4, "Black Rider.     ", 0x70, 0xF0},  // black on grey
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        LoaderBench b;
        prepare(b);
        b.l.state.skillLevel = static_cast<loader::Int>(c.skill);
        loader::drawMenu(b.l);
        loader::drawMenuValues(b.l);
        EXPECT_EQ(b.text(15, 24, 17), c.rankLine);
        for (int row : {9, 10, 12, 14, 16, 17, 24}) {
            EXPECT_EQ(b.attribute(row, 2), c.keyColour) << row;
            EXPECT_EQ(b.attribute(row, 3), c.keyColour) << row;
        }
        EXPECT_EQ(b.attribute(14, 30), c.keyColour);
        EXPECT_EQ(b.attribute(15, 24), c.nameColour);
        const int rider = 24 + static_cast<int>(std::string(c.rankLine).find(' '));
        EXPECT_EQ(b.attribute(15, rider), 0x0F);
        EXPECT_EQ(b.attribute(15, 39), 0x0F);  // blanked in white on black up to column 39
        // Without a joystick neither "F7" nor its line shows.
        EXPECT_EQ(b.text(22, 1, 23), std::string(23, ' '));
    }
}

TEST(Menu, AChallengeLevelOutsideTheTableIsSubscriptOutOfRange) {
    // A damaged hand-off or records file can bring any number.
    LoaderBench b;
    prepare(b);
    b.l.state.challengeLevel = 9;
    loader::drawMenu(b.l);
    EXPECT_THROW(loader::drawMenuValues(b.l), pc::ProgramExit);
    ASSERT_EQ(b.notices.size(), 1u);
    EXPECT_EQ(b.notices[0], "Subscript out of range in line 2110");
}

// The menu's wait loop with keys pressed at given times; the deadline ends the run.
TEST(Menu, HandlersChangeTheValuesAndEachHandledKeyRedrawsThem) {
    LoaderBench b({}, 5'000'000);
    prepare(b);
    std::vector<std::array<std::string, 25>> seen;
    auto press = [&b](Key k) { return [&b, k] { b.m.input.hostKeyPress(k.scanCode, k.character); }; };
    auto look = [&] { seen.push_back(host::screenText(b.m)); };
    b.scheduler.at(1'000'000, press(kF2));  // joystick on: its line at once, "F7" at the redraw
    b.scheduler.at(1'500'000, look);
    // Two keys handled before the redraw begins: two redraws, each showing the values of its time.
    b.scheduler.at(2'000'000, press(kF3));
    b.scheduler.at(2'000'000, press(kF4));
    b.scheduler.at(2'500'000, look);
    b.scheduler.at(3'000'000, press(kF2));  // joystick off again: F7 disarmed, the line blanked
    b.scheduler.at(3'100'000, press(kF7));
    b.scheduler.at(3'500'000, look);
    EXPECT_THROW(loader::runOptionsMenu(b.l), pc::PowerOff);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0][9].substr(0, 33), "(F2)  Use a joystick........ Yes ");
    EXPECT_EQ(seen[0][21].substr(0, 23), "(F7) Calibrate Joystick");
    EXPECT_EQ(seen[1][11].substr(0, 31), "(F3)  Challenge Level....... 2 ");
    EXPECT_EQ(seen[1][12].substr(23, 14), "(Advanced)    ");
    EXPECT_EQ(seen[1][14].substr(23, 12), "White Rider.");
    EXPECT_EQ(seen[2][9].substr(0, 33), "(F2)  Use a joystick........ No  ");
    EXPECT_EQ(seen[2][21].substr(0, 23), std::string(23, ' '));
    // F7 was not armed: it went to the key buffer, and no calibration ran.
    EXPECT_EQ(b.l.state.skipNameEntry, 0);
    EXPECT_FALSE(b.m.input.keyBufferEmpty());
    EXPECT_EQ(b.l.state.menuEvents, 0);
}

TEST(Menu, ACalibrationGoesBackThroughTheSignIn) {
    LoaderBench b({}, 5'000'000);
    prepare(b);
    // A calibration (another module's screen) ends as its handler returns: skipNameEntry set
    // and one event. The menu loop then returns to its caller, the sign-in screen.
    b.scheduler.at(1'000'000, [&b] {
        b.l.state.skipNameEntry = -1;
        ++b.l.state.menuEvents;
    });
    loader::runOptionsMenu(b.l);
    EXPECT_EQ(b.l.state.menuEvents, 1);
    EXPECT_LT(b.m.now(), 1'100'000);
}

}  // namespace
