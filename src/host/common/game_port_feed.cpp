/*
 * Folds the connected controllers into one game port state, then sends the machine only the
 * differences from the state sent before.
 */
#include "host/common/game_port_feed.h"

namespace host {

PortState portStateOf(std::span<const ControllerReading> controllers) {
    PortState s;  // a missing joystick does not answer, its buttons are up
    if (controllers.size() == 1 && controllers[0].gamepad) {
        // One gamepad alone: both of its sticks.
        s.axes = controllers[0].axes;
        s.buttons = controllers[0].buttons;
        return s;
    }
    // Controllers beyond the second are ignored. The second one's first two axes and buttons land
    // in slots 2 and 3, joystick B.
    for (std::size_t stick = 0; stick < 2 && stick < controllers.size(); ++stick) {
        const ControllerReading& c = controllers[stick];
        for (std::size_t i = 0; i < 2; ++i) {
            s.axes[2 * stick + i] = c.axes[i];
            s.buttons[2 * stick + i] = c.buttons[i];
        }
    }
    return s;
}

void GamePortFeed::send(Console& console, const PortState& now) {
    if (sent_ && *sent_ == now) return;
    constexpr pc::JoyButton kButtons[4] = {pc::JoyButton::A1, pc::JoyButton::A2, pc::JoyButton::B1, pc::JoyButton::B2};
    for (std::size_t i = 0; i < 4; ++i) {
        // Until something has been sent, all four axes and buttons go out, including -1 for axes
        // that do not answer.
        if (!sent_ || sent_->axes[i] != now.axes[i]) console.stickAxis(static_cast<int>(i), now.axes[i]);
        if (!sent_ || sent_->buttons[i] != now.buttons[i]) console.button(kButtons[i], now.buttons[i]);
    }
    sent_ = now;
}

}  // namespace host
