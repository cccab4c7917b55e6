// The loader's start-up and the whole flow: scripted headless runs of the system from PRZR on a
// copy of the play folder, byte-exact on the files the loader writes.
#include <gtest/gtest.h>

#include <sstream>

#include "fixtures/loader/loader_rig.h"
#include "loader/main_flow.h"
#include "support/png_pixels.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using loadertest::LoaderBench;
using loadertest::PlayFolder;
using loadertest::SystemRun;

const std::string kEnd = "\r\n\x1A";
// STICK.DAT of joystick A with button 1 for the barrier (the shared files' fixture).
const fs::path kStickA = fs::path(PRISM_FIXTURES_DIR) / "files" / "stick_a.dat";
// Line 2 of a hand-off file when no calibration was ever read or made.
const std::string kNoCalibration = "0,0,0,0,0,\"\",0,0,\"\",0,0,\"\",0,0,\"\",0\r\n";

// A player record of USER.DAT as the loader saves a new player: best score 0, no date.
std::string newPlayerRecord(const std::string& name, const std::string& flagsAndLevels) {
    std::string r = name + std::string(10 - name.size(), ' ');
    r += flagsAndLevels.substr(0, 4);  // sound, joystick
    r += std::string(4, '\0');         // best score 0
    r += flagsAndLevels.substr(4, 4);  // challenge, skill
    r += "* No Date ";
    return r;
}

void expectNoMessages(const SystemRun& run) {
    for (const auto& m : run.messages) ADD_FAILURE() << m;
}

// The run ended in the game, at the script's last wait: the machine was switched off there.
void expectReachedTheGame(const SystemRun& run) {
    expectNoMessages(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.result.poweredOff);
    EXPECT_EQ(run.result.lastProgram, "bik1");
}

// ---- Start-up -----------------------------------------------------------------------------------

TEST(LoaderStart, ReadsTheHandOffFileBackOnlyWhenItIsWhole) {
    struct Case {
        const char* what;
        std::optional<std::string> file;  // CHAIN.DAT at start
        bool returning;
        loader::LoaderState after;  // the fields read back (defaults where nothing was read)
    };
    loader::LoaderState defaults;
    auto with = [&](int sound, int joystick, int challenge, int skill, const char* name, int record) {
        loader::LoaderState s = defaults;
        s.soundOn = static_cast<loader::Int>(sound);
        s.joystickOn = static_cast<loader::Int>(joystick);
        s.challengeLevel = static_cast<loader::Int>(challenge);
        s.skillLevel = static_cast<loader::Int>(skill);
        s.playerName = name;
        s.recordNumber = static_cast<loader::Int>(record);
        return s;
    };
    const Case cases[] = {
        {"no file: a first run", std::nullopt, false, defaults},
        {"line 1 read back", "0,-1,3,4,\"ANNA      \",5" + kEnd, true, with(0, -1, 3, 4, "ANNA      ", 5)},
        {"line 2 is ignored", "-1,-1,2,1,\"BOB       \",3\r\n" + kNoCalibration + "\x1A", true,
         with(-1, -1, 2, 1, "BOB       ", 3)},
        {"a short line keeps what was read before the fault", "0,-1,3" + kEnd, false, with(0, -1, 3, 0, "", 0)},
        {"a number beyond 16 bits", "0,99999,3,4,\"ANNA      \",5" + kEnd, false, with(0, 0, 1, 0, "", 0)},
        {"an empty file", std::string("\x1A"), false, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoaderBench b;
        if (c.file) b.write("CHAIN.DAT", *c.file);
        loader::readHandOffFile(b.l);
        const loader::LoaderState& s = b.l.state;
        EXPECT_EQ(s.returningFromGame, c.returning ? -1 : 0);
        EXPECT_EQ(s.soundOn, c.after.soundOn);
        EXPECT_EQ(s.joystickOn, c.after.joystickOn);
        EXPECT_EQ(s.challengeLevel, c.after.challengeLevel);
        EXPECT_EQ(s.skillLevel, c.after.skillLevel);
        EXPECT_EQ(s.playerName, c.after.playerName);
        EXPECT_EQ(s.recordNumber, c.after.recordNumber);
        // Deleted once read back; a file that could not be read stays where it was.
        EXPECT_EQ(b.read("CHAIN.DAT"), c.returning ? std::nullopt : c.file);
        EXPECT_TRUE(b.notices.empty());
    }
}

TEST(LoaderStart, WithoutAColourAdapterRefusesAndStopsTouchingNoFile) {
    PlayFolder folder;
    const std::string chain = "0,-1,3,4,\"ANNA      \",5" + kEnd;
    folder.write("CHAIN.DAT", chain);
    folder.write("RGB", "");
    host::Options options;
    options.noColourAdapter = true;
    const SystemRun run = loadertest::runSystem(folder, "new_player.script", options);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.result.poweredOff);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0], "STOP in line 9000");
    std::vector<std::string> lines;
    std::istringstream all(run.screen);
    for (std::string row; std::getline(all, row);) {
        row.erase(row.find_last_not_of(' ') + 1);
        lines.push_back(row);
    }
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Color graphics card not available");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "PrismRacer requires color graphics to run");
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "STOP in line 9000");
    // The beep of 800 Hz sounds in full and the second one follows at once; the stop silences
    // the speaker, cutting the second beep short.
    const pc::Micros beepUs = 128 * 2048 * 1'000'000LL / pc::kTimerInputHz;
    ASSERT_EQ(run.speaker.size(), 2u);
    EXPECT_TRUE(run.speaker[0].sounding);
    EXPECT_EQ(run.speaker[0].divisor, pc::kTimerInputHz / 800);
    EXPECT_FALSE(run.speaker[1].sounding);
    EXPECT_GT(run.speaker[1].at - run.speaker[0].at, beepUs);
    EXPECT_LT(run.speaker[1].at - run.speaker[0].at, 2 * beepUs);
    // The hand-off file is neither read back nor deleted, and nothing is created.
    EXPECT_EQ(folder.read("CHAIN.DAT"), chain);
    EXPECT_EQ(folder.read("RGB"), "");
    EXPECT_FALSE(folder.read("USER.DAT").has_value());
}

