// GameControllers: host joysticks and gamepads as the two joysticks of the game port.
//
// The first two devices connected are joysticks A and B (a gamepad through its left stick and
// its first two face buttons, a plain joystick through its first two axes and buttons). A single
// gamepad alone stands for both joysticks: its left stick is A, its right stick B. Axes map
// linearly from -32768..32767 to 0..255. The axes of a missing joystick do not answer (the game
// port then keeps their last reading, so a stick never connected reads 0) and its buttons are up.
// Devices come and go at any time (hot-plug).
#pragma once

#include <array>
#include <memory>

#include "host/common/host.h"
#include "services/input.h"

namespace host {

class GameControllers {
public:
    GameControllers();  // opens the devices connected now
    ~GameControllers();
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Hot-plug: SDL_JOYDEVICEADDED / SDL_CONTROLLERDEVICEADDED carry a device index,
    // SDL_JOYDEVICEREMOVED / SDL_CONTROLLERDEVICEREMOVED an instance id.
    void deviceAdded(int deviceIndex);
    void deviceRemoved(int instanceId);
    int connected() const;

    // Passes the axes and buttons that changed since the last call to the game port.
    void update(Console& console);

    // The game port as the devices stand now: A x, A y, B x, B y (-1: no answer) and A1, A2,
    // B1, B2.
    struct PortState {
        std::array<int, 4> axes{-1, -1, -1, -1};
        std::array<bool, 4> buttons{};
        bool operator==(const PortState&) const = default;
    };
    PortState read() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// -32768..32767 to 0..255.
constexpr int axisToPort(int value) { return (value + 32768) * 255 / 65535; }

}  // namespace host
