// The loader's state record and its fixed tables. Every loader routine reads and writes the one
// LoaderState of the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace loader {

using Int = std::int16_t;
constexpr Int kTrue = -1;
constexpr Int kFalse = 0;

struct LoaderState {
    Int soundOn = kTrue;
    Int joystickOn = kFalse;
    Int challengeLevel = 1;
    Int skillLevel = 0;
    Int rgbMonitor = kFalse;
    float highScore = 0;
    std::string highScoreDate{shared::kNoDateText};
    std::string playerName;  // exactly 10 characters after sign-in
    Int recordNumber = 0;
    Int playerCount = 0;
    shared::JoystickCalibration calibration;
    Int returningFromGame = kFalse;
    Int skipNameEntry = kFalse;
    Int menuEvents = 0;
};

// The fixed tables, loaded at start in this order: challenge names 1..3, then the rank colours
// and names 1..5 as pairs.
struct LoaderTables {
    std::array<std::string, 4> challengeNames;  // [1..3]
    std::array<Int, 6> rankColours{};           // [1..5]
    std::array<std::string, 6> rankNames;       // [1..5]
};

}  // namespace loader
