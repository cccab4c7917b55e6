// What the sweeps try: the states a player can reach, each with the folder it starts from, the
// route that brings the system there and the span of poll points it lasts; and the sequences
// that write files, at whose every poll point the power is cut.
//
// A span is named by the program's numbered steps: the first unbroken run of poll points whose
// step lies in the span's line ranges, once a given line has run and the route has done a given
// number of steps. Lines are the programs' own numbering (the error screen shows them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sweep/players.h"
#include "sweep/session.h"

namespace sweep {

// The folder a scenario starts from.
enum class Layout {
    Fresh,            // the play folder's data files only: a first run
    Return,           // a player on file and the hand-off file the game leaves
    Game,             // a player on file handed to the game (keyboard, sound on), a Red table
    GameJoystick,     // the same with the joystick, its calibration on file
    Champion,         // a Black rider on a data file whose levels 21-25 have one slow missile each
    DamagedTable,     // handed to the game, with a Red table whose line is damaged
    DamagedGameFile,  // handed to the game, with a data file the start-up refuses
    NoHandOff,        // the game started without a hand-off file
    LivedIn,          // three players on file, a Red table, a joystick calibration
    LivedInGame,      // the same, handed to the game
};

// Lays out `layout` in `folder` from the play folder.
void layOut(Layout layout, const std::filesystem::path& folder, const std::filesystem::path& playFolder);

// What a state is, for what a key must lead to.
enum class Group {
    LoaderStart,
    Title,
    SignIn,
    Menu,
    Calibration,
    HandOff,
    Intro,
    LoaderQuit,
    GamePlay,
    GameOver,
    EndMenu,
    GameQuit,
    ErrorScreen,
    RefusalScreen,
};

struct Span {
    std::string program;
    std::vector<std::pair<int, int>> lines;
    int afterLine = -1;          // the span begins once this line has run (-1: from the start)
    std::size_t afterSteps = 0;  // ... and the route has done this many steps

    bool holds(const std::string& runningProgram, int line) const;
};

struct Scenario {
    std::string name;
    Layout layout = Layout::Fresh;
    SessionSpec session;
    std::function<std::vector<Step>()> route;
    Span span;
    Group group = Group::GamePlay;     // key states only
    std::vector<Key> extraKeys;        // pressed besides the armed keys, Escape and the letter
    std::vector<std::string> notices;  // notices a run may end with here (their beginnings)
};

const std::vector<Scenario>& keyStates();
const std::vector<Scenario>& writeSequences();

// What a key must lead to, after it is pressed in a state of `group` (`armed`: its trap runs
// its handler at a coming poll point).
struct Expectation {
    enum Kind { Anything, GameStarts, LoaderStarts, LoaderQuits, GameQuits, Shows };
    Expectation(Kind k = Anything, std::string t = {}) : kind(k), text(std::move(t)) {}
    Kind kind;
    std::string text;  // Shows
    std::string describe() const;
};
Expectation expected(Group group, const Key& key, bool armed, bool joystick);

// The route of the session after a power cut: the player starts PRZR again, signs in as ANNA,
// starts the game, ends it with F2 and quits at the end menu; every file the programs keep is
// read and written again on the way.
std::vector<Step> restartRoute();

}  // namespace sweep
