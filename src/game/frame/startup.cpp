#include "game/frame/startup.h"

#include <cstdint>

#include "game/frame/keys.h"
#include "services/machine.h"
#include "services/numbers.h"
#include "shared/handoff_file.h"

namespace game {

namespace {

constexpr int kFile = 1;  // the one file number the start-up uses

// A sprite file, the image it fills and the box the game's drawing and clearing assume.
struct SpriteFile {
    const char* name;
    pc::ImageArray Sprites::*image;
    int maxWidthPixels;
    int maxHeightPixels;
};

constexpr SpriteFile kSpriteFiles[] = {
    {"MSLX", &Sprites::mslx, 6, 6},    // the explosion clears a 6 x 6 missile
    {"MSL2", &Sprites::msl2, 6, 4},    // icons stand 6 apart on the 4-pixel top wall
    {"HBIK1", &Sprites::hbik1, 6, 6},  // the bike's wall test and crash assume 6 x 6
    {"VBIK1", &Sprites::vbik1, 6, 6}, {"POWERPOD", &Sprites::powerPod, 28, 18},  // the pod's clearing box
};

constexpr int kBitsPerPixel = 2;

// ---- The three refusal screens -----------------------------------------------------------------

[[noreturn]] void missingFileScreen(Game& g, const std::string& name) {
    auto& d = g.m.display;
    auto& t = g.m.text;
    g.step(35005);
    d.clearScreen();
    t.print("** The required file -");
    t.print(name);
    t.print("- is missing or is in");
    t.printLine(" error.");
    t.printLine("   Prism Racer will not run without this file.");
    t.printLine();
    t.printLine();
    g.step(35007);
    g.m.stopProgram();
}

[[noreturn]] void handOffScreen(Game& g) {
    auto& d = g.m.display;
    auto& t = g.m.text;
    g.step(35100);
    d.setScreenMode(0, 0);
    d.setTextWidth(80);
    d.setColour(15, 0);
    d.clearScreen();
    t.printLine("** Please use the PRZR command to start Prism Racer **");
    g.step(35105);
    g.m.stopProgram();
}

[[noreturn]] void gameFileScreen(Game& g, int errorCode) {
    auto& t = g.m.text;
    g.step(35110);
    t.print("Error ");
    t.printInteger(errorCode);
    t.print(" accessing game file");
    g.m.sound.beep();
    t.print("Press return to continue");
    g.step(35112);
    DiscardTypedKeys(g);
    WaitForKey(g);
    g.step(35114);
    g.m.endProgram();
}

// ---- Steps -----------------------------------------------------------------------------------

void loadSprites(Game& g) {
    std::string current;
    g.m.setErrorHandler(true);
    try {
        for (const SpriteFile& file : kSpriteFiles) {
            g.step(35001);
            current = file.name;
            pc::ImageArray& image = g.sprites.*file.image;
            g.m.files.open(file.name, kFile, pc::FileMode::Input);
            const int last = g.m.files.readInteger(kFile);
            // The words 0..L must fit the image's room, and an image needs its width and
            // height words.
            const int lastRoom = static_cast<int>(image.capacity() / 2) - 1;
            if (last < 1 || last > lastRoom) g.m.raise(pc::kSubscriptOutOfRange);
            g.step(35002);
            for (int word = 0; word <= last; ++word) {
                image.setWord(static_cast<std::size_t>(word), static_cast<std::int16_t>(g.m.files.readInteger(kFile)));
            }
            g.m.files.close(kFile);
            // A sprite larger than its box would be drawn past what the game clears.
            if (image.widthBits() > file.maxWidthPixels * kBitsPerPixel || image.height() > file.maxHeightPixels) {
                g.m.raise(pc::kIllegalFunctionCall);
            }
        }
    } catch (const pc::MachineError&) {
        missingFileScreen(g, current);
    }
    g.sprites.spritesLoaded = kTrue;
}

// The hand-off file: line 1, and line 2 (the joystick calibration) when the joystick is on.
// Only a failing open is the hand-off screen; a damaged line is an error like any other.
void readHandOff(Game& g) {
    auto& f = g.m.files;
    g.step(35020);
    g.m.setErrorHandler(true);
    try {
        f.open(shared::kHandOffFileName, kFile, pc::FileMode::Input);
    } catch (const pc::MachineError&) {
        handOffScreen(g);
    }
    g.step(35022);
    GameState& s = g.state;
    shared::GameHandOff line;
    shared::readGameLines(f, kFile, line, s.calibration);
    s.soundOn = line.soundOn;
    s.joystickOn = line.joystickOn;
    s.challengeLevel = line.challengeLevel;
    s.skillLevel = line.skillLevel;
    s.playerName = line.playerName;
    s.recordNumber = line.recordNumber;
    f.close(kFile);
    g.step(35026);
    // The challenge text becomes part of a top-ten file name, and a skill level outside 0-4
    // would leave the start-up going round its screen set-up for ever: refuse both. So is a name
    // holding a double quote (read from an unquoted item): written between quotes into the
    // top-ten table it could not be read again, and every later game over at that rank would end
    // on the error screen.
    const std::string& c = s.challengeLevel;
    if (c != "1" && c != "2" && c != "3") handOffScreen(g);
    if (s.skillLevel < 0 || s.skillLevel > 4) handOffScreen(g);
    if (s.playerName.find('"') != std::string::npos) handOffScreen(g);
}

// The largest bike speed whose boosted horizontal step (2.6 x speed, rounded up) and the
// position it leads to stay within 16 bits; a step of more than the arena's width crashes at once
// anyway.
constexpr int kMaxBikeSpeed = 12000;
// The pod's life is 160 / missileSpeed ticks, rounded: at least one tick up to this speed.
constexpr int kMaxMissileSpeed = 320;

// Whether a level's values lie within what the game's routines can handle, without any of
// their 16-bit counts and positions wrapping.
bool levelWithinLimits(const LevelParams& p) {
    return p.missilesLeft >= 1 && p.missilesLeft <= kMaxMissiles &&          // the icon row
           p.trailLength >= 1 && p.trailLength <= kMaxTrailLength &&         // the trail ring
           p.actionTicks >= 1 &&                                             // an action must end
           p.missileSpeed >= 1 && p.missileSpeed <= kMaxMissileSpeed &&      // a pod lives a tick or more
           p.missileBaseValue >= 0 &&                                        // a value only grows, to 32767
           p.bikeSpeed >= -kMaxBikeSpeed && p.bikeSpeed <= kMaxBikeSpeed &&  // steps within 16 bits
           p.podInterval >= 1 &&                                             // counted down to 0, not round through -32768
           p.wallRate >= 0 && p.wallRate <= 18 &&                            // 18 div rate ticks a row
           p.levelBackground >= 0 && p.levelBackground <= 15;                // a background colour
}

void readGameFile(Game& g) {
    auto& f = g.m.files;
    g.m.setErrorHandler(true);
    try {
        g.step(35030);
        f.open("GAME1.GME", kFile, pc::FileMode::Input);
        const int base = f.readInteger(kFile);
        const auto x = pc::roundToInteger(base * 0.25);
        if (!x) g.m.raise(pc::kOverflow);
        const int challenge = g.state.challengeLevel[0] - '0';
        const int delay = (3 - challenge) * *x + 1;
        // The busy wait counts an integer from 1 to delayCount.
        if (delay < 1 || delay > 32767) g.m.raise(pc::kIllegalFunctionCall);
        g.state.delayCount = static_cast<Int>(delay);
        g.step(35032);
        for (int level = 1; level <= kLevels; ++level) {
            LevelParams& p = g.levelTable[static_cast<std::size_t>(level)];
            for (Int* value : {&p.missilesLeft, &p.missileBaseValue, &p.missileSpeed, &p.wallRate, &p.bikeSpeed,
                               &p.actionTicks, &p.podInterval, &p.levelBackground, &p.trailLength}) {
                *value = static_cast<Int>(f.readInteger(kFile));
            }
            // A level outside these limits would overrun the icon row or the trail ring, never
            // end an action, or divide by zero.
            if (!levelWithinLimits(p)) g.m.raise(pc::kIllegalFunctionCall);
        }
        g.step(35034);
        f.close(kFile);
    } catch (const pc::MachineError& error) {
        gameFileScreen(g, error.number);
    }
}

void detectMonitor(Game& g) {
    g.step(35070);
    g.state.rgbMonitor = kTrue;
    g.m.setErrorHandler(true);
    try {
        g.m.files.open("RGB", kFile, pc::FileMode::Input);
        g.m.files.close(kFile);
    } catch (const pc::MachineError&) {
        g.m.resume();
        g.step(35072);
        g.state.rgbMonitor = kFalse;
        g.state.compositeColours = {{{23, 1, 1}, {24, 1, 1}, {23, 1, 1}, {24, 1, 1}, {4, 1, 1}}};
        g.state.colourIndex = 1;
    }
}

// The seed joins the seconds, the units of the minutes and the units of the hour: 13:47:25
// gives 2573.
void seedFromClock(Game& g) {
    g.step(35080);
    const std::string t = g.m.timeText();  // "hh:mm:ss"
    auto digit = [&t](std::size_t i) { return t[i] - '0'; };
    g.m.seedRandom(digit(6) * 1000 + digit(7) * 100 + digit(4) * 10 + digit(1));
}

}  // namespace

void StartUp(Game& g) {
    g.step(35000);
    if (g.sprites.spritesLoaded == kFalse) loadSprites(g);

    g.step(35010);
    g.state.score = 0;
    g.rankNames = {"Red", "White", "Blue", "Gray", "Black", "Champion"};

    readHandOff(g);
    readGameFile(g);

    g.step(35050);
    g.m.display.setScreenMode(0, 1);
    g.m.display.setTextWidth(40);
    g.m.display.setColour(15, 0);
    g.m.display.clearScreen();

    g.step(35060);
    g.state.rankIndex = g.state.skillLevel;
    g.state.level = static_cast<Int>(5 * g.state.rankIndex);
    g.state.startBonus = 10000.0f * g.state.rankIndex;
    g.params = LevelParams{};

    detectMonitor(g);
    seedFromClock(g);

    g.step(35090);
    g.m.setErrorHandler(true);  // from here on, errors go to the error screen
}

}  // namespace game
