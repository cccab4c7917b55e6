// Host controllers as the game port's two joysticks, the same for every host.
//
// The first two controllers connected are joysticks A and B (a gamepad through its left stick and
// its first two face buttons, a plain joystick through its first two axes and buttons). A single
// gamepad alone stands for both joysticks: its left stick is A, its right stick B. The axes of a
// missing joystick do not answer (the game port then keeps their last reading, so a stick never
// connected reads 0) and its buttons are up.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "host/common/host.h"

namespace host {

// One controller as a host reads it, its axes already on the port's scale (0-255; -1: no such
// axis).
struct ControllerReading {
    // A controller whose layout is known: two sticks and four face buttons.
    bool gamepad = false;
    // A gamepad: left x, left y, right x, right y. A plain joystick: its first two axes.
    std::array<int, 4> axes{-1, -1, -1, -1};
    // A gamepad: the bottom, right, left and top face buttons (A, B, X, Y on most pads). A plain
    // joystick: its first two buttons.
    std::array<bool, 4> buttons{};
};

// The game port as the controllers stand: A x, A y, B x, B y (-1: no answer) and A1, A2, B1, B2.
struct PortState {
    std::array<int, 4> axes{-1, -1, -1, -1};
    std::array<bool, 4> buttons{};
    bool operator==(const PortState&) const = default;
};

// The controllers in the order they were connected.
PortState portStateOf(std::span<const ControllerReading> controllers);

// Passes the port's axes and buttons to the machine, only those that changed since the last time.
class GamePortFeed {
public:
    void send(Console& console, const PortState& now);

private:
    std::optional<PortState> sent_;
};

// -32768..32767 to 0..255.
constexpr int axisToPort(int value) { return (value + 32768) * 255 / 65535; }

}  // namespace host
