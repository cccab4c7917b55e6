#include "loader/main_flow.h"

#include "loader/options_menu.h"
#include "loader/sign_in.h"
#include "loader/title_intro.h"
#include "services/data_list.h"
#include "services/machine.h"
#include "shared/handoff_file.h"

namespace loader {

namespace {

// The files of the start-up are each opened, read and closed as this number.
constexpr int kStartFile = 1;
// The equipment byte of the BIOS data area; bit 4 reports an installed game adapter.
constexpr std::uint32_t kEquipmentByte = 0x411;
constexpr std::uint8_t kGameAdapterBit = 0x10;

// The line of the colour refusal's stop notice.
constexpr int kColourStopLine = 9000;

[[noreturn]] void refuseWithoutColour(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    l.step(kColourStopLine - 10);
    d.clearScreen();
    d.setScreenMode(0, 0, 0);
    l.m.sound.beep();
    t.printLine("Color graphics card not available");
    l.m.sound.beep();
    t.printLine();
    t.printLine("PrismRacer requires color graphics to run");
    l.step(kColourStopLine);
    l.m.stopProgram();
}

// "stick.dat": one read of the 16 values; a read that fails leaves the values not yet read at
// zero and empty, and the partly read file is closed.
void readStickFile(Loader& l) {
    l.step(70);
    auto& f = l.m.files;
    if (f.tryOpen("stick.dat", kStartFile, pc::FileMode::Input) != 0) return;
    l.m.trapErrors([&] { shared::readCalibrationLine(f, kStartFile, l.state.calibration); });
    f.close(kStartFile);
}

}  // namespace

void loadTables(Loader& l) {
    l.step(10);
    pc::DataList data(l.m, {{"",
                             {"\"(Beginner)\"", "\"(Advanced)\"", "\"(Expert)  \"",  //
                              "12", "Red", "15", "White", "9", "Blue", "7", "Gray", "0", "Black"}}});
    for (int level = 1; level <= 3; ++level) l.tables.challengeNames[level] = data.readString();
    for (int rank = 1; rank <= 5; ++rank) {
        l.tables.rankColours[rank] = static_cast<Int>(data.readInteger());
        l.tables.rankNames[rank] = data.readString();
    }
}

void readHandOffFile(Loader& l) {
    l.step(80);
    LoaderState& s = l.state;
    // The reader stores each value as it is read, so a file that fails part-way leaves the
    // values read before the fault and the rest as they were.
    shared::HandOffSettings read{s.soundOn, s.joystickOn, s.challengeLevel, s.skillLevel, s.playerName, s.recordNumber};
    const bool returning = shared::readHandOffAtLoaderStart(l.m, read, kStartFile);
    s.soundOn = read.soundOn;
    s.joystickOn = read.joystickOn;
    s.challengeLevel = read.challengeLevel;
    s.skillLevel = read.skillLevel;
    s.playerName = read.playerName;
    s.recordNumber = read.recordNumber;
    s.returningFromGame = returning ? kTrue : kFalse;
}

void runLoader(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    LoaderState& s = l.state;

    loadTables(l);

    l.step(20);
    t.setKeyLine(false);
    d.clearScreen();

    l.step(30);
    if (!d.probeColourDisplay()) refuseWithoutColour(l);

    l.step(40);
    s.rgbMonitor = shared::monitorMarkerPresent(l.m, kStartFile) ? kTrue : kFalse;

    l.step(50);
    s.joystickOn = (l.m.peek(kEquipmentByte) & kGameAdapterBit) != 0 ? kTrue : kFalse;

    l.step(60);
    s.soundOn = kTrue;
    s.challengeLevel = 1;
    s.skillLevel = 0;
    s.highScore = 0;
    s.highScoreDate = shared::kNoDateText;

    readStickFile(l);
    readHandOffFile(l);

    l.step(90);
    d.clearScreen();
    d.setScreenMode(0, 1, 0, 0);
    d.setTextWidth(40);

    l.step(100);
    if (s.returningFromGame != 0) {
        d.setColour(9, 0, 0);
    } else {
        showTitleScreen(l);
    }

    // The menu leaves for good through F5 or F6; it comes back here only when a calibration
    // asks for the sign-in screen again.
    for (;;) {
        l.step(110);
        signIn(l);
        runOptionsMenu(l);
    }
}

}  // namespace loader
