// Keyboard: host keys become the PC's key presses (scan code and code page 437 character).
//
// The scan code always comes from the physical key, whatever the modifiers and the layout, as
// the PC keyboard reports it. The character comes from the host's text input, which follows the
// user's layout, and is paired with the key that typed it. Keys are given as their USB usage
// numbers (the keyboard page of the USB HID usage tables), which SDL's scan codes are and which
// the web page finds from a key event's physical code, so every host presses the same keys.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace host {

// The USB usage numbers of the physical keys the translation names (the rest of the table runs
// between them in the usual order: letters, digits, the keypad's digits).
namespace usb {
constexpr int kA = 4, kZ = 29, k1 = 30, k0 = 39;
constexpr int kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44, kMinus = 45, kEquals = 46,
              kLeftBracket = 47, kRightBracket = 48, kBackslash = 49, kNonUsHash = 50, kSemicolon = 51, kApostrophe = 52,
              kGrave = 53, kComma = 54, kPeriod = 55, kSlash = 56;
constexpr int kF1 = 58, kF10 = 67, kF11 = 68, kF12 = 69;
constexpr int kInsert = 73, kHome = 74, kPageUp = 75, kDelete = 76, kEnd = 77, kPageDown = 78, kRight = 79, kLeft = 80,
              kDown = 81, kUp = 82;
constexpr int kKpDivide = 84, kKpMultiply = 85, kKpMinus = 86, kKpPlus = 87, kKpEnter = 88, kKp1 = 89, kKp0 = 98,
              kKpPeriod = 99;
constexpr int kNonUsBackslash = 100;
// Usage numbers go up to here (SDL's scan codes too).
constexpr int kCount = 512;
}  // namespace usb

// The PC scan code of a physical key, or 0 for keys the PC keyboard does not have (modifiers,
// lock keys, F11, F12, media keys).
std::uint8_t pcScanCode(int usbUsage);

class KeyTranslator {
public:
    // One PC key press: scan code (0 when typed text has no key) and character (0 for none).
    using Press = std::function<void(std::uint8_t scanCode, std::uint8_t character)>;
    explicit KeyTranslator(Press press);

    // A key went down (auto-repeats too). Keys with a fixed character or none are pressed at
    // once; a key that may type text waits for the text that follows it.
    void keyDown(int usbUsage, bool ctrl, bool alt);
    // Text typed (UTF-8), which follows the key-down that typed it.
    void text(std::string_view utf8);
    // One typed character, as text() takes each.
    void character(char32_t typed);
    // The end of a batch of events: a key still waiting typed nothing.
    void flush();

private:
    Press press_;
    std::uint8_t pendingScan_ = 0;
    bool pendingCtrl_ = false;
    bool pendingAlt_ = false;
    std::uint8_t pendingLetter_ = 0;  // 1-26 for the letter keys (their control character)
    bool pendingIsKeypad_ = false;
    bool pending_ = false;
};

}  // namespace host
