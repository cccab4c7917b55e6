// The joystick calibration: the direction tests, the screen, the button and the five stick
// positions of a player, the settings file "STICK.DAT", and a stick that does not move far
// enough.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/screen_reader.h"
#include "loader/calibration.h"
#include "scripts/presentation/presentation_rig.h"
#include "services/numbers.h"
#include "shared/handoff_file.h"
#include "support/time_sources.h"

namespace {

using presentation::Ending;
using presentation::LoaderRig;

pc::MachineConfig withGamePort() {
    pc::MachineConfig config;
    config.gamePort = true;
    return config;
}

TEST(DirectionTest, TwoThirdsOfTheWayFromTheCentreWithTheComparisonThatTellsTheSide) {
    struct Case {
        int extreme, centre;
        const char* op;
        int limit;
        const char* printed;
    };
    const Case cases[] = {
        {190, 100, ">", 160, "> 160 "},   // east: 100 + 90 x 0.6667 = 160.003
        {10, 100, "<", 40, "< 40 "},      // north: 100 - 90 x 0.6667 = 39.997
        {100, 100, ">", 100, "> 100 "},   // no travel at all reads as ">"
        {0, 255, "<", 85, "< 85 "},       // 255 - 170.0085
        {255, 0, ">", 170, "> 170 "},     // 170.0085
        {-200, 10, "<", -130, "<-130 "},  // a negative limit prints its sign in the blank's place
        {3, 0, ">", 2, "> 2 "},           // 2.0001
        {2, 5, "<", 3, "< 3 "},           // 5 - 2.0001 = 2.9999
    };
    for (const Case& c : cases) {
        LoaderRig rig;
        rig.m.text.moveCursor(5, 7);
        const loader::DirectionTest test = loader::makeDirectionTest(rig.l, c.extreme, c.centre);
        EXPECT_EQ(test.op, c.op) << c.extreme << " from " << c.centre;
        EXPECT_EQ(test.limit, c.limit) << c.extreme << " from " << c.centre;
        EXPECT_EQ(rig.textAt(5, 7, std::string(c.printed).size() + 1), std::string(c.printed) + " ");
        EXPECT_EQ(rig.m.text.cursorRowNow(), 6);  // the line is ended
    }
}

// A player at the calibration screen, on a fixed schedule: rests the stick at the first position,
// chooses a button after a second, then every second moves the stick to the next position and
// clicks a button of that stick (the chosen one and the other one in turn: either takes the
// reading). Clicks are short, as a player's are: the calibration takes a button that is still
// held as a new answer at once.
struct Position {
    int x, y;
};
struct Player {
    pc::JoyButton chooses;
    std::vector<Position> positions;  // the centre, then one per prompt answered
};

constexpr pc::Micros kChoiceAtUs = 1'000'000;
constexpr pc::Micros kChoiceHoldUs = 60'000;  // longer than a clock tick, when the trap looks
constexpr pc::Micros kFirstAnswerAtUs = 2'000'000;
constexpr pc::Micros kAnswerEveryUs = 1'000'000;
constexpr pc::Micros kClickHoldUs = 50'000;

pc::Micros answerAtUs(std::size_t k) { return kFirstAnswerAtUs + static_cast<pc::Micros>(k) * kAnswerEveryUs; }

void schedulePlayer(LoaderRig& rig, const Player& player) {
    const bool stickB = player.chooses == pc::JoyButton::B1 || player.chooses == pc::JoyButton::B2;
    const int axisX = stickB ? 2 : 0;
    const bool firstButton = player.chooses == pc::JoyButton::A1 || player.chooses == pc::JoyButton::B1;
    const pc::JoyButton other = stickB ? (firstButton ? pc::JoyButton::B2 : pc::JoyButton::B1)
                                       : (firstButton ? pc::JoyButton::A2 : pc::JoyButton::A1);
    auto holdStick = [&rig, axisX](Position p) {
        rig.m.input.hostAxis(axisX, p.x);
        rig.m.input.hostAxis(axisX + 1, p.y);
    };
    // The other stick answers too, parked where a mix-up of the sticks would show.
    rig.m.input.hostAxis(2 - axisX, 7);
    rig.m.input.hostAxis(3 - axisX, 9);
    holdStick(player.positions.front());
    rig.later(kChoiceAtUs, [&rig, player] { rig.m.input.hostButton(player.chooses, true); });
    rig.later(kChoiceAtUs + kChoiceHoldUs, [&rig, player] { rig.m.input.hostButton(player.chooses, false); });
    for (std::size_t k = 0; k < player.positions.size(); ++k) {
        const pc::JoyButton button = k % 2 == 0 ? player.chooses : other;
        const Position p = player.positions[k];
        rig.later(answerAtUs(k), [holdStick, p] { holdStick(p); });
        rig.later(answerAtUs(k) + 100'000, [&rig, button] { rig.m.input.hostButton(button, true); });
        rig.later(answerAtUs(k) + 100'000 + kClickHoldUs, [&rig, button] { rig.m.input.hostButton(button, false); });
    }
}

// Notes the prompt (row 3) every time the calibration asks for a reading: each time the line
// under it is written anew.
class PromptLog {
public:
    explicit PromptLog(pc::Machine& m)
        : looker_(20'000, [this, &m](pc::Micros) { look(m); }), attached_(m.attach(looker_)) {}
    std::vector<std::string> prompts;

private:
    void look(const pc::Machine& m) {
        const auto rows = host::screenText(m);
        const bool asking = rows[3].rfind("Press either joystick button when the joystick is in position.", 0) == 0;
        if (asking && !asking_) {
            std::string prompt = rows[2];
            prompt.erase(prompt.find_last_not_of(' ') + 1);
            prompts.push_back(prompt);
        }
        asking_ = asking;
    }
    bool asking_ = false;
    testing_support::Looker looker_;
    pc::Attachment attached_;
};

std::string prompt(const char* direction, char axis, int centre) {
    return std::string("Move Joystick to far -") + direction + "-, keep " + axis + " as close to " +
           std::to_string(centre) + " as possible.";
}

TEST(Calibration, TheButtonAndFivePositionsMakeTheSettingsFile) {
    struct Case {
        const char* name;
        Player player;
        shared::JoystickCalibration expected;
        const char* message;
        std::string stickFile;
    };
    const Case cases[] = {
        {"A, button 2; a usual stick",
         {pc::JoyButton::A2, {{100, 105}, {200, 110}, {10, 100}, {95, 5}, {100, 250}}},
         {0, 1, 4, 0, 0, ">", 167, 0, "<", 40, 1, "<", 38, 1, ">", 202},
         "Joystick A in use",
         "0,1,4,0,0,\">\",167,0,\"<\",40,1,\"<\",38,1,\">\",202\r\n\x1A"},
        // Values falling towards the east and the south, and a diagonal north that moved as far
        // on both axes (the vertical axis wins the tie).
        {"B, button 1; a reversed stick",
         {pc::JoyButton::B1, {{150, 150}, {60, 140}, {240, 160}, {110, 110}, {150, 20}}},
         {2, 3, 2, 6, 2, "<", 90, 2, ">", 210, 3, "<", 123, 3, "<", 63},
         "Joystick B in use",
         "2,3,2,6,2,\"<\",90,2,\">\",210,3,\"<\",123,3,\"<\",63\r\n\x1A"},
        {"A, button 1",
         {pc::JoyButton::A1, {{128, 128}, {255, 128}, {0, 128}, {128, 0}, {128, 255}}},
         {0, 1, 0, 4, 0, ">", 213, 0, "<", 43, 1, "<", 43, 1, ">", 213},
         "Joystick A in use",
         "0,1,0,4,0,\">\",213,0,\"<\",43,1,\"<\",43,1,\">\",213\r\n\x1A"},
        {"B, button 2",
         {pc::JoyButton::B2, {{128, 128}, {255, 128}, {0, 128}, {128, 0}, {128, 255}}},
         {2, 3, 6, 2, 2, ">", 213, 2, "<", 43, 3, "<", 43, 3, ">", 213},
         "Joystick B in use",
         "2,3,6,2,2,\">\",213,2,\"<\",43,3,\"<\",43,3,\">\",213\r\n\x1A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoaderRig rig(withGamePort());
        rig.l.state.menuEvents = 0;
        schedulePlayer(rig, c.player);
        PromptLog log(rig.m);
        // What the screen shows at the last prompt: the title, the compass, the message and the
        // three tests made so far.
        std::vector<std::string> lastScreen;
        rig.later(answerAtUs(c.player.positions.size() - 1), [&] {
            const auto rows = host::screenText(rig.m);
            lastScreen.assign(rows.begin(), rows.end());
        });
        const std::vector<std::string>& prompts = log.prompts;

        EXPECT_EQ(rig.run([&] { loader::calibrateJoystick(rig.l); }).kind, Ending::Returned);
        EXPECT_EQ(rig.l.state.calibration, c.expected);
        EXPECT_EQ(presentation::readBytes(rig.file("STICK.DAT")), c.stickFile);
        // Back to a cleared 40-column text screen; the menu goes back through the sign-in
        // screen.
        EXPECT_EQ(rig.m.adapter.screenMode(), 0);
        EXPECT_EQ(rig.m.adapter.textColumns(), 40);
        EXPECT_EQ(rig.row(1), std::string(40, ' '));
        EXPECT_EQ(rig.l.state.skipNameEntry, loader::kTrue);
        EXPECT_EQ(rig.l.state.menuEvents, 1);

        const Position centre = c.player.positions[0];
        const std::vector<std::string> expectedPrompts = {
            "Move the Joystick to -CENTER- position.",
            prompt("EAST", 'Y', centre.y),
            prompt("WEST", 'Y', centre.y),
            prompt("NORTH", 'X', centre.x),
            prompt("SOUTH", 'X', centre.x),
        };
        EXPECT_EQ(prompts, expectedPrompts);

        ASSERT_EQ(lastScreen.size(), 25u);
        EXPECT_EQ(lastScreen[0].substr(24, 31), "PrismRacer Joystick Calibration");
        EXPECT_EQ(lastScreen[0].substr(0, 4), "    ");  // the side labels were printed here, then blanked
        EXPECT_EQ(lastScreen[12].substr(39, 5), "North");
        EXPECT_EQ(lastScreen[17].substr(39, 5), "South");
        EXPECT_EQ(lastScreen[23].substr(49, 25), "Current Joystick Position");
        EXPECT_EQ(lastScreen[24].substr(0, 17), c.message);
        EXPECT_EQ(lastScreen[24].substr(49, 4), "X = ");
        EXPECT_EQ(lastScreen[3], "Press either joystick button when the joystick is in position." + std::string(18, ' '));
        // The tests made so far, each where its direction lies on the compass.
        auto shown = [&](int row, int column, const std::string& op, int limit) {
            EXPECT_EQ(lastScreen[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1), 6),
                      (op + pc::screenIntegerText(limit) + "      ").substr(0, 6));
        };
        shown(16, 52, c.expected.rightOp, c.expected.rightLimit);
        shown(16, 28, c.expected.leftOp, c.expected.leftLimit);
        shown(12, 40, c.expected.upOp, c.expected.upLimit);
    }
}

// The side labels are the printed words, captured and put beside the compass rose.
TEST(Calibration, TheCompassHasItsRoseAndItsFourLabels) {
    LoaderRig rig(withGamePort());
    std::vector<int> labelPixels;  // West, East
    int rosePixels = 0;
    std::string titleRow;
    // Look while the calibration waits for a button, then switch the machine off.
    rig.later(kChoiceAtUs, [&] {
        auto lit = [&](int left, int top, int right, int bottom) {
            int count = 0;
            for (int y = top; y <= bottom; ++y) {
                for (int x = left; x <= right; ++x) count += rig.m.graphics.pixel(x, y);
            }
            return count;
        };
        labelPixels = {lit(270, 117, 302, 124), lit(367, 117, 399, 124)};
        rosePixels = lit(305, 104, 366, 135);
        titleRow = rig.row(3);
        throw pc::PowerOff{0};
    });
    const Ending ending = rig.run([&] { loader::calibrateJoystick(rig.l); });
    EXPECT_EQ(ending.kind, Ending::PowerOff);
    ASSERT_EQ(labelPixels.size(), 2u);
    EXPECT_GT(labelPixels[0], 20);
    EXPECT_GT(labelPixels[1], 20);
    EXPECT_NE(labelPixels[0], labelPixels[1]);
    EXPECT_GT(rosePixels, 100);
    EXPECT_EQ(titleRow.rfind("Press the button you wish to use for the energy barrier", 0), 0u);
    EXPECT_EQ(rig.m.adapter.colourSelect() & 0x0F, 0x0B);  // light cyan
}

// Readings within 39 points of the centre on both axes leave the calibration asking for the same
// direction; 40 points is far enough.
TEST(Calibration, AStickThatDoesNotMoveFarEnoughKeepsBeingAsked) {
    LoaderRig rig(withGamePort());
    const Player player{pc::JoyButton::A1, {{100, 100}, {139, 100}, {61, 139}, {100, 61}, {139, 139}, {140, 100}}};
    schedulePlayer(rig, player);
    PromptLog log(rig.m);
    // Out of answers at the west prompt: switch the machine off a while later.
    rig.later(answerAtUs(player.positions.size() + 1), [] { throw pc::PowerOff{0}; });
    const Ending ending = rig.run([&] { loader::calibrateJoystick(rig.l); });
    EXPECT_EQ(ending.kind, Ending::PowerOff);
    const std::vector<std::string>& prompts = log.prompts;
    ASSERT_EQ(prompts.size(), 7u);
    for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(prompts[i].rfind("Move Joystick to far -EAST-", 0), 0u) << i;
    EXPECT_EQ(prompts[6].rfind("Move Joystick to far -WEST-", 0), 0u);
    EXPECT_EQ(rig.l.state.calibration.rightOp, ">");
    EXPECT_EQ(rig.l.state.calibration.rightLimit, 127);  // 100 + 40 x 0.6667 = 126.668
    EXPECT_FALSE(std::filesystem::exists(rig.file("STICK.DAT")));
}

}  // namespace

// ---- A whole run on the headless host --------------------------------------------------------------

namespace {

// F7 in the menu with a game port: the calibration writes "STICK.DAT" and comes back through the
// sign-in screen; F5 then hands the calibration to the game as the hand-off file's second line.
TEST(CalibrationRun, TheMenuKeyCalibratesAndTheGameGetsTheResult) {
    presentation::PlayFolder play;
    host::Options options;
    options.joystick = true;
    const presentation::ScriptedRun run = play.run("calibration.script", options, {"You are now a"});
    ASSERT_EQ(run.status, 0) << presentation::joined(run.messages);
    EXPECT_TRUE(run.seenAt[0].has_value());

    const std::string calibration = "0,1,4,0,0,\">\",167,0,\"<\",40,1,\"<\",38,1,\">\",202\r\n";
    EXPECT_EQ(presentation::readBytes(play.file("STICK.DAT")), calibration + "\x1A");
    EXPECT_EQ(presentation::readBytes(play.file("CHAIN.DAT")), "-1,-1,1,0,\"ANNA      \",2\r\n" + calibration + "\x1A");
    presentation::expectGolden("calibration_screen.txt", presentation::readBytes(play.file("calibration_screen.txt")));
}

}  // namespace
