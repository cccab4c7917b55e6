// The sign-in screen: the name in a 10-character field, found in or allotted a record of the
// player records file.
#pragma once

#include <string>

#include "loader/program.h"

namespace loader {

// Draws the screen, gets the name (or shows it after a calibration), looks the player up.
void signIn(Loader& l);
// The fixed-width line editor; returns the typed text (0 to maxLength characters).
std::string readNameField(Loader& l, int maxLength);
// Finds or allots the player's record; leaves "USER.DAT" open as file 1 for startGame.
void lookUpPlayer(Loader& l);

}  // namespace loader
