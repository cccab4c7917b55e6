#include "host/common/keyboard.h"

#include <array>
#include <utility>

#include "services/codepage.h"

namespace host {

namespace {

// Scan codes of the PC keyboard by USB usage (the physical key position).
constexpr std::array<std::uint8_t, usb::kCount> makeScanTable() {
    std::array<std::uint8_t, usb::kCount> t{};
    // Letters by their place on the keyboard.
    constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) t[usb::kA + i] = letters[i];
    for (int i = 0; i < 9; ++i) t[usb::k1 + i] = static_cast<std::uint8_t>(2 + i);
    t[usb::k0] = 11;
    t[usb::kMinus] = 12;
    t[usb::kEquals] = 13;
    t[usb::kBackspace] = 14;
    t[usb::kTab] = 15;
    t[usb::kLeftBracket] = 26;
    t[usb::kRightBracket] = 27;
    t[usb::kEnter] = 28;
    t[usb::kSemicolon] = 39;
    t[usb::kApostrophe] = 40;
    t[usb::kGrave] = 41;
    t[usb::kBackslash] = 43;
    t[usb::kNonUsHash] = 43;  // the same place on ISO keyboards
    t[usb::kComma] = 51;
    t[usb::kPeriod] = 52;
    t[usb::kSlash] = 53;
    t[usb::kNonUsBackslash] = 86;  // the extra key of 102-key keyboards
    t[usb::kEscape] = 1;
    t[usb::kSpace] = 57;
    for (int i = 0; i < 10; ++i) t[usb::kF1 + i] = static_cast<std::uint8_t>(59 + i);
    t[usb::kHome] = 71;
    t[usb::kUp] = 72;
    t[usb::kPageUp] = 73;
    t[usb::kLeft] = 75;
    t[usb::kRight] = 77;
    t[usb::kEnd] = 79;
    t[usb::kDown] = 80;
    t[usb::kPageDown] = 81;
    t[usb::kInsert] = 82;
    t[usb::kDelete] = 83;
    // The keypad: its digit keys double as the cursor keys (1-9 run from usb::kKp1, 0 follows).
    constexpr std::uint8_t keypadDigits[9] = {79, 80, 81, 75, 76, 77, 71, 72, 73};
    for (int i = 0; i < 9; ++i) t[usb::kKp1 + i] = keypadDigits[i];
    t[usb::kKpMinus] = 74;
    t[usb::kKpPlus] = 78;
    t[usb::kKp0] = 82;
    t[usb::kKpPeriod] = 83;
    t[usb::kKpMultiply] = 55;
    t[usb::kKpDivide] = 53;
    t[usb::kKpEnter] = 28;
    return t;
}

constexpr auto kScanTable = makeScanTable();

// Keys whose character does not depend on the layout.
std::uint8_t fixedCharacter(int usbUsage) {
    switch (usbUsage) {
        case usb::kEnter:
        case usb::kKpEnter: return 13;
        case usb::kBackspace: return 8;
        case usb::kTab: return 9;
        case usb::kEscape: return 27;
        default: return 0;
    }
}

bool typesText(int usbUsage) {
    return (usbUsage >= usb::kA && usbUsage <= usb::k0) || (usbUsage >= usb::kSpace && usbUsage <= usb::kSlash) ||
           usbUsage == usb::kNonUsBackslash ||
           (usbUsage >= usb::kKpDivide && usbUsage <= usb::kKpPeriod && usbUsage != usb::kKpEnter);
}

bool isKeypad(int usbUsage) { return usbUsage >= usb::kKpDivide && usbUsage <= usb::kKpPeriod; }

}  // namespace

std::uint8_t pcScanCode(int usbUsage) {
    if (usbUsage < 0 || usbUsage >= usb::kCount) return 0;
    return kScanTable[static_cast<std::size_t>(usbUsage)];
}

KeyTranslator::KeyTranslator(Press press) : press_(std::move(press)) {}

void KeyTranslator::keyDown(int usbUsage, bool ctrl, bool alt) {
    flush();
    const std::uint8_t scan = pcScanCode(usbUsage);
    if (scan == 0) return;
    if (!typesText(usbUsage)) {
        press_(scan, fixedCharacter(usbUsage));
        return;
    }
    pending_ = true;
    pendingScan_ = scan;
    pendingCtrl_ = ctrl;
    pendingAlt_ = alt;
    pendingIsKeypad_ = isKeypad(usbUsage);
    const bool letter = usbUsage >= usb::kA && usbUsage <= usb::kZ;
    pendingLetter_ = letter ? static_cast<std::uint8_t>(usbUsage - usb::kA + 1) : 0;
}

void KeyTranslator::text(std::string_view utf8) {
    for (const char32_t cp : pc::utf8ToCodePoints(utf8)) character(cp);
}

void KeyTranslator::character(char32_t typed) {
    const std::uint8_t scan = pending_ ? pendingScan_ : 0;
    pending_ = false;
    // A character without a code page 437 form is not typed at all.
    if (const auto character = pc::unicodeToCp437(typed)) press_(scan, *character);
}

void KeyTranslator::flush() {
    if (!pending_) return;
    pending_ = false;
    // A key that typed no text: Ctrl+letter is a control character, Alt+letter and the
    // keypad without Num Lock are keys without a character; anything else (Ctrl+digit, the
    // first half of a dead key) types nothing, as on the PC.
    if (pendingLetter_ != 0 && pendingCtrl_) {
        press_(pendingScan_, pendingLetter_);
    } else if ((pendingLetter_ != 0 && pendingAlt_) || pendingIsKeypad_) {
        press_(pendingScan_, 0);
    }
}

}  // namespace host