// ---- Whole runs ---------------------------------------------------------------------------------

TEST(LoaderRun, ANewPlayerIsSavedAndHandedToTheGame) {
    PlayFolder folder;
    const SystemRun run = loadertest::runSystem(folder, "new_player.script");
    expectReachedTheGame(run);
    // The header count 1, then record 2 with the settings chosen.
    EXPECT_EQ(folder.read("USER.DAT"), std::string("\x01\x00", 2) + std::string(30, '\0') +
                                           newPlayerRecord("ANNA", std::string("\xFF\xFF\x00\x00\x02\x00\x01\x00", 8)));
    EXPECT_EQ(folder.read("CHAIN.DAT"), "-1,0,2,1,\"ANNA      \",2" + kEnd);
    EXPECT_FALSE(folder.read("RGB").has_value());
}

TEST(LoaderRun, ANewPlayerBesideThreeOthersGetsRecordFive) {
    PlayFolder folder;
    folder.copy(loadertest::fixturePath("user_three.dat"), "USER.DAT");
    const std::string before = loadertest::readBytes(loadertest::fixturePath("user_three.dat"));
    const SystemRun run = loadertest::runSystem(folder, "three_players.script");
    expectReachedTheGame(run);
    // The hand-off file exactly as the file format's own example gives it.
    EXPECT_EQ(folder.read("CHAIN.DAT"), "-1,0,2,1,\"ANNA      \",5" + kEnd);
    // The count grows to 4, the rest of the header and the other players stay as they were.
    EXPECT_EQ(folder.read("USER.DAT"), std::string("\x04\x00", 2) + before.substr(2) +
                                           newPlayerRecord("ANNA", std::string("\xFF\xFF\x00\x00\x02\x00\x01\x00", 8)));
}

TEST(LoaderRun, APlayerOnFileGetsHisSettingsBackAndKeepsHisRecord) {
    PlayFolder folder;
    folder.copy(loadertest::fixturePath("user_three.dat"), "USER.DAT");
    const SystemRun run = loadertest::runSystem(folder, "existing_player.script");
    expectReachedTheGame(run);
    // Saved in place with the same settings: the file is byte for byte what it was.
    EXPECT_EQ(folder.read("USER.DAT"), loadertest::readBytes(loadertest::fixturePath("user_three.dat")));
    // The joystick is on: line 2 follows, zeros and empty texts without a calibration.
    EXPECT_EQ(folder.read("CHAIN.DAT"), "0,-1,3,4,\"BOB       \",3\r\n" + kNoCalibration + "\x1A");
}

