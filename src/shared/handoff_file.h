// The hand-off file "CHAIN.DAT" and the monitor marker "RGB": what the loader passes to the game.
// (Readers and writers are being added; the calibration record is here first because both
// programs' state records hold it.)
#pragma once

#include <cstdint>
#include <string>

namespace shared {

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
};

}  // namespace shared
