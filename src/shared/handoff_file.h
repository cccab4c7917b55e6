// The hand-off file "CHAIN.DAT" and the monitor marker "RGB": what the loader passes to the game.
//
// CHAIN.DAT is a sequential text file of one or two lines:
//   line 1  soundOn, joystickOn, challengeLevel, skillLevel, "playerName" (10 characters), recordNumber
//   line 2  the 16 items of JoystickCalibration, present exactly when joystickOn is not 0
// e.g. -1,0,2,1,"ANNA      ",5 CR LF, then the end byte 0x1A. The loader writes it before it starts
// the game; the game reads it at every start (the challenge level as the text "1".."3"); the
// loader reads line 1 back (all numbers) when the game hands back, then deletes it. The joystick
// settings file STICK.DAT holds the calibration line alone.
//
// The monitor marker RGB means an RGB monitor by its presence alone; both programs test it by
// opening it for input.
//
// Everything goes through the machine's file services, so failures are machine errors that the
// callers handle as their own steps say. The line readers store each value into the caller's
// record as soon as it is read, so the values read before a fault stay where they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Files;
class Machine;
}  // namespace pc

namespace shared {

inline constexpr std::string_view kHandOffFileName = "CHAIN.DAT";
inline constexpr std::string_view kMonitorMarkerName = "RGB";
inline constexpr std::string_view kStickFileName = "STICK.DAT";
// The width of the player's name, blank padded, in the hand-off file and the player records.
inline constexpr std::size_t kPlayerNameWidth = 10;

// How the game reads the chosen joystick: the stick's two axes, the two buttons, and a test
// (axis, ">" or "<", limit) for each direction. All zeros and empty texts until calibrated.
struct JoystickCalibration {
    std::int16_t stickAxisX = 0, stickAxisY = 0;
    std::int16_t barrierButton = 0, boostButton = 0;
    std::int16_t rightAxis = 0;
    std::string rightOp;
    std::int16_t rightLimit = 0;
    std::int16_t leftAxis = 0;
    std::string leftOp;
    std::int16_t leftLimit = 0;
    std::int16_t upAxis = 0;
    std::string upOp;
    std::int16_t upLimit = 0;
    std::int16_t downAxis = 0;
    std::string downOp;
    std::int16_t downLimit = 0;

    bool operator==(const JoystickCalibration&) const = default;
};

// Line 1 as the loader writes it and reads it back: six numbers and the name.
struct HandOffSettings {
    std::int16_t soundOn = 0;
    std::int16_t joystickOn = 0;
    std::int16_t challengeLevel = 0;
    std::int16_t skillLevel = 0;
    std::string playerName;  // written as it is: the loader pads it to 10 characters
    std::int16_t recordNumber = 0;

    bool operator==(const HandOffSettings&) const = default;
};

// Line 1 as the game reads it: the challenge level stays text ("2").
struct GameHandOff {
    std::int16_t soundOn = 0;
    std::int16_t joystickOn = 0;
    std::string challengeLevel;
    std::int16_t skillLevel = 0;
    std::string playerName;
    std::int16_t recordNumber = 0;

    bool operator==(const GameHandOff&) const = default;
};

// ---- Lines of a file that the caller has opened as `number` -----------------------------------

void writeSettingsLine(pc::Files& files, int number, const HandOffSettings& settings);
void writeCalibrationLine(pc::Files& files, int number, const JoystickCalibration& calibration);
// Line 1 read by the loader: integer, integer, integer, integer, text, integer.
void readSettingsLine(pc::Files& files, int number, HandOffSettings& into);
// Line 1 read by the game (integer, integer, text, integer, text, integer), then line 2 into
// `calibration` when joystickOn is not 0; otherwise `calibration` keeps what it held.
void readGameLines(pc::Files& files, int number, GameHandOff& into, JoystickCalibration& calibration);
// The 16 calibration items (line 2, or the one line of STICK.DAT).
void readCalibrationLine(pc::Files& files, int number, JoystickCalibration& into);

// ---- Whole steps ---------------------------------------------------------------------------

// Loader, "Start the game": creates or replaces CHAIN.DAT as file `number`, writes line 1 and,
// when joystickOn is not 0, line 2; closes it. Errors are raised.
void writeHandOffFile(pc::Machine& machine, const HandOffSettings& settings, const JoystickCalibration& calibration,
                      int number = 1);

// Loader start-up: when "chain.dat" can be opened for input, reads line 1 into `into`, closes
// and deletes the file and returns true. When it cannot be opened or a read fails, returns
// false and leaves the file in place (a partly read file is closed; the values read before
// the fault stay in `into`). Errors of the delete itself are raised.
bool readHandOffAtLoaderStart(pc::Machine& machine, HandOffSettings& into, int number = 1);

// Whether the monitor marker is present: it can be opened for input (it is closed again at
// once). Never raises.
bool monitorMarkerPresent(pc::Machine& machine, int number = 1);
// Creates the marker afresh: opened for output and closed (1 byte, 0x1A). Errors are raised.
void writeMonitorMarker(pc::Machine& machine, int number = 3);
// Deletes the marker (53 when it is missing, raised like every other error).
void deleteMonitorMarker(pc::Machine& machine);

}  // namespace shared
