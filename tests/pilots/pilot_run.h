// Runs of the game bik1 played by a pilot: the real game on the headless machine, in virtual
// time, in a fresh folder with the shipped sprites, a game data file and a hand-off file.
//
// A level attempt starts one level directly: the game data file is the one measured with that
// level's nine values in the place of level 1, and the hand-off file asks for skill level 0, so
// the game opens on it with the lives of a new game (one, and one more from the promotion). The
// attempt ends when the next level is loaded (cleared) or the last life is lost.
// A whole game starts at skill level 0 with the game data file as it is and ends at game over
// or after the champion's finale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pilots/pilot.h"
#include "services/machine.h"

namespace pilots {

// The game data file's numbers: the delay base and 25 levels of nine values.
struct GameData {
    int delayBase = 0;
    std::vector<game::LevelParams> levels;  // index 0 is level 1
};

// Reads a game data file (comma or line separated integers). False when it is not one.
bool readGameData(const std::filesystem::path& file, GameData& data);
// The file's bytes as the game reads them.
std::string gameDataBytes(const GameData& data);

struct RunSpec {
    PilotProfile pilot;
    std::uint64_t pilotSeed = 1;
    int challengeLevel = 1;
    // The clock at power-on: its seconds, minutes and hours seed the game's random numbers.
    pc::CalendarTime clock{1986, 5, 17, 9, 30, 0};
    std::filesystem::path spriteFolder;          // where MSLX, MSL2, HBIK1, VBIK1 and POWERPOD are
    pc::Micros boundUs = 30LL * 60 * 1'000'000;  // switched off after this much emulated time
};

// One level attempt.
struct LevelResult {
    bool cleared = false;
    bool timedOut = false;  // the bound was reached first
    int livesLost = 0;
    int wallCrashes = 0;  // of the lives lost, those lost to a wall (the rest: to the missile)
    double seconds = 0;   // emulated time from the level's first pass to its last
    double score = 0;     // the score when the level was cleared (or at the end)
    int passes = 0;
};

// One whole game.
struct GameResult {
    int lastLevel = 0;      // the level being played when the game ended (26: the finale)
    bool champion = false;  // level 25 cleared
    double score = 0;
    double seconds = 0;
    bool timedOut = false;
    // For each level played: cleared, lives lost on it.
    struct Level {
        int level = 0;
        bool cleared = false;
        int livesLost = 0;
    };
    std::vector<Level> levels;
};

LevelResult playLevel(const RunSpec& spec, const GameData& data, int level);
GameResult playGame(const RunSpec& spec, const GameData& data);

// The clock of attempt `n` of a series: a different second, minute and hour for each, so that
// the game's seed (seconds digits, minute units, hour units) differs between attempts.
pc::CalendarTime clockOfAttempt(std::uint64_t seed, int n);

}  // namespace pilots
