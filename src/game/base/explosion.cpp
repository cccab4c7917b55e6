/*
 * Draws one explosion frame per call from the colour, radius and running flag its caller keeps;
 * seven radii in three colours make 21 frames.
 */
#include "game/base/explosion.h"

#include <cmath>

#include "game/base/delay_and_tone.h"
#include "services/machine.h"

namespace game {

bool ExplosionFrame(Game& g, Int& colour, float& radius, Int& running, Int x, Int y) {
    if (!running) {
        colour = 1;
        radius = 1.0f;
        running = kTrue;
    }
    if (g.state.soundOn) {
        // The divisor drops from 8000 at radius 1 to 2000 at radius 4, so the pitch rises within
        // each colour.
        g.speaker.toneDivisor = static_cast<Int>(std::lround(10000.0f - 2000.0f * radius));
        PlayTone(g);
        g.m.busyWait(30);
    }
    // The radius (1 to 4 in halves) is rounded half up to the circle's whole pixels.
    g.m.graphics.drawCircle(x + 1, y + 1, static_cast<int>(std::floor(radius + 0.5)), colour);
    radius += 0.5f;
    if (radius > 4.0f) {
        radius = 1.0f;
        if (++colour == 4) {
            g.m.graphics.fillBox(x - 4, y - 4, x + 5, y + 5, 0);
            running = kFalse;
            return true;
        }
    }
    return false;
}

}  // namespace game
