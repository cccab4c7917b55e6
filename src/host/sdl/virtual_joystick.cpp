/*
 * Drives an SDL virtual device, so that values set here reach the program through SDL as a real
 * controller's would. The constructor attaches and opens the device, the setters pass values to it
 * and the destructor detaches it. For a gamepad the setters first translate the standard control
 * number through SDL's mapping into the device's own axis or button. SDL takes the values up at
 * its next joystick update, not inside the setter.
 */
#include "host/sdl/virtual_joystick.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace host {

struct VirtualJoystick::Impl {
    Kind kind = Kind::Joystick;
    int deviceIndex = -1;
    SDL_Joystick* joystick = nullptr;      // sets the device's values
    SDL_GameController* layout = nullptr;  // a gamepad's mapping: where each control lives
};

VirtualJoystick::VirtualJoystick(Kind kind) : impl_(std::make_unique<Impl>()) {
    Impl& v = *impl_;
    v.kind = kind;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) throw std::runtime_error(SDL_GetError());
    v.deviceIndex = kind == Kind::Gamepad ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                                      SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0)
                                          : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 2, 2, 0);
    // The destructor does not run after a throw here, so the device and the subsystem are released
    // by hand. The error text is copied first because those calls may replace it.
    if (v.deviceIndex < 0 || (v.joystick = SDL_JoystickOpen(v.deviceIndex)) == nullptr) {
        const std::string error = SDL_GetError();
        if (v.deviceIndex >= 0) SDL_JoystickDetachVirtual(v.deviceIndex);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        throw std::runtime_error(error);
    }
    // A null layout is not treated as a failure: the setters then use their numbers as given.
    if (kind == Kind::Gamepad) v.layout = SDL_GameControllerOpen(v.deviceIndex);
}

VirtualJoystick::~VirtualJoystick() {
    Impl& v = *impl_;
    // Read while the handle is still open; the loop below needs it after the close.
    const SDL_JoystickID id = SDL_JoystickInstanceID(v.joystick);
    if (v.layout != nullptr) SDL_GameControllerClose(v.layout);
    SDL_JoystickClose(v.joystick);
    // Device indexes move as devices come and go: find this one again.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            break;
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualJoystick::setAxis(int axis, int value) {
    Impl& v = *impl_;
    if (v.layout != nullptr) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForAxis(v.layout, static_cast<SDL_GameControllerAxis>(axis));
        // A control that the mapping does not tie to an axis is ignored.
        if (bind.bindType != SDL_CONTROLLER_BINDTYPE_AXIS) return;
        axis = bind.value.axis;
    }
    // Clamped before narrowing: 40000 becomes 32767 instead of wrapping to a negative value.
    SDL_JoystickSetVirtualAxis(v.joystick, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void VirtualJoystick::setButton(int button, bool down) {
    Impl& v = *impl_;
    if (v.layout != nullptr) {
        const SDL_GameControllerButtonBind bind =
            SDL_GameControllerGetBindForButton(v.layout, static_cast<SDL_GameControllerButton>(button));
        if (bind.bindType != SDL_CONTROLLER_BINDTYPE_BUTTON) return;
        button = bind.value.button;
    }
    SDL_JoystickSetVirtualButton(v.joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
}

}  // namespace host
