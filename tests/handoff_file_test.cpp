// The hand-off file CHAIN.DAT, the calibration line and the monitor marker RGB.
#include <gtest/gtest.h>

#include "services/files.h"
#include "services/machine.h"
#include "shared/handoff_file.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"
#include "support/file_readers.h"

#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

// The scratch machine supplies the machine and the helpers that put files in its folder and read
// them back. Tests that only parse bytes use a plain suite name instead.
class HandOffFileTest : public ::testing::Test, protected testing_support::ScratchMachine {
protected:
    // A fatal failure in the set-up keeps the test body from running without a folder.
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }
};

// A fixture that can't be opened gives an empty string and no error, so a wrong path shows up as a
// mismatch in the comparison.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(PRISM_FIXTURES_DIR) + "/files/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Joystick A, button 1 for the barrier; centre 100, east 190, west 10, north 10, south 190.
shared::JoystickCalibration stickA() {
    shared::JoystickCalibration c;
    c.stickAxisX = 0, c.stickAxisY = 1, c.barrierButton = 0, c.boostButton = 4;
    // Each limit lies two thirds of the way from the centre to the end of travel: 100 + 60 = 160
    // towards 190 and 100 - 60 = 40 towards 10.
    c.rightAxis = 0, c.rightOp = ">", c.rightLimit = 160;
    c.leftAxis = 0, c.leftOp = "<", c.leftLimit = 40;
    c.upAxis = 1, c.upOp = "<", c.upLimit = 40;
    c.downAxis = 1, c.downOp = ">", c.downLimit = 160;
    return c;
}

// Flags are -1 for on and 0 for off, so sound is on and the joystick off. The name is padded with
// blanks to ten characters, and these are part of what is written and compared.
const shared::HandOffSettings kAnna{-1, 0, 2, 1, "ANNA      ", 5};

TEST_F(HandOffFileTest, TheLoaderWritesTheAnnaFileByteForByte) {
    // With the joystick off, line 2 is left out whatever the calibration holds.
    shared::writeHandOffFile(machine, kAnna, stickA());
    EXPECT_EQ(bytesOf("CHAIN.DAT"), fixture("chain_anna.dat"));
}

TEST_F(HandOffFileTest, WithTheJoystickOnLineTwoFollows) {
    shared::HandOffSettings settings = kAnna;
    settings.joystickOn = -1;
    // Ten letters fill the name without any padding.
    settings.playerName = "ABCDEFGHIJ";
    shared::writeHandOffFile(machine, settings, stickA());
    // The stick file holds the same line with its line end and closing 0x1A, so it can serve
    // unchanged as the whole rest of this file.
    const std::string calibrationLine = fixture("stick_a.dat");
    EXPECT_EQ(bytesOf("CHAIN.DAT"), "-1,-1,2,1,\"ABCDEFGHIJ\",5\r\n" + calibrationLine);

    // Never calibrated: zeros and empty texts, still written.
    settings.playerName = "ANNA      ";
    // The empty calibration still gives 16 values: four numbers, then a number, a text and a
    // number for each of the four directions.
    shared::writeHandOffFile(machine, settings, {});
    EXPECT_EQ(bytesOf("CHAIN.DAT"), "-1,-1,2,1,\"ANNA      \",5\r\n0,0,0,0,0,\"\",0,0,\"\",0,0,\"\",0,0,\"\",0\r\n\x1a");
}

TEST_F(HandOffFileTest, TheGameReadsWhatTheLoaderWrote) {
    shared::HandOffSettings settings{-1, -1, 3, 4, "Z         ", 32767};
    shared::writeHandOffFile(machine, settings, stickA());
    // The reader works on a file that is already open and does not close it, so the caller opens
    // and closes number 1.
    machine.files.open("chain.dat", 1, pc::FileMode::Input);
    shared::GameHandOff handOff;
    shared::JoystickCalibration calibration;
    shared::readGameLines(machine.files, 1, handOff, calibration);
    // Both lines are used up, and the closing 0x1A counts as the end, not as more data.
    EXPECT_TRUE(machine.files.atEndOfFile(1));
    machine.files.close(1);
    // The loader writes the third value as a number, but the game takes it as text, so 3 comes
    // back as "3". 32767 is the largest value a signed 16-bit field can hold.
    EXPECT_EQ(handOff, (shared::GameHandOff{-1, -1, "3", 4, "Z         ", 32767}));
    EXPECT_EQ(calibration, stickA());
}

TEST_F(HandOffFileTest, WithoutTheJoystickTheGameKeepsItsCalibration) {
    const auto parsed = testing_support::parseGameHandOff(fixture("chain_anna.dat"));
    EXPECT_EQ(parsed.error, 0);
    EXPECT_EQ(parsed.handOff, (shared::GameHandOff{-1, 0, "2", 1, "ANNA      ", 5}));
    EXPECT_EQ(parsed.calibration, shared::JoystickCalibration{});

    put("CHAIN.DAT", fixture("chain_anna.dat"));
    // Starts with a filled calibration, because an empty one couldn't show whether the reader had
    // overwritten it.
    shared::JoystickCalibration kept = stickA();
    shared::GameHandOff handOff;
    machine.files.open("CHAIN.DAT", 1, pc::FileMode::Input);
    shared::readGameLines(machine.files, 1, handOff, kept);
    machine.files.close(1);
    EXPECT_EQ(kept, stickA());
}

