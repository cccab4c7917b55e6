#include "loader/options_menu.h"

#include <array>
#include <cstddef>

#include "loader/calibration.h"
#include "loader/game_handoff.h"
#include "services/machine.h"
#include "shared/handoff_file.h"

namespace loader {

namespace {

// Trap numbers of the menu keys F1-F8 (key n is Fn).
constexpr int kSoundKey = 1, kJoystickKey = 2, kChallengeKey = 3, kSkillKey = 4, kStartKey = 5, kQuitKey = 6,
              kCalibrateKey = 7, kMonitorKey = 8;
constexpr int kFunctionKeys = 10;
constexpr int kMarkerFile = 3;

// Rows of the menu lines, whose key names sit in the brackets at column 2.
constexpr int kSoundRow = 9, kJoystickRow = 10, kChallengeRow = 12, kSkillRow = 14, kStartRow = 16, kQuitRow = 17,
              kCalibrateRow = 22, kMonitorRow = 24;
constexpr int kValueColumn = 30;
constexpr int kNumberColumn = 29;
constexpr int kNameColumn = 24;

constexpr const char* kCalibrateLine = "(  ) Calibrate Joystick";

// A table entry; an index the table does not have (a damaged hand-off or records file can hold
// any level) is the machine's "Subscript out of range" rather than a read past the table.
template <class T, std::size_t N>
const T& entry(Loader& l, const std::array<T, N>& table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= N) l.m.raise(pc::kSubscriptOutOfRange);
    return table[static_cast<std::size_t>(index)];
}

const char* yesNo(Int flag) { return flag != 0 ? "Yes" : "No "; }

// ---- Key handlers -------------------------------------------------------------------------------

void toggleSound(Loader& l) {
    l.step(2300);
    l.state.soundOn = l.state.soundOn != 0 ? kFalse : kTrue;
    ++l.state.menuEvents;
}

void toggleJoystick(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    l.step(2310);
    if (l.state.joystickOn != 0) {
        l.state.joystickOn = kFalse;
        l.m.input.setKeyTrap(kCalibrateKey, pc::TrapMode::Off);
    } else {
        l.state.joystickOn = kTrue;
        l.m.input.setKeyTrap(kCalibrateKey, pc::TrapMode::On);
    }
    l.step(2315);
    t.moveCursor(kCalibrateRow, 1);
    d.setColour(10);
    t.print(l.state.joystickOn != 0 ? kCalibrateLine : pc::Text::blanks(23));
    ++l.state.menuEvents;
}

void nextChallengeLevel(Loader& l) {
    l.step(2320);
    if (++l.state.challengeLevel > 3) l.state.challengeLevel = 1;
    ++l.state.menuEvents;
}

void nextSkillLevel(Loader& l) {
    l.step(2330);
    if (++l.state.skillLevel > 4) l.state.skillLevel = 0;
    ++l.state.menuEvents;
}

void switchMonitorType(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    l.step(2380);
    d.setColour(31);
    t.moveCursor(25, 1);
    t.print("Wait...");
    d.setColour(15);
    l.state.rgbMonitor = l.state.rgbMonitor != 0 ? kFalse : kTrue;
    l.step(2382);
    // Written afresh either way; the composite type then removes it.
    shared::writeMonitorMarker(l.m, kMarkerFile);
    if (l.state.rgbMonitor == 0) shared::deleteMonitorMarker(l.m);
    l.step(2384);
    d.setColour(31);
    t.moveCursor(25, 1);
    t.print(pc::Text::blanks(7));
    d.setColour(15);
    ++l.state.menuEvents;
}

// F2 and F8 redraw part of the menu and F5 shows "Wait..." in the menu's colours, which the
// calibration's two-colour screen refuses: the loader would end with "Illegal function call".
// They are switched off while the calibration runs (a press is dropped) and on again after it.
// F1, F3 and F4 only change a setting, shown when the menu comes back, and F6 quits from any
// screen, so these stay armed, as do the others.
void calibrateFromMenu(Loader& l) {
    constexpr std::array<int, 3> kDrawingKeys = {kJoystickKey, kStartKey, kMonitorKey};
    for (int key : kDrawingKeys) l.m.input.setKeyTrap(key, pc::TrapMode::Off);
    calibrateJoystick(l);
    for (int key : kDrawingKeys) l.m.input.setKeyTrap(key, pc::TrapMode::On);
}

void installHandlers(Loader& l) {
    auto& in = l.m.input;
    l.step(2150);
    for (int key = 1; key <= kFunctionKeys; ++key) in.setFunctionKeyText(key, "");
    l.step(2160);
    in.setKeyHandler(kSoundKey, [&l] { toggleSound(l); });
    in.setKeyHandler(kJoystickKey, [&l] { toggleJoystick(l); });
    in.setKeyHandler(kChallengeKey, [&l] { nextChallengeLevel(l); });
    in.setKeyHandler(kSkillKey, [&l] { nextSkillLevel(l); });
    in.setKeyHandler(kStartKey, [&l] { startGame(l); });
    in.setKeyHandler(kQuitKey, [&l] { quitToSystem(l); });
    in.setKeyHandler(kCalibrateKey, [&l] { calibrateFromMenu(l); });
    in.setKeyHandler(kMonitorKey, [&l] { switchMonitorType(l); });
    l.step(2170);
    for (int key : {kSoundKey, kJoystickKey, kChallengeKey, kSkillKey, kStartKey, kQuitKey, kMonitorKey}) {
        in.setKeyTrap(key, pc::TrapMode::On);
    }
    if (l.state.joystickOn != 0) in.setKeyTrap(kCalibrateKey, pc::TrapMode::On);
}

}  // namespace

