// GameControllers: SDL's joysticks and gamepads as the two joysticks of the game port, mapped
// as every host maps its controllers (host/common/game_port_feed.h). Axes map linearly from
// -32768..32767 to 0..255. Devices come and go at any time (hot-plug).
#pragma once

#include <array>
#include <memory>

#include "host/common/game_port_feed.h"
#include "host/common/host.h"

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

    // The game port as the devices stand now.
    PortState read() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
