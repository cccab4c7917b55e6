#include "loader/game_handoff.h"

#include "loader/options_menu.h"
#include "loader/title_intro.h"
#include "services/machine.h"
#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace loader {

namespace {
constexpr int kRecordsFile = 1;  // open since the sign-in
constexpr int kHandOffFile = 1;
}  // namespace

void startGame(Loader& l) {
    auto& d = l.m.display;
    auto& t = l.m.text;
    const LoaderState& s = l.state;
    l.step(3000);
    d.setColour(31);
    t.moveCursor(25, 1);
    t.print("Wait...");
    d.setColour(15);

    // The player's record, then the count that puts a new player on file.
    l.step(3010);
    holdQuitKey(l, true);
    const shared::PlayerRecord record{s.playerName,     s.soundOn,    s.joystickOn,   s.highScore,
                                      s.challengeLevel, s.skillLevel, s.highScoreDate};
    shared::savePlayer(l.m, s.playerCount, s.recordNumber, record, kRecordsFile);
    t.moveCursor(23, 1);

    l.step(3020);
    const shared::HandOffSettings settings{s.soundOn,    s.joystickOn, s.challengeLevel,
                                           s.skillLevel, s.playerName, s.recordNumber};
    shared::writeHandOffFile(l.m, settings, s.calibration, kHandOffFile);
    holdQuitKey(l, false);

    l.step(3030);
    if (s.returningFromGame != 0) l.m.handOff("bik1");
    playIntro(l);
}

void quitToSystem(Loader& l) {
    auto& d = l.m.display;
    // The other menu keys go off before the quit's first step, so that a key pressed once the
    // quit has begun (F5 at its first step started the game instead) finds them off.
    menuKeysOffForQuit(l);
    l.step(3100);
    d.setScreenMode(0, 1, 0, 0);
    d.setColour(15, 0);
    d.setTextWidth(80);
    d.clearScreen();

    l.step(3110);
    // There is normally no hand-off file here; its absence is no error.
    l.m.trapErrors([&] { l.m.files.deleteFile("chain.dat"); });

    l.step(3120);
    // The records file closes unwritten: a player who quits is not saved.
    l.m.files.closeAll();
    l.m.endProgram();
}

}  // namespace loader
