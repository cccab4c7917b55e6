// The explosion: growing circles in colours 1 to 3 with a falling tone, shared by the missile's
// end and the champion finale.
#pragma once

#include "game/program.h"

namespace game {

// One frame of an explosion's circles around (x + 1, y + 1): starts an idle explosion, sounds
// its tone, draws the circle and advances radius and colour; when the colour reaches 4 it
// clears the box around (x, y) and marks the explosion ended. Returns true when it ended in
// this frame.
bool ExplosionFrame(Game& g, Int& colour, float& radius, Int& running, Int x, Int y);

}  // namespace game
