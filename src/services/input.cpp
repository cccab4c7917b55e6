// Placeholder: the input services are being written; this keeps the tree building.
#include "services/input.h"

#include "services/machine.h"

namespace pc {

Input::Input(Machine& machine) : machine_(machine) {}
void Input::setKeyHandler(int, std::function<void()>) { machine_.poll(); }
void Input::setKeyTrap(int, TrapMode) { machine_.poll(); }
void Input::setButtonHandler(int, std::function<void()>) { machine_.poll(); }
void Input::setButtonTrap(int, TrapMode) { machine_.poll(); }
void Input::setButtonPolling(bool) { machine_.poll(); }
std::string Input::readKeyNoWait() { machine_.poll(); return {}; }
void Input::setFunctionKeyText(int, std::string) { machine_.poll(); }
int Input::readStick(int) { machine_.poll(); return 0; }
int Input::readButton(int) { machine_.poll(); return 0; }
bool Input::gamePortPresent() { machine_.poll(); return machine_.config().gamePort; }
bool Input::deliverOne() { return false; }
void Input::onClockTick() {}
void Input::resetForProgram() {}
void Input::hostKeyPress(std::uint8_t, std::uint8_t) {}
void Input::hostAxis(int, int) {}
void Input::hostButton(JoyButton, bool) {}
bool Input::keyBufferEmpty() const { return true; }

}  // namespace pc
