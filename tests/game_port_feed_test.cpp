// How every host's controllers become the game port's two joysticks.
#include <gtest/gtest.h>

#include <vector>

#include "host/common/game_port_feed.h"

namespace {

// Axes run left x, left y, right x, right y, already on the port's 0 to 255 scale; buttons left
// out count as up.
host::ControllerReading gamepad(int leftX, int leftY, int rightX, int rightY, std::array<bool, 4> buttons = {}) {
    return {.gamepad = true, .axes = {leftX, leftY, rightX, rightY}, .buttons = buttons};
}

// A plain stick has one pair of axes, so -1 fills the second pair, and its last two buttons stay
// up.
host::ControllerReading joystick(int x, int y, bool button1 = false, bool button2 = false) {
    return {.gamepad = false, .axes = {x, y, -1, -1}, .buttons = {button1, button2, false, false}};
}

struct PortCase {
    const char* name;
    std::vector<host::ControllerReading> controllers;
    // Expected result: the first two axes and first two buttons are joystick A's, the last two of
    // each B's.
    host::PortState port;
};

TEST(GamePortFeed, ControllersBecomeJoysticksAAndB) {
    const std::vector<PortCase> cases = {
        {"nothing connected: no answer, buttons up", {}, {}},
        {"one gamepad alone is both joysticks",
         {gamepad(0, 255, 127, 191, {true, false, false, true})},
         {{0, 255, 127, 191}, {true, false, false, true}}},
        {"one plain joystick is A only", {joystick(255, 0, false, true)}, {{255, 0, -1, -1}, {false, true, false, false}}},
        {"a gamepad beside another controller lends its left stick and first two buttons",
         {gamepad(10, 20, 30, 40, {true, true, true, true}), joystick(50, 60, true)},
         {{10, 20, 50, 60}, {true, true, true, false}}},
        {"a third controller belongs to nobody",
         {joystick(1, 2), joystick(3, 4), joystick(5, 6, true, true)},
         {{1, 2, 3, 4}, {false, false, false, false}}},
    };
    for (const PortCase& c : cases) {
        // Names the failing row, since all rows share one assertion.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::portStateOf(c.controllers), c.port);
    }
}

TEST(GamePortFeed, AnAxisMapsLinearlyOntoTheGamePort) {
    EXPECT_EQ(host::axisToPort(-32768), 0);
    // Scaling by 255/65535 gives 32768 * 255 / 65535 = 127.5, cut to 127; rounding, or dividing by
    // 256, would give 128.
    EXPECT_EQ(host::axisToPort(0), 127);
    EXPECT_EQ(host::axisToPort(32767), 255);
    EXPECT_EQ(host::axisToPort(16384), 191);
}

}  // namespace