void holdQuitKey(Loader& l, bool held) { l.m.input.setKeyTrap(kQuitKey, held ? pc::TrapMode::Stop : pc::TrapMode::On); }

void menuKeysOffForQuit(Loader& l) {
    // The keys that would leave the loader's path first: the game's start, the calibration.
    for (int key : {kStartKey, kCalibrateKey, kSoundKey, kJoystickKey, kChallengeKey, kSkillKey, kMonitorKey}) {
        l.m.input.setKeyTrap(key, pc::TrapMode::Off);
    }
}

void drawMenu(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    LoaderState& s = l.state;
    l.step(2000);
    d.setColour(10);
    t.moveCursor(25, 1);
    t.print(pc::Text::blanks(8));  // the sign-in's "Wait..."

    l.step(2010);
    t.moveCursor(kSoundRow, 1);
    for (const char* line :
         {"(  )  Sound turned on.......", "(  )  Use a joystick........", "", "(  )  Challenge Level.......", "",
          "(  )  Skill Level...........", "", "(  )  Start the game", "(  )  Quit, Return to system", ""}) {
        t.printLine(line);
    }

    l.step(2020);
    t.print("High score:");
    d.setColour(15);
    t.printNumber(s.highScore);
    t.newLine();
    d.setColour(10);
    t.print("      Date: ");
    d.setColour(15);
    t.printLine(s.highScoreDate);

    l.step(2030);
    s.menuEvents = 1;
    if (s.joystickOn != 0) {
        t.moveCursor(kCalibrateRow, 1);
        d.setColour(10);
        t.print(kCalibrateLine);
    }
    t.moveCursor(kMonitorRow, 1);
    d.setColour(10);
    t.print("(  ) Monitor type..........");
}

void drawMenuValues(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    const LoaderState& s = l.state;
    l.step(2100);
    d.setColour(15);
    t.moveCursor(kSoundRow, kValueColumn);
    t.print(yesNo(s.soundOn));
    t.moveCursor(kJoystickRow, kValueColumn);
    t.print(yesNo(s.joystickOn));

    l.step(2110);
    t.moveCursor(kChallengeRow, kNumberColumn);
    t.printInteger(s.challengeLevel);
    t.moveCursor(kChallengeRow + 1, kNameColumn);
    t.print(entry(l, l.tables.challengeNames, s.challengeLevel) + pc::Text::blanks(4));

    // The rank's colour; black cannot show on the black background, so "Black" is black on grey.
    l.step(2120);
    const int rank = s.skillLevel + 1;
    const Int rankColour = entry(l, l.tables.rankColours, rank);
    if (rankColour != 0) {
        d.setColour(rankColour, 0);
    } else {
        d.setColour(0, 7);
    }
    const std::pair<int, const char*> keyNames[] = {{kSoundRow, "F1"},  {kJoystickRow, "F2"}, {kChallengeRow, "F3"},
                                                    {kSkillRow, "F4"},  {kStartRow, "F5"},    {kQuitRow, "F6"},
                                                    {kMonitorRow, "F8"}};
    for (const auto& [row, name] : keyNames) {
        t.moveCursor(row, 2);
        t.print(name);
    }
    if (s.joystickOn != 0) {
        t.moveCursor(kCalibrateRow, 2);
        t.print("F7");
    }

    l.step(2130);
    t.moveCursor(kSkillRow, kNumberColumn);
    t.printInteger(s.skillLevel);
    t.moveCursor(kSkillRow + 1, kNameColumn);
    if (rankColour != 0) {
        d.setColour(rankColour + 16);
    } else {
        d.setColour(16, 7);
    }
    t.print(entry(l, l.tables.rankNames, rank));
    d.setColour(15, 0);
    t.print(" Rider.");
    t.print(pc::Text::blanks(40 - t.cursorColumnNow()));

    l.step(2140);
    t.moveCursor(kMonitorRow, kNumberColumn);
    d.setColour(15);
    t.print(s.rgbMonitor != 0 ? "RGB      " : "Composite");

    installHandlers(l);
}

void runOptionsMenu(Loader& l) {
    LoaderState& s = l.state;
    drawMenu(l);
    // Each handler that returns adds one event; each event is one redraw of the values.
    for (;;) {
        drawMenuValues(l);
        l.step(2200);
        --s.menuEvents;
        while (s.menuEvents == 0) l.step(2210);
        if (s.skipNameEntry != 0) return;
    }
}

}  // namespace loader