TEST_F(HandOffFileTest, TheLoaderReadsLineOneBackAndDeletesTheFile) {
    shared::HandOffSettings written = kAnna;
    // With the joystick on the file has a second line, so this shows the loader succeeding and
    // deleting the file without needing that line.
    written.joystickOn = -1;
    shared::writeHandOffFile(machine, written, stickA());
    shared::HandOffSettings read;
    EXPECT_TRUE(shared::readHandOffAtLoaderStart(machine, read));
    EXPECT_EQ(read, written);
    EXPECT_FALSE(machine.files.exists("CHAIN.DAT"));
    // Nothing there: a first run.
    EXPECT_FALSE(shared::readHandOffAtLoaderStart(machine, read));
    // A run without the file must leave the settings passed in as they were.
    EXPECT_EQ(read, written);
}

struct DamagedCase {
    const char* what;
    std::string bytes;
    int gameError;
    bool loaderReads;  // the loader reads line 1 only
};

TEST(HandOffFileParsing, DamagedFilesGiveTheirErrorsAndKeepWhatWasRead) {
    // Numbers stop at 32767, so 99999 and 70000 overflow, one in the first field and one in the
    // last. With the joystick on and no second line the two readers differ: the game runs past the
    // end, while the loader has all it needs.
    const std::vector<DamagedCase> cases = {
        {"an empty file", "", pc::kInputPastEnd, false},
        {"only the end byte", "\x1a", pc::kInputPastEnd, false},
        {"line 1 cut short", "-1,0,2", pc::kInputPastEnd, false},
        {"a flag beyond 16 bits", "99999,0,2,1,\"A\",5\r\n", pc::kOverflow, false},
        {"joystick on without line 2", "-1,-1,2,1,\"ANNA      \",5\r\n\x1a", pc::kInputPastEnd, true},
        {"a record number beyond 16 bits", "-1,0,2,1,\"ANNA      \",70000\r\n", pc::kOverflow, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testing_support::parseGameHandOff(c.bytes).error, c.gameError);
        const auto loader = testing_support::parseLoaderHandOff(c.bytes);
        EXPECT_EQ(loader.read, c.loaderReads);
        // The file is deleted only after a successful read, so a damaged one stays on the disk.
        EXPECT_EQ(loader.deleted, c.loaderReads);
        EXPECT_EQ(loader.error, 0);  // the loader traps its read errors
    }
    // The values read before the fault stay.
    const auto partial = testing_support::parseLoaderHandOff("0,-1,3,x");
    // The fields are stored one by one as they are read, so a failed read can leave the settings
    // partly changed and a caller must look at the result first.
    EXPECT_FALSE(partial.read);
    EXPECT_EQ(partial.settings.soundOn, 0);
    EXPECT_EQ(partial.settings.joystickOn, -1);
    EXPECT_EQ(partial.settings.challengeLevel, 3);
    EXPECT_EQ(partial.settings.skillLevel, 0);  // "x" reads as 0, then the name is missing
}

TEST(HandOffFileParsing, ArbitraryBytesNeverCrash) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(2026);
    // The literal is split because E is a hex digit and would otherwise be taken into the \x1a
    // escape.
    const std::string alphabet = "0123456789-,.\" \r\n\x1a"
                                 "E+ABz";
    for (int i = 0; i < 60; ++i) {
        std::string bytes(random() % 120, ' ');
        // About one byte in eight is arbitrary. The rest come from characters that matter to the
        // format, so the input gets past the first field often enough to reach the later ones.
        for (char& c : bytes) c = (random() % 8 == 0) ? static_cast<char>(random()) : alphabet[random() % alphabet.size()];
        const auto game = testing_support::parseGameHandOff(bytes);
        const auto loader = testing_support::parseLoaderHandOff(bytes);
        const auto stick = testing_support::parseCalibrationLine(bytes);
        // Running out of input and overflow are the only errors allowed. Text where a number
        // belongs is not an error by itself.
        EXPECT_TRUE(game.error == 0 || game.error == pc::kInputPastEnd || game.error == pc::kOverflow) << game.error;
        EXPECT_EQ(loader.read, loader.deleted);
        EXPECT_TRUE(stick.error == 0 || stick.error == pc::kInputPastEnd || stick.error == pc::kOverflow);
    }
}

TEST_F(HandOffFileTest, TheCalibrationLineIsTheStickFile) {
    machine.files.open(shared::kStickFileName, 2, pc::FileMode::Output);
    shared::writeCalibrationLine(machine.files, 2, stickA());
    machine.files.close(2);
    EXPECT_EQ(bytesOf("STICK.DAT"), fixture("stick_a.dat"));
    const auto parsed = testing_support::parseCalibrationLine(fixture("stick_a.dat"));
    EXPECT_EQ(parsed.error, 0);
    EXPECT_EQ(parsed.calibration, stickA());
}

TEST_F(HandOffFileTest, TheMonitorMarkerIsPresenceOnly) {
    EXPECT_FALSE(shared::monitorMarkerPresent(machine));
    shared::writeMonitorMarker(machine);
    // The marker is an output file closed with nothing written, so it holds just the end byte.
    EXPECT_EQ(bytesOf("RGB"), "\x1a");
    EXPECT_TRUE(shared::monitorMarkerPresent(machine));
    shared::deleteMonitorMarker(machine);
    EXPECT_FALSE(shared::monitorMarkerPresent(machine));
    // Deleting a marker that isn't there raises an error, so a caller has to check for it first or
    // trap the error.
    EXPECT_EQ(machine.trapErrors([&] { shared::deleteMonitorMarker(machine); }), pc::kFileNotFound);

    // Any content, even none, and any case of letters.
    put("rgb", "");
    EXPECT_TRUE(shared::monitorMarkerPresent(machine));
    // The test leaves the number free again.
    EXPECT_EQ(machine.files.tryOpen("X", 1, pc::FileMode::Output), 0);
    machine.files.close(1);
}

}  // namespace
