// The shared file readers of the two programs, each run on a fresh machine whose scratch folder
// holds the file with exactly the given bytes: what the fuzz targets, the file tests and the
// soak's file checks feed with arbitrary bytes. They never crash and never end the process,
// whatever the bytes; each returns the values read and the number of the error that stopped the
// reader (0 when it read everything).
#pragma once

#include <string>
#include <string_view>

#include "shared/handoff_file.h"
#include "shared/player_records.h"

namespace testing_support {

// CHAIN.DAT as the game reads it at its start.
struct GameHandOffParse {
    int error = 0;
    shared::GameHandOff handOff;
    shared::JoystickCalibration calibration;
};
GameHandOffParse parseGameHandOff(std::string_view bytes);

// CHAIN.DAT as the loader reads it when the game hands back.
struct LoaderHandOffParse {
    int error = 0;
    bool read = false;     // the loader took the file as a return from the game
    bool deleted = false;  // and deleted it
    shared::HandOffSettings settings;
};
LoaderHandOffParse parseLoaderHandOff(std::string_view bytes);

// STICK.DAT.
struct CalibrationParse {
    int error = 0;
    shared::JoystickCalibration calibration;
};
CalibrationParse parseCalibrationLine(std::string_view bytes);

// USER.DAT: the sign-in's look-up of a player.
struct LookupParse {
    int error = 0;
    shared::PlayerLookup lookup;
};
LookupParse parseLookUpPlayer(std::string_view bytes, std::string_view paddedName);

// USER.DAT: the best-score update at the end of a game.
struct BestScoreParse {
    int error = 0;
    bool written = false;
    std::string bytesAfter;  // the file afterwards
};
BestScoreParse parseBestScoreUpdate(std::string_view bytes, int recordNumber, float score);

}  // namespace testing_support
