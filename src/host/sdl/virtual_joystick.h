// VirtualJoystick: a joystick or gamepad that exists only in software, so that the controller
// path (hot-plug, axes, buttons) can be driven without hardware, in tests and demonstrations.
#pragma once

#include <memory>

namespace host {

class VirtualJoystick {
public:
    enum class Kind { Joystick, Gamepad };
    // Connects the device (a hot-plug event follows). Throws std::runtime_error when SDL cannot
    // create it.
    explicit VirtualJoystick(Kind kind);
    ~VirtualJoystick();  // disconnects it
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    // A plain joystick's own axes and buttons; a gamepad's in the standard layout: axes 0 left
    // x, 1 left y, 2 right x, 3 right y; buttons 0 A, 1 B, 2 X, 3 Y. Values -32768..32767.
    void setAxis(int axis, int value);
    void setButton(int button, bool down);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
