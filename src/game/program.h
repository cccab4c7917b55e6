// Game: the game program's records and the machine it runs on.
//
// The routines of the game (play/ and frame/) are free functions over this one object, the way
// the program's subroutines share its global records. Routines that never return end with a
// hand-off, a stop, an end or a RestartGame.
#pragma once

#include <array>
#include <string>

#include "game/state.h"

namespace pc {
class Machine;
}

namespace game {

// End-menu choice "1 - Restart game": the program starts again from its first step, keeping
// what the start-up does not reset (the sprites are not read again).
struct RestartGame {};

struct Game {
    explicit Game(pc::Machine& machine) : m(machine) {}

    pc::Machine& m;
    GameState state;
    LevelParams params;
    std::array<LevelParams, kLevels + 1> levelTable{};  // levels 1..25
    ArenaBounds arena;
    BikeState bike;
    TrailRing trail;
    MissileState missile;
    EnergyState energy;
    PodState pod;
    Sprites sprites;
    SpeakerState speaker;
    WallTimerState wallTimer;
    std::array<std::string, 6> rankNames;
    // Wait-for-start prompts under way: a pause taken at the prompt opens a second one. The game
    // over and the program start set it back to 0: no prompt under way then ever returns.
    int promptsOpen = 0;
    // The steering and action events are on (PlayEventsOn); a pause leaves them as it found them.
    bool playEventsOn = false;

    // Starts a numbered step of the program: errors from here on report `line`, and the step
    // begins with a poll point, where trapped keys are handled.
    void step(int line);
};

}  // namespace game
