#include "game/play/controls.h"

#include <array>

#include "game/base/delay_and_tone.h"
#include "game/base/wall_timer.h"
#include "game/frame/game_over.h"
#include "game/frame/keys.h"
#include "game/frame/quit.h"
#include "game/frame/status.h"
#include "game/play/energy.h"
#include "services/machine.h"

namespace game {

namespace {
constexpr int kControlsLine = 2500;

void steer(Game& g, Int heading) {
    g.step(kControlsLine + 10);
    g.bike.heading = heading;
}

// A direction is active when its axis reads above the limit for ">", below it for anything else.
bool directionActive(const std::string& op, int value, int limit) { return op == ">" ? value > limit : value < limit; }
}  // namespace

void BindGameKeys(Game& g) {
    pc::Input& in = g.m.input;
    in.setKeyHandler(kKeyF1, [&g] { Pause(g); });
    in.setKeyHandler(kKeyF2, [&g] { GameOver(g); });
    in.setKeyHandler(kKeyF3, [&g] { QuitPath(g); });
    in.setKeyTrap(kKeyF1, pc::TrapMode::On);
    in.setKeyTrap(kKeyF2, pc::TrapMode::On);
    in.setKeyTrap(kKeyF3, pc::TrapMode::On);
}

void BindPlayEvents(Game& g) {
    pc::Input& in = g.m.input;
    if (g.state.joystickOn) {
        in.setButtonHandler(g.state.calibration.barrierButton, [&g] { BarrierAction(g); });
        in.setButtonHandler(g.state.calibration.boostButton, [&g] { BoostAction(g); });
        return;
    }
    in.setKeyHandler(kKeyF9, [&g] { BoostAction(g); });
    in.setKeyHandler(kKeyF10, [&g] { BarrierAction(g); });
    in.setKeyHandler(kKeyUp, [&g] { steer(g, kUp); });
    in.setKeyHandler(kKeyLeft, [&g] { steer(g, kLeft); });
    in.setKeyHandler(kKeyRight, [&g] { steer(g, kRight); });
    in.setKeyHandler(kKeyDown, [&g] { steer(g, kDown); });
}

void Pause(Game& g) {
    // The pause leaves the steering and action events and the walls as it found them: during
    // the set-up, at a prompt and after the game over they are off and still, and stay so
    // whatever pauses happen there; during play they come back on.
    const bool eventsWereOn = g.playEventsOn;
    const bool wallsWereMoving = WallTimerEnabled(g);
    g.step(kControlsLine + 110);
    if (g.state.soundOn) SpeakerOff(g);
    PlayEventsOff(g);
    WaitForStart(g);
    if (!wallsWereMoving) WallTimerDisable(g);
    if (eventsWereOn) PlayEventsOn(g);
}

void ReadJoystick(Game& g) {
    const shared::JoystickCalibration& c = g.state.calibration;
    pc::Input& in = g.m.input;
    std::array<int, 4> stick{};
    // An axis number outside the table is the subscript error it would be in any array.
    auto at = [&g, &stick](int axis) -> int& {
        if (axis < 0 || axis > 3) g.m.raise(pc::kSubscriptOutOfRange);
        return stick[static_cast<std::size_t>(axis)];
    };
    g.step(kControlsLine + 210);
    stick[0] = in.readStick(0);
    at(c.stickAxisX) = in.readStick(c.stickAxisX);
    at(c.stickAxisY) = in.readStick(c.stickAxisY);

    g.step(kControlsLine + 220);
    const bool up = directionActive(c.upOp, at(c.upAxis), c.upLimit);
    const bool down = directionActive(c.downOp, at(c.downAxis), c.downLimit);
    const bool left = directionActive(c.leftOp, at(c.leftAxis), c.leftLimit);
    const bool right = directionActive(c.rightOp, at(c.rightAxis), c.rightLimit);

    // The current heading wins while its own direction is pushed; otherwise the first pushed
    // direction in the heading's order of preference.
    struct Preference {
        Int heading;
        std::array<Int, 4> order;
    };
    static constexpr std::array<Preference, 4> kPreferences{{
        {kUp, {kUp, kDown, kRight, kLeft}},
        {kLeft, {kLeft, kUp, kDown, kRight}},
        {kDown, {kDown, kLeft, kUp, kRight}},
        {kRight, {kRight, kUp, kDown, kLeft}},
    }};
    auto pushed = [&](Int h) { return h == kUp ? up : h == kDown ? down : h == kLeft ? left : right; };
    g.step(kControlsLine + 230);
    for (const Preference& p : kPreferences) {
        if (p.heading != g.bike.heading) continue;
        for (Int h : p.order) {
            if (pushed(h)) {
                g.bike.heading = h;
                return;
            }
        }
        return;
    }
}

}  // namespace game
