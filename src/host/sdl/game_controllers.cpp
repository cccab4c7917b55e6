/*
 * Keeps a list of open SDL devices and turns their state into one game port state. The constructor
 * and the hot-plug calls fill and shrink the list, which holds a device once per instance id.
 * update() calls read(), which polls the listed devices and combines their readings with
 * portStateOf(), then hands the result to the feed for the console.
 */
#include "host/sdl/game_controllers.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace host {

namespace {

// Stands for an axis the device lacks; being negative, it can't be confused with a port value of 0
// to 255.
constexpr int kNoAnswer = -1;

// When pad is set, joystick is the pad's own handle and not a second opening, so only the pad is
// closed.
struct Device {
    SDL_JoystickID id = -1;
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* pad = nullptr;  // when SDL knows the device's layout

    int axis(int n) const {
        return n < SDL_JoystickNumAxes(joystick) ? axisToPort(SDL_JoystickGetAxis(joystick, n)) : kNoAnswer;
    }
    bool button(int n) const { return n < SDL_JoystickNumButtons(joystick) && SDL_JoystickGetButton(joystick, n) != 0; }
    int padAxis(SDL_GameControllerAxis a) const { return axisToPort(SDL_GameControllerGetAxis(pad, a)); }
    bool padButton(SDL_GameControllerButton b) const { return SDL_GameControllerGetButton(pad, b) != 0; }

    ControllerReading reading() const {
        ControllerReading r;
        r.gamepad = pad != nullptr;
        if (r.gamepad) {
            r.axes = {padAxis(SDL_CONTROLLER_AXIS_LEFTX), padAxis(SDL_CONTROLLER_AXIS_LEFTY),
                      padAxis(SDL_CONTROLLER_AXIS_RIGHTX), padAxis(SDL_CONTROLLER_AXIS_RIGHTY)};
            r.buttons = {padButton(SDL_CONTROLLER_BUTTON_A), padButton(SDL_CONTROLLER_BUTTON_B),
                         padButton(SDL_CONTROLLER_BUTTON_X), padButton(SDL_CONTROLLER_BUTTON_Y)};
        } else {
            r.axes = {axis(0), axis(1), kNoAnswer, kNoAnswer};
            r.buttons = {button(0), button(1), false, false};
        }
        return r;
    }
};

}  // namespace

struct GameControllers::Impl {
    bool subsystem = false;
    std::vector<Device> devices;  // in the order they were connected
    GamePortFeed feed;
};

GameControllers::GameControllers() : impl_(std::make_unique<Impl>()) {
    impl_->subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!impl_->subsystem) return;
    // Needs subsystem set first, since deviceAdded() returns at once without it.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) deviceAdded(i);
}

GameControllers::~GameControllers() {
    for (const Device& d : impl_->devices) {
        if (d.pad != nullptr) {
            SDL_GameControllerClose(d.pad);
        } else {
            SDL_JoystickClose(d.joystick);
        }
    }
    if (impl_->subsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void GameControllers::deviceAdded(int deviceIndex) {
    if (!impl_->subsystem) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    auto& devices = impl_->devices;
    // SDL can announce one device twice, as a joystick and as a controller, and also queues events
    // for those present at start-up; the id check keeps the first entry. An invalid index gives
    // -1.
    if (id < 0 || std::any_of(devices.begin(), devices.end(), [id](const Device& d) { return d.id == id; })) return;
    Device d;
    d.id = id;
    if (SDL_IsGameController(deviceIndex)) {
        d.pad = SDL_GameControllerOpen(deviceIndex);
        if (d.pad != nullptr) d.joystick = SDL_GameControllerGetJoystick(d.pad);
    }
    // Also reached when opening it as a pad failed: it then reads as a plain joystick with two
    // axes and two buttons.
    if (d.joystick == nullptr) d.joystick = SDL_JoystickOpen(deviceIndex);
    if (d.joystick != nullptr) devices.push_back(d);
}

void GameControllers::deviceRemoved(int instanceId) {
    auto& devices = impl_->devices;
    const auto it =
        std::find_if(devices.begin(), devices.end(), [instanceId](const Device& d) { return d.id == instanceId; });
    if (it == devices.end()) return;
    if (it->pad != nullptr) {
        SDL_GameControllerClose(it->pad);
    } else {
        SDL_JoystickClose(it->joystick);
    }
    // Later devices move up one place, keeping their order.
    devices.erase(it);
}

int GameControllers::connected() const { return static_cast<int>(impl_->devices.size()); }

PortState GameControllers::read() const {
    std::vector<ControllerReading> readings;
    for (const Device& d : impl_->devices) readings.push_back(d.reading());
    return portStateOf(readings);
}

void GameControllers::update(Console& console) { impl_->feed.send(console, read()); }

}  // namespace host
