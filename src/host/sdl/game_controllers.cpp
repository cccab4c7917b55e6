#include "host/sdl/game_controllers.h"

#include <SDL.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace host {

namespace {

constexpr int kNoAnswer = -1;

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

    // One joystick of the game port: x, y and two buttons.
    void readStick(GameControllers::PortState& s, int stick) const {
        const auto a = static_cast<std::size_t>(2 * stick);
        if (pad != nullptr) {
            s.axes[a] = padAxis(SDL_CONTROLLER_AXIS_LEFTX);
            s.axes[a + 1] = padAxis(SDL_CONTROLLER_AXIS_LEFTY);
            s.buttons[a] = padButton(SDL_CONTROLLER_BUTTON_A);
            s.buttons[a + 1] = padButton(SDL_CONTROLLER_BUTTON_B);
        } else {
            s.axes[a] = axis(0);
            s.axes[a + 1] = axis(1);
            s.buttons[a] = button(0);
            s.buttons[a + 1] = button(1);
        }
    }
};

}  // namespace

struct GameControllers::Impl {
    bool subsystem = false;
    std::vector<Device> devices;  // in the order they were connected
    std::optional<PortState> sent;
};

GameControllers::GameControllers() : impl_(std::make_unique<Impl>()) {
    impl_->subsystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!impl_->subsystem) return;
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
    if (id < 0 || std::any_of(devices.begin(), devices.end(), [id](const Device& d) { return d.id == id; })) return;
    Device d;
    d.id = id;
    if (SDL_IsGameController(deviceIndex)) {
        d.pad = SDL_GameControllerOpen(deviceIndex);
        if (d.pad != nullptr) d.joystick = SDL_GameControllerGetJoystick(d.pad);
    }
    if (d.joystick == nullptr) d.joystick = SDL_JoystickOpen(deviceIndex);
    if (d.joystick != nullptr) devices.push_back(d);
}

void GameControllers::deviceRemoved(int instanceId) {
    auto& devices = impl_->devices;
    const auto it = std::find_if(devices.begin(), devices.end(), [instanceId](const Device& d) { return d.id == instanceId; });
    if (it == devices.end()) return;
    if (it->pad != nullptr) {
        SDL_GameControllerClose(it->pad);
    } else {
        SDL_JoystickClose(it->joystick);
    }
    devices.erase(it);
}

int GameControllers::connected() const { return static_cast<int>(impl_->devices.size()); }

GameControllers::PortState GameControllers::read() const {
    PortState s;  // a missing joystick does not answer, its buttons are up
    const auto& devices = impl_->devices;
    if (devices.size() == 1 && devices[0].pad != nullptr) {
        // One gamepad alone: both of its sticks.
        const Device& d = devices[0];
        s.axes = {d.padAxis(SDL_CONTROLLER_AXIS_LEFTX), d.padAxis(SDL_CONTROLLER_AXIS_LEFTY),
                  d.padAxis(SDL_CONTROLLER_AXIS_RIGHTX), d.padAxis(SDL_CONTROLLER_AXIS_RIGHTY)};
        s.buttons = {d.padButton(SDL_CONTROLLER_BUTTON_A), d.padButton(SDL_CONTROLLER_BUTTON_B),
                     d.padButton(SDL_CONTROLLER_BUTTON_X), d.padButton(SDL_CONTROLLER_BUTTON_Y)};
        return s;
    }
    for (std::size_t stick = 0; stick < 2 && stick < devices.size(); ++stick) devices[stick].readStick(s, static_cast<int>(stick));
    return s;
}

void GameControllers::update(Console& console) {
    const PortState now = read();
    auto& sent = impl_->sent;
    if (sent && *sent == now) return;
    constexpr pc::JoyButton kButtons[4] = {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1, pc::JoyButton::B2};
    for (std::size_t i = 0; i < 4; ++i) {
        if (!sent || sent->axes[i] != now.axes[i]) console.stickAxis(static_cast<int>(i), now.axes[i]);
        if (!sent || sent->buttons[i] != now.buttons[i]) console.button(kButtons[i], now.buttons[i]);
    }
    sent = now;
}

}  // namespace host
