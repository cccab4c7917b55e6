// The game's state records. The game program is one sequence of steps over these records; its
// routines (the play modules, the start-up, status, game-over and quit modules) all work on the
// one `Game` object that owns them.
//
// Counters and flags are 16-bit integers as the game keeps them; flags hold -1 (true) or 0.
// Reals are single precision.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "services/graphics.h"
#include "shared/handoff_file.h"

namespace pc {
class Machine;
}

namespace game {

using Int = std::int16_t;
constexpr Int kTrue = -1;
constexpr Int kFalse = 0;

// Direction codes of the bike (and of the arrow keys' trap numbers).
enum Heading : Int { kUp = 11, kLeft = 12, kDown = 13, kRight = 14 };

constexpr int kLevels = 25;
constexpr int kMaxMissiles = 27;      // the icon row on the top wall
constexpr int kMaxTrailLength = 400;  // slots of the trail ring

// The nine values of one level, in the order of the game data file.
struct LevelParams {
    Int missilesLeft = 0;
    Int missileBaseValue = 0;
    Int missileSpeed = 0;
    Int wallRate = 0;
    Int bikeSpeed = 0;
    Int actionTicks = 0;
    Int podInterval = 0;
    Int levelBackground = 0;
    Int trailLength = 0;
};

// One entry of the composite monitor's colour sequence.
struct CompositeColour {
    Int background = 0;
    Int palette = 0;
    Int xParity = 0;
};

struct GameState {
    Int level = 0;
    Int lives = 1;
    float score = 0;
    float startBonus = 0;
    Int newLevel = kFalse;
    Int delayCount = 1;
    // From the hand-off file.
    Int soundOn = kFalse;
    Int joystickOn = kFalse;
    std::string challengeLevel;  // "1", "2" or "3", kept as text
    Int skillLevel = 0;
    std::string playerName;  // 10 characters, blank padded
    Int recordNumber = 0;
    shared::JoystickCalibration calibration;
    // Monitor and colours.
    Int rgbMonitor = kTrue;
    std::array<CompositeColour, 5> compositeColours{};
    Int colourIndex = 1;
    Int background = 8;
    Int palette = 0;
    Int xParity = 0;
    // Rank.
    Int rankIndex = 0;
    float shownScore = 0;
};

// The interior limits of the arena. The wall routine moves wallTop and wallBottom from the clock
// tick while the loop runs.
struct ArenaBounds {
    Int wallTop = 4;
    Int wallLeft = 4;
    Int wallBottom = 178;
    Int wallRight = 315;
};

struct BikeState {
    Int bikeX = 156, bikeY = 98;
    Int bikeHorizontal = kTrue;
    Int heading = kRight;
    Int stepX = 0, stepY = 0;
    Int trailX = 160, trailY = 102;
    Int newTrailX = 160, newTrailY = 102;
};

struct TrailRing {
    std::array<Int, kMaxTrailLength + 1> segX1{}, segY1{}, segX2{}, segY2{};  // slots 1..400
    Int trailWrite = 1;
    Int trailErase = 1;
    Int trailWrapped = kFalse;
    Int trailColour = 2;
};

struct MissileState {
    Int missileActive = kFalse;
    Int missileX = 0, missileY = 0;
    Int missileAge = 0;
    Int missileBoost = 0;
    Int missileValue = 0;
    Int missileBlocked = kFalse;
    Int missileHitBike = kFalse;
    Int exploding = kFalse;
    Int fxColour = 1;
    float fxRadius = 1.0f;
};

struct EnergyState {
    Int energy = 5;
    Int boostAmount = 0;
    Int boostTicks = 0;
    Int barrierOn = kFalse;
    Int barrierTicks = 0;
};

struct PodState {
    Int podPresent = kFalse;
    Int podX = 0, podY = 0;
    Int podTicks = 0;
    Int podCountdown = 0;
};

// The five sprite images, with the room the game gives each (in 16-bit words).
struct Sprites {
    pc::ImageArray mslx{8 * 2};
    pc::ImageArray msl2{8 * 2};
    pc::ImageArray hbik1{19 * 2};
    pc::ImageArray vbik1{19 * 2};
    pc::ImageArray powerPod{145 * 2};
    Int spritesLoaded = kFalse;
};

// Speaker state of the game's own tone code.
struct SpeakerState {
    std::uint8_t speakerSaved = 0;
    std::uint8_t speakerOnValue = 0;
    Int toneDivisor = 0;  // sent as its 16 bits: -24000 sounds as 41536
};

// The wall-closing routine's own state (it lives beside the clock tick, not in the game loop).
struct WallTimerState {
    std::uint8_t status = 0;  // 0x40 hooked into the clock tick, 0x80 enabled
    int hookId = 0;
    const Int* rate = nullptr;
    Int* top = nullptr;
    Int* bottom = nullptr;
    const Int* hold = nullptr;
    Int period = 0;
    Int countdown = 0;
};

}  // namespace game
