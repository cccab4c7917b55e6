// Keyboard: host keys become the PC's key presses (scan code and code page 437 character).
//
// The scan code always comes from the physical key, whatever the modifiers and the layout, as
// the PC keyboard reports it. The character comes from the host's text input, which follows the
// user's layout, and is paired with the key that typed it. Keys are given as SDL scan code
// values (the USB usage numbers), so this header stays free of SDL.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace host {

// The PC scan code of a physical key, or 0 for keys the PC keyboard does not have (modifiers,
// lock keys, F11, F12, media keys).
std::uint8_t pcScanCode(int sdlScancode);

// Queues a press of the key with SDL scan code `sdlScancode` among SDL's events, as the keyboard
// would: for tests without a keyboard.
void queueKeyPress(int sdlScancode);

class KeyTranslator {
public:
    // One PC key press: scan code (0 when typed text has no key) and character (0 for none).
    using Press = std::function<void(std::uint8_t scanCode, std::uint8_t character)>;
    explicit KeyTranslator(Press press);

    // A key went down (auto-repeats too). Keys with a fixed character or none are pressed at
    // once; a key that may type text waits for the text that follows it.
    void keyDown(int sdlScancode, bool ctrl, bool alt);
    // Text typed (UTF-8), which follows the key-down that typed it.
    void text(std::string_view utf8);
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
