// Placeholder: the display services are being written; this keeps the tree building.
#include "services/display.h"

#include "services/machine.h"

namespace pc {

const std::array<std::uint32_t, 16> kAdapterColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

Display::Display(Machine& machine) : machine_(machine) {}
void Display::setScreenMode(Opt, Opt, Opt, Opt) { machine_.poll(); }
void Display::setTextWidth(int) { machine_.poll(); }
void Display::setColour(Opt, Opt, Opt) { machine_.poll(); }
void Display::clearScreen() { machine_.poll(); }
void Display::setKeyLine(bool shown) { keyLine_ = shown; }
void Display::moveCursor(Opt, Opt) { machine_.poll(); }
int Display::cursorColumnNow() { return cursorColumn_; }
int Display::cursorRowNow() { return cursorRow_; }
void Display::print(std::string_view) { machine_.poll(); }
void Display::printNumber(float) { machine_.poll(); }
void Display::printInteger(int) { machine_.poll(); }
void Display::newLine() { machine_.poll(); }
void Display::tabTo(int) { machine_.poll(); }
void Display::printFormatted(std::string_view, std::initializer_list<double>, bool) { machine_.poll(); }
std::string Display::repeatCharacter(int count, int code) { return std::string(static_cast<std::size_t>(count), static_cast<char>(code)); }
std::string Display::blanks(int count) { return repeatCharacter(count, ' '); }
bool Display::probeColourDisplay() { return machine_.config().colourAdapter; }
Frame Display::frame() const { return Frame{&memory_, mode_, columns_, visualPage_, colourSelect_, true, true, true, cursorRow_, cursorColumn_}; }
void Display::writeColourSelect(std::uint8_t value) { colourSelect_ = value; }
void Display::putCharacterCell(int, int, std::uint8_t, std::uint8_t) {}
std::array<std::string, 25> Display::screenText() const { return {}; }
void Display::emit(std::string_view) {}
void Display::emitLineBreak() {}
void Display::restoreMode(int mode, int columns) { mode_ = mode; columns_ = columns; }
void Display::writeCharacter(std::uint8_t) {}
void Display::lineBreak() {}
void Display::scrollUp() {}
void Display::resetForModeChange() {}

}  // namespace pc
