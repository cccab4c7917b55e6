#include "game/base/wall_timer.h"

#include <cstring>

#include "services/machine.h"

namespace game {

namespace {
constexpr std::uint8_t kHooked = 0x40;
constexpr std::uint8_t kEnabled = 0x80;
constexpr int kRowBytes = 80;
constexpr int kScreenRows = 200;

// Paints screen row r as a copy of row 0 (the top wall with whatever the icons leave in it).
// Once the walls have met they keep moving past each other; rows beyond the screen are not
// painted.
void copyRowZero(Game& g, int r) {
    if (r < 0 || r >= kScreenRows) return;
    pc::VideoMemory& video = g.m.adapter.memory();
    std::memcpy(video.data() + pc::graphicsRowOffset(r), video.data(), kRowBytes);
    video.touch();
    g.m.charge(g.m.timing().rowCopy);
}

// Runs on every clock tick while hooked.
void wallTick(Game& g) {
    WallTimerState& w = g.wallTimer;
    if (!(w.status & kHooked) || !(w.status & kEnabled) || w.period == 0) return;
    if (--w.countdown != 0) return;
    w.countdown = 1;  // held by a pod: try again on the next tick
    if (*w.hold != 0) return;
    const int top = *w.top;
    *w.top = static_cast<Int>(*w.top + 1);
    copyRowZero(g, top);
    const int bottom = *w.bottom;
    *w.bottom = static_cast<Int>(*w.bottom - 1);
    copyRowZero(g, bottom);
    w.countdown = w.period;
}
}  // namespace

void WallTimerInstall(Game& g, const Int* rate, Int* top, Int* bottom, const Int* hold) {
    WallTimerState& w = g.wallTimer;
    if (!(w.status & kHooked)) w.hookId = g.m.addClockHook([&g] { wallTick(g); });
    w.rate = rate;
    w.top = top;
    w.bottom = bottom;
    w.hold = hold;
    // Signed integer division: a rate above 18 gives 0, which keeps the walls still.
    w.period = *rate == 0 ? Int{0} : static_cast<Int>(18 / *rate);
    w.countdown = w.period;
    w.status = kHooked;
}

void WallTimerEnable(Game& g) { g.wallTimer.status = static_cast<std::uint8_t>(g.wallTimer.status | kEnabled); }

void WallTimerDisable(Game& g) { g.wallTimer.status = static_cast<std::uint8_t>(g.wallTimer.status & ~kEnabled); }

bool WallTimerEnabled(const Game& g) { return (g.wallTimer.status & kEnabled) != 0; }

void WallTimerRemove(Game& g) {
    WallTimerState& w = g.wallTimer;
    if (!(w.status & kHooked)) return;
    w.status = 0;
    g.m.removeClockHook(w.hookId);
}

}  // namespace game
