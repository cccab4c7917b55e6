// The game's start-up: the sprite files, the hand-off file, the game data file, the delay, the
// starting rank, the monitor type, the clock seed, and the three refusal screens.
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/game/frame_rig.h"
#include "game/frame/startup.h"
#include "support/endings.h"

namespace {

using frametest::Ending;
using frametest::Rig;

// Shared by the fixture and by the tests that build their own machine or delete the sprites, so a
// sprite file added to the start-up has to be added here too.
constexpr const char* kSpriteNames[] = {"MSLX", "MSL2", "HBIK1", "VBIK1", "POWERPOD"};

// Both levels come in as text, so a case can write something that is no valid level, such as ".."
// or "-1". The closing 0x1A is the DOS end-of-file mark.
std::string chainFile(const std::string& challenge, const std::string& skill) {
    return "-1,0," + challenge + "," + skill + ",\"ANNA      \",5\r\n\x1a";
}

// The game data file of the fixtures as its 226 numbers, and back.
std::vector<std::string> gameFileNumbers(const std::string& text) {
    // Splits at commas, line ends and the 0x1A mark. An item is stored only when a separator
    // follows it, so text ending straight after a number would lose that number; the mark at the
    // end of the file prevents this.
    std::vector<std::string> numbers;
    std::string item;
    for (const char c : text) {
        if (c == ',' || c == '\r' || c == '\n' || c == '\x1a') {
            // CR and LF come as a pair, and a mark may follow them; skipping empty items keeps
            // those neighbours from counting as numbers.
            if (!item.empty()) numbers.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return numbers;
}

// The delay base gets a line of its own, then each level fills a line of nine: 1 + 25 x 9 = 226.
// The list must hold at least one number, because numbers[0] is read unchecked.
std::string gameFile(const std::vector<std::string>& numbers) {
    std::string out = numbers[0] + "\r\n";
    // Counting starts at 1, so i % 9 == 0 falls on a level's ninth number. The second test closes
    // the last line when a shortened list stops in the middle of a level.
    for (std::size_t i = 1; i < numbers.size(); ++i)
        out += numbers[i] + (i % 9 == 0 || i + 1 == numbers.size() ? "\r\n" : ",");
    return out + "\x1a";
}

// A machine that spends no emulated time on its work, so the clock reads what it was set to.
pc::MachineConfig stoppedClockAt(int hour, int minute, int second) {
    pc::MachineConfig config;
    config.startTime = {1990, 1, 2, hour, minute, second};
    // A reference, not a copy: the zeros have to land in the config that is returned.
    pc::MachineTiming& t = config.timing;
    for (pc::Micros* cost : {&t.pollPoint, &t.busyPass, &t.portAccess, &t.keyRead, &t.textChar, &t.graphicsChar,
                             &t.clearScreen, &t.drawCallBase, &t.perLinePixel, &t.perBoxByte, &t.perImageByte,
                             &t.biosPixelRead, &t.fileOperation, &t.stickSample, &t.rowCopy}) {
        *cost = 0;
    }
    return config;
}

// Starts each test from a folder in which the start-up succeeds; a test then changes or removes
// just the files it is about before calling startUp().
class StartUp : public ::testing::Test {
protected:
    // The configuration goes in at construction because the rig is built from it; a test that
    // needs another clock time needs another rig.
    explicit StartUp(pc::MachineConfig config = {}) : rig(config) {
        for (const char* name : kSpriteNames) rig.copyFixture(name);
        rig.copyFixture("GAME1.GME");
        // The hand-off fixture is stored under a descriptive name but has to be called CHAIN.DAT
        // in the game's folder.
        rig.copyFixture("chain_keyboard.dat", "CHAIN.DAT");
    }
    // May be called more than once on the same rig. The game state survives between calls, so a
    // second call acts as a restart. Inside this class a bare StartUp means the class, hence the
    // qualified game::StartUp.
    Ending startUp() {
        return rig.run([this] { game::StartUp(rig.g); });
    }
    void setGameFileNumber(std::size_t index, const std::string& value) {
        // Begins from the untouched fixture rather than the rig's current file, so changes made in
        // a loop don't pile up: after each call exactly one number differs.
        auto numbers = gameFileNumbers(frametest::readBytes(frametest::fixturePath("GAME1.GME")));
        numbers[index] = value;
        rig.write("GAME1.GME", gameFile(numbers));
    }
    Rig rig;
};

// Fixes the clock at 13:47:25, from which the expected seed is worked out: seconds 25, minute
// units 7, hour units 3, giving 2573.
class FirstStartUp : public StartUp {
protected:
    FirstStartUp() : StartUp(stoppedClockAt(13, 47, 25)) {}
};

TEST_F(FirstStartUp, ReadsEveryFileAndSetsUpTheGame) {
    ASSERT_EQ(startUp().kind, Ending::Returned);
    const game::Game& g = rig.g;

    EXPECT_EQ(g.sprites.spritesLoaded, game::kTrue);
    // Widths are in bits at two bits a pixel, so 12 is a sprite 6 pixels wide and 56 a pod 28
    // pixels wide.
    EXPECT_EQ(g.sprites.mslx.widthBits(), 12);
    EXPECT_EQ(g.sprites.mslx.height(), 6);
    // Words 0 and 1 hold the width and the height, so word 2 is the first one of picture data.
    EXPECT_EQ(g.sprites.mslx.word(2), 15);
    EXPECT_EQ(g.sprites.msl2.height(), 4);
    EXPECT_EQ(g.sprites.powerPod.widthBits(), 56);
    EXPECT_EQ(g.sprites.powerPod.height(), 18);
    EXPECT_EQ(g.rankNames[0], "Red");
    EXPECT_EQ(g.rankNames[5], "Champion");

    EXPECT_EQ(g.state.soundOn, game::kTrue);
    EXPECT_EQ(g.state.joystickOn, game::kFalse);
    // The challenge level is kept as text, while the skill level is a number.
    EXPECT_EQ(g.state.challengeLevel, "2");
    EXPECT_EQ(g.state.skillLevel, 1);
    EXPECT_EQ(g.state.playerName, "ANNA      ");
    EXPECT_EQ(g.state.recordNumber, 5);

    // B = 40: X = 10, delayCount = (3 - 2) x 10 + 1.
    EXPECT_EQ(g.state.delayCount, 11);
    // The table is indexed by level number, 1 to 25, so index 25 is the last level and not one
    // past the end.
    const game::LevelParams& first = g.levelTable[1];
    // The fields are listed in the order a level's nine numbers have in the file; the field
    // numbers passed to value() further down follow the same order.
    EXPECT_EQ(
        std::vector<int>({first.missilesLeft, first.missileBaseValue, first.missileSpeed, first.wallRate, first.bikeSpeed,
                          first.actionTicks, first.podInterval, first.levelBackground, first.trailLength}),
        std::vector<int>({3, 60, 2, 1, 2, 30, 150, 1, 70}));
    const game::LevelParams& last = g.levelTable[25];
    EXPECT_EQ(last.missilesLeft, 15);
    EXPECT_EQ(last.trailLength, 310);

    EXPECT_EQ(rig.m.adapter.screenMode(), 0);
    EXPECT_EQ(rig.m.adapter.textColumns(), 40);
    EXPECT_EQ(rig.m.text.textAttribute(), 0x0F);

    // All three follow from skill level 1: rank 1, level 5 x 1 and bonus 10000 x 1.
    EXPECT_EQ(g.state.rankIndex, 1);
    EXPECT_EQ(g.state.level, 5);
    EXPECT_EQ(g.state.startBonus, 10000.0f);
    EXPECT_EQ(g.state.score, 0.0f);
    // The start-up fills the level table but leaves the current parameters at zero, even though
    // the level is already 5.
    EXPECT_EQ(g.params.missilesLeft, 0);
    EXPECT_EQ(g.params.trailLength, 0);

    // No marker file: a composite monitor.
    EXPECT_EQ(g.state.rgbMonitor, game::kFalse);
    EXPECT_EQ(g.state.compositeColours[0].background, 23);
    EXPECT_EQ(g.state.compositeColours[1].background, 24);
    EXPECT_EQ(g.state.compositeColours[4].background, 4);
    EXPECT_EQ(g.state.compositeColours[4].palette, 1);
    EXPECT_EQ(g.state.compositeColours[4].xParity, 1);
    EXPECT_EQ(g.state.colourIndex, 1);

    // 13:47:25 seeds the generator with 2573.
    pc::Machine reference;
    // A second machine with the expected seed gives the number to compare with. The match also
    // requires that the start-up draws nothing from the generator after seeding it.
    reference.seedRandom(2573);
    EXPECT_EQ(rig.m.randomReal(), reference.randomReal());
    EXPECT_TRUE(rig.m.errorHandlerSet());
}

TEST_F(FirstStartUp, TheMarkerFileMeansAnRgbMonitorAndLeavesTheCompositeTableAlone) {
    // The file holds nothing but the end mark; its presence is enough to select the RGB monitor.
    rig.write("RGB", "\x1a");
    ASSERT_EQ(startUp().kind, Ending::Returned);
    EXPECT_EQ(rig.g.state.rgbMonitor, game::kTrue);
    EXPECT_EQ(rig.g.state.compositeColours[0].background, 0);
}

TEST_F(StartUp, TheClockSeedJoinsSecondsMinuteUnitsAndHourUnits) {
    struct Case {
        int hour, minute, second, seed;
    };
    // The seed is seconds x 100 + minute units x 10 + hour units. 23:59:59 gives 59, 9, 3, so
    // 5993; 9:05:07 gives 7, 5, 9, so 759, as the leading zero of the seconds drops out.
    for (const Case c : {Case{0, 0, 0, 0}, Case{23, 59, 59, 5993}, Case{9, 5, 7, 759}}) {
        // Each time of day needs a machine of its own, and so its own set of files; the fixture's
        // rig is not used here.
        Rig clock(stoppedClockAt(c.hour, c.minute, c.second));
        for (const char* name : kSpriteNames) clock.copyFixture(name);
        clock.copyFixture("GAME1.GME");
        clock.copyFixture("chain_keyboard.dat", "CHAIN.DAT");
        ASSERT_EQ(clock.run([&] { game::StartUp(clock.g); }).kind, Ending::Returned);
        pc::Machine reference;
        reference.seedRandom(c.seed);
        EXPECT_EQ(clock.m.randomReal(), reference.randomReal()) << c.hour << ":" << c.minute << ":" << c.second;
    }
}

// X is a quarter of the delay base, rounded, and the count is (3 - challenge) x X + 1. Base 42 at
// challenge 1 gives X = 11 and 2 x 11 + 1 = 23. At challenge 3 the factor is 0, so even a base of
// 30000 or -2 gives 1.
TEST_F(StartUp, DelayComesFromTheDelayBaseAndTheChallengeLevel) {
    struct Case {
        const char* base;
        const char* challenge;
        int delayCount;
    };
    const Case cases[] = {
        {"40", "1", 21},   {"40", "2", 11}, {"40", "3", 1}, {"42", "1", 23},  // 10.5 rounds away from zero to 11
        {"41", "1", 21},                                                      // 10.25 rounds to 10
        {"30000", "3", 1},                                                    // challenge level 3 is always 1
        {"-2", "3", 1},
    };
    for (const Case& c : cases) {
        rig.write("CHAIN.DAT", chainFile(c.challenge, "0"));
        setGameFileNumber(0, c.base);
        ASSERT_EQ(startUp().kind, Ending::Returned) << c.base;
        EXPECT_EQ(rig.g.state.delayCount, c.delayCount) << "B " << c.base << ", challenge " << c.challenge;
    }
}

TEST_F(StartUp, SkillLevelChoosesTheFirstRankLevelAndBonus) {
    // Every pass after the first is a restart on the same rig, so each skill level must also
    // overwrite what the one before it left.
    for (int skill = 0; skill <= 4; ++skill) {
        rig.write("CHAIN.DAT", chainFile("1", std::to_string(skill)));
        ASSERT_EQ(startUp().kind, Ending::Returned);
        EXPECT_EQ(rig.g.state.rankIndex, skill);
        EXPECT_EQ(rig.g.state.level, 5 * skill);
        EXPECT_EQ(rig.g.state.startBonus, 10000.0f * skill);
    }
}

// The level of 20 comes from skill level 4, and the delay count of 1 from challenge level 3.
TEST_F(StartUp, AJoystickHandOffBringsItsCalibration) {
    rig.copyFixture("chain_joystick.dat", "CHAIN.DAT");
    ASSERT_EQ(startUp().kind, Ending::Returned);
    const auto& s = rig.g.state;
    EXPECT_EQ(s.joystickOn, game::kTrue);
    EXPECT_EQ(s.soundOn, game::kFalse);
    EXPECT_EQ(s.playerName, "BOB       ");
    EXPECT_EQ(s.calibration.stickAxisY, 1);
    // Buttons are known by their trap numbers: 4 is A2 and 0 is A1.
    EXPECT_EQ(s.calibration.barrierButton, 4);
    EXPECT_EQ(s.calibration.boostButton, 0);
    // A direction is stored as a comparison sign in text form plus a limit, so both parts must
    // come through the hand-off.
    EXPECT_EQ(s.calibration.rightOp, ">");
    EXPECT_EQ(s.calibration.rightLimit, 180);
    EXPECT_EQ(s.calibration.leftOp, "<");
    EXPECT_EQ(s.calibration.downAxis, 1);
    EXPECT_EQ(s.calibration.downLimit, 180);
    EXPECT_EQ(s.level, 20);
    EXPECT_EQ(s.delayCount, 1);
}

TEST_F(StartUp, ARestartKeepsTheSpritesAndResetsTheGame) {
    ASSERT_EQ(startUp().kind, Ending::Returned);
    // With the files gone, the second start-up can only succeed if it keeps the sprites already in
    // memory.
    for (const char* name : kSpriteNames) std::filesystem::remove(rig.folder() / name);
    // Everything set here differs from what the restart should produce, so a value that is not
    // reset shows up below.
    rig.g.state.score = 5000;
    rig.g.state.level = 17;
    rig.g.state.rankIndex = 5;
    rig.g.params = rig.g.levelTable[3];
    rig.write("CHAIN.DAT", chainFile("3", "2"));

    ASSERT_EQ(startUp().kind, Ending::Returned);

    EXPECT_EQ(rig.g.sprites.mslx.widthBits(), 12);
    EXPECT_EQ(rig.g.state.score, 0.0f);
    EXPECT_EQ(rig.g.state.rankIndex, 2);
    EXPECT_EQ(rig.g.state.level, 10);
    EXPECT_EQ(rig.g.params.missilesLeft, 0);
    EXPECT_EQ(rig.g.state.delayCount, 1);
}

// ---- The refusal screens ---------------------------------------------------------------------

struct RefusalCase {
    const char* label;
    // Runs on the intact folder just before the start-up and puts in the fault that the case is
    // about.
    std::function<void(Rig&)> damage;
    // The whole text of screen row 1; how it begins also tells the test which kind of refusal to
    // expect.
    const char* firstRow;
};

class Refusal : public StartUp, public ::testing::WithParamInterface<RefusalCase> {};

// A sprite file with the given words after L.
std::string spriteFile(int last, std::initializer_list<int> words) {
    // The first number is the index of the last word, not a count: 7 announces eight words. It is
    // passed separately from the words so that a case can make the two disagree.
    std::string out = std::to_string(last) + "\r\n";
    for (const int w : words) out += std::to_string(w) + "\r\n";
    return out + "\x1a";
}

TEST_P(Refusal, ShowsItsScreenAndStops) {
    GetParam().damage(rig);
    const Ending ending = startUp();
    EXPECT_EQ(ending.kind, Ending::Exit);
    EXPECT_EQ(ending.status, 1);
    EXPECT_EQ(rig.row(1), GetParam().firstRow);
    // An assertion rather than an expectation, because notices[0] is read next and must exist.
    ASSERT_EQ(rig.notices.size(), 1u);
    // rfind with position 0 only matches at the start of the text, so this asks whether the row
    // begins with "** Please".
    const bool handOff = std::string(GetParam().firstRow).rfind("** Please", 0) == 0;
    EXPECT_EQ(rig.notices[0], handOff ? "STOP in line 35105" : "STOP in line 35007");
    if (handOff) {
        // The hand-off message is 54 characters long and fits on one row only with 80 columns; a
        // completed start-up leaves 40.
        EXPECT_EQ(rig.m.adapter.textColumns(), 80);
        EXPECT_EQ(rig.m.text.textAttribute(), 0x0F);
    } else {
        EXPECT_EQ(rig.row(2), "   Prism Racer will not run without this file.");
        EXPECT_EQ(rig.row(3), "");
        EXPECT_EQ(rig.row(4), "");
    }
}

constexpr const char* kPleaseUsePrzr = "** Please use the PRZR command to start Prism Racer **";

// The hand-off cases sit just outside the accepted levels, 1 to 3 for challenge and 0 to 4 for
// skill.
INSTANTIATE_TEST_SUITE_P(
    Screens, Refusal,
    ::testing::Values(
        RefusalCase{"MissingSprite", [](Rig& r) { std::filesystem::remove(r.folder() / "VBIK1"); },
                    "** The required file -VBIK1- is missing or is in error."},
        RefusalCase{"SpriteBeyondItsRoom",
                    [](Rig& r) {
                        // Six rows of 12 bits take two bytes each, six words in all; with width
                        // and height that makes words 0 to 7. Last index 8 is one word too many,
                        // although the file itself is complete.
                        r.write("MSLX", spriteFile(8, {12, 6, 0, 0, 0, 0, 0, 0, 0}));
                    },
                    "** The required file -MSLX- is missing or is in error."},
        RefusalCase{"SpriteWithoutItsHeight", [](Rig& r) { r.write("MSL2", spriteFile(0, {12})); },
                    "** The required file -MSL2- is missing or is in error."},
        RefusalCase{"SpriteWiderThanItsBox",
                    [](Rig& r) {
                        // 14 bits is 7 pixels. The four words are the right number for this size,
                        // which leaves the width as the fault.
                        r.write("HBIK1", spriteFile(3, {14, 2, 0, 0}));
                    },
                    "** The required file -HBIK1- is missing or is in error."},
        RefusalCase{"PodTallerThanItsBox",
                    [](Rig& r) {
                        // One row more than the 18 of the real pod.
                        r.write("POWERPOD", spriteFile(3, {56, 19, 0, 0}));
                    },
                    "** The required file -POWERPOD- is missing or is in error."},
        RefusalCase{"SpriteWordNotAnInteger",
                    [](Rig& r) {
                        // 70000 does not fit in a signed 16-bit word, whose largest value is
                        // 32767.
                        r.write("VBIK1", spriteFile(3, {12, 6, 70000, 0}));
                    },
                    "** The required file -VBIK1- is missing or is in error."},
        RefusalCase{"SpriteCutShort",
                    [](Rig& r) {
                        // Announces eight words but supplies three, so reading runs into the end
                        // of the file.
                        r.write("MSLX", spriteFile(7, {12, 6, 0}));
                    },
                    "** The required file -MSLX- is missing or is in error."},
        // Without the hand-off file the game data file is not even looked at.
        RefusalCase{"MissingHandOffFile",
                    [](Rig& r) {
                        std::filesystem::remove(r.folder() / "CHAIN.DAT");
                        // If the game data file were opened first, its absence would lead to the
                        // "Error 53" screen instead of this refusal.
                        std::filesystem::remove(r.folder() / "GAME1.GME");
                    },
                    kPleaseUsePrzr},
        RefusalCase{"ChallengeLevelZero", [](Rig& r) { r.write("CHAIN.DAT", chainFile("0", "1")); }, kPleaseUsePrzr},
        RefusalCase{"ChallengeLevelFour", [](Rig& r) { r.write("CHAIN.DAT", chainFile("4", "1")); }, kPleaseUsePrzr},
        RefusalCase{"ChallengeLevelNotADigit", [](Rig& r) { r.write("CHAIN.DAT", chainFile("..", "1")); }, kPleaseUsePrzr},
        RefusalCase{"SkillLevelFive", [](Rig& r) { r.write("CHAIN.DAT", chainFile("2", "5")); }, kPleaseUsePrzr},
        RefusalCase{"SkillLevelNegative", [](Rig& r) { r.write("CHAIN.DAT", chainFile("2", "-1")); }, kPleaseUsePrzr},
        // An unquoted name item may hold a double quote: written into a top-ten table, it made
        // every later game over at that rank end on the error screen.
        RefusalCase{"NameWithADoubleQuote", [](Rig& r) { r.write("CHAIN.DAT", "-1,0,2,1,AN\"NA,5\r\n\x1a"); },
                    kPleaseUsePrzr}),
    [](const ::testing::TestParamInfo<RefusalCase>& testCase) { return std::string(testCase.param.label); });

TEST_F(StartUp, ARestartAfterTheSpritesWereRemovedStillRuns) {
    // The flag is set by hand on a rig that has never read a sprite, so the start-up goes by the
    // flag alone when it skips the files.
    rig.g.sprites.spritesLoaded = game::kTrue;
    for (const char* name : kSpriteNames) std::filesystem::remove(rig.folder() / name);
    EXPECT_EQ(startUp().kind, Ending::Returned);
}

// Records what the speaker plays.
struct SpeakerLog final : pc::SpeakerSink {
    // Keeps every change in order, so a beep can still be found after the speaker has gone quiet
    // again.
    std::vector<pc::SpeakerOutput> outputs;
    void speakerChanged(pc::Micros, pc::SpeakerOutput output) override { outputs.push_back(output); }
};

struct GameFileCase {
    const char* label;
    // Only Changed uses index and value; Missing deletes the file and CutShort drops its last
    // number.
    enum Damage { Missing, CutShort, Changed } damage;
    std::size_t index;  // Changed: which of the 226 numbers (0: the delay base)
    // Text, so that a number too large for a 16-bit integer can be written to the file.
    const char* value;
    int errorCode;
};

class GameFileRefusal : public StartUp, public ::testing::WithParamInterface<GameFileCase> {};

TEST_P(GameFileRefusal, ReportsTheErrorBeepsAndEndsOnAKey) {
    const GameFileCase& c = GetParam();
    if (c.damage == GameFileCase::Missing) {
        std::filesystem::remove(rig.folder() / "GAME1.GME");
    } else if (c.damage == GameFileCase::CutShort) {
        auto numbers = gameFileNumbers(frametest::readBytes(frametest::fixturePath("GAME1.GME")));
        numbers.pop_back();
        rig.write("GAME1.GME", gameFile(numbers));
    } else {
        setGameFileNumber(c.index, c.value);
    }
    // Challenge level 1 lets the delay base matter: -8 gives X = -2 and 2 x -2 + 1 = -3, which is
    // below one. At challenge 3 the count would be 1 and the case would not fail.
    rig.write("CHAIN.DAT", chainFile("1", "0"));
    SpeakerLog speaker;
    // Declared after the log, so it is destroyed before the log it refers to.
    const pc::Attachment speakerAttached = rig.m.sound.speaker().attach(speaker);
    // This key is in the buffer before the error screen appears and must not answer it.
    rig.m.input.hostKeyPress(testing_support::keyTyping('x').scanCode,
                             testing_support::keyTyping('x').character);  // typed ahead
    bool waited = false;
    // Set one second in, before Enter arrives at two seconds. If the key typed ahead had ended the
    // screen, the run would be over and this would stay false.
    rig.later(1'000'000, [&] { waited = true; });
    rig.typeLater(testing_support::kEnter, 2'000'000);

    const Ending ending = startUp();

    EXPECT_TRUE(waited);
    EXPECT_EQ(ending.kind, Ending::Exit);
    // Unlike the refusal screens, which stop with status 1 and a notice, this path ends with
    // status 0 and no notice.
    EXPECT_EQ(ending.status, 0);
    EXPECT_TRUE(rig.notices.empty());
    const std::string code = std::to_string(c.errorCode);
    // The number is set off by two blanks on each side, and the prompt follows on the same row
    // with nothing between, so the expected row joins them directly.
    EXPECT_EQ(rig.row(1), "Error  " + code + "  accessing game filePress return to continue");
    // The beep: 800 Hz.
    EXPECT_TRUE(std::any_of(speaker.outputs.begin(), speaker.outputs.end(),
                            [](const pc::SpeakerOutput& o) { return o.sounding && o.divisor == 1193180 / 800; }));
}

// Number index of level n's value v (1-based both): 1 + 9 (n - 1) + (v - 1).
constexpr std::size_t value(int level, int field) { return static_cast<std::size_t>(1 + 9 * (level - 1) + (field - 1)); }

// value(3, 1) is 1 + 18 + 0 = 19 and value(25, 9) is 225, the last of the 226 numbers. The codes
// are those of BASIC: 53 file not found, 62 input past end, 6 overflow, and 5 illegal function
// call for a number that can be read but is out of range.
INSTANTIATE_TEST_SUITE_P(
    Errors, GameFileRefusal,
    ::testing::Values(GameFileCase{"MissingFile", GameFileCase::Missing, 0, "", 53},
                      GameFileCase{"FewerThan226Numbers", GameFileCase::CutShort, 0, "", 62},
                      GameFileCase{"DelayBaseBeyondAnInteger", GameFileCase::Changed, 0, "40000", 6},
                      GameFileCase{"DelayBelowOne", GameFileCase::Changed, 0, "-8", 5},
                      GameFileCase{"NoMissiles", GameFileCase::Changed, value(3, 1), "0", 5},
                      GameFileCase{"MoreMissilesThanIcons", GameFileCase::Changed, value(3, 1), "28", 5},
                      GameFileCase{"MissileSpeedZero", GameFileCase::Changed, value(25, 3), "0", 5},
                      GameFileCase{"WallRateAbove18", GameFileCase::Changed, value(7, 4), "19", 5},
                      GameFileCase{"WallRateNegative", GameFileCase::Changed, value(7, 4), "-1", 5},
                      GameFileCase{"ActionTicksZero", GameFileCase::Changed, value(12, 6), "0", 5},
                      GameFileCase{"BackgroundBeyond15", GameFileCase::Changed, value(1, 8), "16", 5},
                      GameFileCase{"TrailLongerThanTheRing", GameFileCase::Changed, value(25, 9), "401", 5},
                      GameFileCase{"TrailZero", GameFileCase::Changed, value(2, 9), "0", 5},
                      // Values whose 16-bit counts or positions wrapped silently.
                      GameFileCase{"BikeSpeedBeyondSixteenBitSteps", GameFileCase::Changed, value(4, 5), "12001", 5},
                      GameFileCase{"BikeSpeedFarBelowZero", GameFileCase::Changed, value(4, 5), "-32768", 5},
                      GameFileCase{"PodIntervalZero", GameFileCase::Changed, value(9, 7), "0", 5},
                      GameFileCase{"PodIntervalNegative", GameFileCase::Changed, value(9, 7), "-5", 5},
                      GameFileCase{"MissileSpeedLeavingPodsNoLife", GameFileCase::Changed, value(6, 3), "321", 5},
                      GameFileCase{"MissileValueNegative", GameFileCase::Changed, value(6, 2), "-32768", 5}),
    [](const ::testing::TestParamInfo<GameFileCase>& testCase) { return std::string(testCase.param.label); });

TEST_F(StartUp, AHandOffFileThatCannotBeReadGoesToTheErrorScreenAndStays) {
    // Only two items, so the read fails before there are any levels to check. That is a run-time
    // error, not the "Please use" refusal given for a missing file or a bad level.
    rig.write("CHAIN.DAT", "-1,0\r\n\x1a");
    rig.typeLater(testing_support::kEnter, 2'000'000);
    const Ending ending = startUp();
    EXPECT_TRUE(testing_support::stoppedOnError(ending, rig.notices, "Input past end in line 350"));
    // The hand-off file must still be there after the failed read.
    EXPECT_TRUE(rig.exists("CHAIN.DAT"));
}

}  // namespace
