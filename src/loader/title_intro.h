// The title screen before the sign-in and the animated intro before the game (first runs only).
#pragma once

#include "loader/program.h"

namespace loader {

void showTitleScreen(Loader& l);

// The parts of the intro in their order.
enum class IntroPhase { SetUp, BikeAndMissile, Letters, Bursts, Closing };

// Watches the intro as it runs; the tests count its bursts and rays through it.
class IntroWatcher {
public:
    virtual ~IntroWatcher() = default;
    virtual void phaseBegins(IntroPhase) {}
    virtual void burstBegins(int /*burstSize*/) {}
    // A ray is about to be drawn from the burst centre by (dx, dy).
    virtual void ray(int /*dx*/, int /*dy*/) {}
};

// Ends by starting the game; never returns. The menu keys F2, F3, F4, F7 and F8 are switched
// off for the intro (their settings have already been handed off); F1 and F6 keep working.
[[noreturn]] void playIntro(Loader& l, IntroWatcher* watcher = nullptr);

}  // namespace loader