TEST(LoaderRun, QuitLeavesNoTraceAndTheOrdinaryTextScreen) {
    PlayFolder folder;
    const SystemRun run = loadertest::runSystem(folder, "quit.script");
    expectNoMessages(run);
    // The program ended before the script did: a normal end.
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.result.poweredOff);
    EXPECT_EQ(run.result.lastProgram, "PRZR");
    // Only the empty records file that the sign-in created.
    EXPECT_EQ(folder.read("USER.DAT"), std::string(32, '\0'));
    EXPECT_FALSE(folder.read("CHAIN.DAT").has_value());
    EXPECT_FALSE(folder.read("RGB").has_value());
    // 80-column text, cleared to black.
    EXPECT_EQ(run.screenMode, 0);
    EXPECT_EQ(run.textColumns, 80);
    EXPECT_EQ(run.textAttribute & 0x70, 0);
    std::istringstream rows(run.screen);
    int count = 0;
    for (std::string row; std::getline(rows, row); ++count) EXPECT_EQ(row, std::string(80, ' ')) << count;
    EXPECT_EQ(count, 25);
}

TEST(LoaderRun, QuitRemovesAHandOffFileThatCouldNotBeRead) {
    PlayFolder folder;
    folder.write("CHAIN.DAT", "-1,0" + kEnd);  // damaged: a first run, the file stays
    const SystemRun run = loadertest::runSystem(folder, "quit.script");
    expectNoMessages(run);
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(folder.read("CHAIN.DAT").has_value());
}

TEST(LoaderRun, MonitorKeyTwiceLeavesTheMarkerAsItWas) {
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "RGB present" : "RGB absent");
        PlayFolder folder;
        if (present) folder.write("RGB", "any content");
        testing_support::ScratchFolder out;
        host::Options options;
        const SystemRun run = loadertest::runSystem(folder, "monitor_twice.script", options, out.path());
        expectNoMessages(run);
        auto monitorLine = [&](const char* dump) {
            const std::string screen = loadertest::readBytes(out.path() / dump);
            const std::size_t at = screen.find("(F8) Monitor type");
            return at == std::string::npos ? std::string("(not shown)") : screen.substr(at, 37);
        };
        const std::string rgb = "(F8) Monitor type.......... RGB      ";
        const std::string composite = "(F8) Monitor type.......... Composite";
        EXPECT_EQ(monitorLine("before.txt"), present ? rgb : composite);
        EXPECT_EQ(monitorLine("once.txt"), present ? composite : rgb);
        EXPECT_EQ(monitorLine("twice.txt"), present ? rgb : composite);
        // An existing marker has been written afresh: only the end-of-file byte.
        EXPECT_EQ(folder.read("RGB"), present ? std::optional<std::string>("\x1A") : std::nullopt);
        // The monitor follows at once: the composite monitor's picture is 640 dots wide, the RGB
        // monitor's picture of 40-column text 320 pixels.
        auto width = [&](const char* shot) {
            const auto picture = testing_support::readPng((out.path() / shot).string());
            return picture ? picture->width : 0;
        };
        EXPECT_EQ(width("before.png"), present ? 320 : 640);
        EXPECT_EQ(width("once.png"), present ? 640 : 320);
        EXPECT_EQ(width("twice.png"), present ? 320 : 640);
    }
}

TEST(LoaderRun, AReturnFromTheGameSkipsTheTitleAndKeepsTheSettingsForANewName) {
    PlayFolder folder;
    // Line 2 of a hand-off file is never read back: the calibration comes from STICK.DAT.
    folder.write("CHAIN.DAT", "0,-1,3,2,\"OLDNAME   \",7\r\n9,9,9\r\n\x1A");
    folder.copy(kStickA, "STICK.DAT");
    const SystemRun run = loadertest::runSystem(folder, "return_from_game.script");
    expectReachedTheGame(run);
    EXPECT_EQ(folder.read("CHAIN.DAT"), "0,-1,3,2,\"ZED       \",2\r\n" + loadertest::readBytes(kStickA));
}

TEST(LoaderRun, AGamePortSwitchesTheJoystickOnAndAShortStickFileKeepsWhatItHolds) {
    PlayFolder folder;
    folder.write("STICK.DAT", "0,1,4,0,2" + kEnd);  // the first five of sixteen values
    host::Options options;
    options.joystick = true;
    const SystemRun run = loadertest::runSystem(folder, "game_port.script", options);
    expectReachedTheGame(run);
    EXPECT_EQ(folder.read("CHAIN.DAT"), "-1,-1,1,0,\"ANNA      \",2\r\n0,1,4,0,2,\"\",0,0,\"\",0,0,\"\",0,0,\"\",0" + kEnd);
}

}  // namespace
