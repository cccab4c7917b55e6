#include "host/sdl/keyboard.h"

#include <SDL_events.h>
#include <SDL_scancode.h>

#include <array>
#include <utility>

#include "services/codepage.h"

namespace host {

namespace {

// Scan codes of the PC keyboard by SDL scan code (the physical key position).
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> makeScanTable() {
    std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
    // Letters by their place on the keyboard.
    constexpr std::uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                          49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
    for (int i = 0; i < 9; ++i) t[SDL_SCANCODE_1 + i] = static_cast<std::uint8_t>(2 + i);
    t[SDL_SCANCODE_0] = 11;
    t[SDL_SCANCODE_MINUS] = 12;
    t[SDL_SCANCODE_EQUALS] = 13;
    t[SDL_SCANCODE_BACKSPACE] = 14;
    t[SDL_SCANCODE_TAB] = 15;
    t[SDL_SCANCODE_LEFTBRACKET] = 26;
    t[SDL_SCANCODE_RIGHTBRACKET] = 27;
    t[SDL_SCANCODE_RETURN] = 28;
    t[SDL_SCANCODE_SEMICOLON] = 39;
    t[SDL_SCANCODE_APOSTROPHE] = 40;
    t[SDL_SCANCODE_GRAVE] = 41;
    t[SDL_SCANCODE_BACKSLASH] = 43;
    t[SDL_SCANCODE_NONUSHASH] = 43;  // the same place on ISO keyboards
    t[SDL_SCANCODE_COMMA] = 51;
    t[SDL_SCANCODE_PERIOD] = 52;
    t[SDL_SCANCODE_SLASH] = 53;
    t[SDL_SCANCODE_NONUSBACKSLASH] = 86;  // the extra key of 102-key keyboards
    t[SDL_SCANCODE_ESCAPE] = 1;
    t[SDL_SCANCODE_SPACE] = 57;
    for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = static_cast<std::uint8_t>(59 + i);
    t[SDL_SCANCODE_HOME] = 71;
    t[SDL_SCANCODE_UP] = 72;
    t[SDL_SCANCODE_PAGEUP] = 73;
    t[SDL_SCANCODE_LEFT] = 75;
    t[SDL_SCANCODE_RIGHT] = 77;
    t[SDL_SCANCODE_END] = 79;
    t[SDL_SCANCODE_DOWN] = 80;
    t[SDL_SCANCODE_PAGEDOWN] = 81;
    t[SDL_SCANCODE_INSERT] = 82;
    t[SDL_SCANCODE_DELETE] = 83;
    // The keypad: its digit keys double as the cursor keys.
    t[SDL_SCANCODE_KP_7] = 71;
    t[SDL_SCANCODE_KP_8] = 72;
    t[SDL_SCANCODE_KP_9] = 73;
    t[SDL_SCANCODE_KP_MINUS] = 74;
    t[SDL_SCANCODE_KP_4] = 75;
    t[SDL_SCANCODE_KP_5] = 76;
    t[SDL_SCANCODE_KP_6] = 77;
    t[SDL_SCANCODE_KP_PLUS] = 78;
    t[SDL_SCANCODE_KP_1] = 79;
    t[SDL_SCANCODE_KP_2] = 80;
    t[SDL_SCANCODE_KP_3] = 81;
    t[SDL_SCANCODE_KP_0] = 82;
    t[SDL_SCANCODE_KP_PERIOD] = 83;
    t[SDL_SCANCODE_KP_MULTIPLY] = 55;
    t[SDL_SCANCODE_KP_DIVIDE] = 53;
    t[SDL_SCANCODE_KP_ENTER] = 28;
    return t;
}

constexpr auto kScanTable = makeScanTable();

// Keys whose character does not depend on the layout.
std::uint8_t fixedCharacter(int sdlScancode) {
    switch (sdlScancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return 13;
        case SDL_SCANCODE_BACKSPACE:
            return 8;
        case SDL_SCANCODE_TAB:
            return 9;
        case SDL_SCANCODE_ESCAPE:
            return 27;
        default:
            return 0;
    }
}

bool typesText(int sdlScancode) {
    return (sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_0) ||
           (sdlScancode >= SDL_SCANCODE_SPACE && sdlScancode <= SDL_SCANCODE_SLASH) ||
           sdlScancode == SDL_SCANCODE_NONUSBACKSLASH ||
           (sdlScancode >= SDL_SCANCODE_KP_DIVIDE && sdlScancode <= SDL_SCANCODE_KP_PERIOD &&
            sdlScancode != SDL_SCANCODE_KP_ENTER);
}

bool isKeypad(int sdlScancode) {
    return sdlScancode >= SDL_SCANCODE_KP_DIVIDE && sdlScancode <= SDL_SCANCODE_KP_PERIOD;
}

}  // namespace

std::uint8_t pcScanCode(int sdlScancode) {
    if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
    return kScanTable[static_cast<std::size_t>(sdlScancode)];
}

KeyTranslator::KeyTranslator(Press press) : press_(std::move(press)) {}

void KeyTranslator::keyDown(int sdlScancode, bool ctrl, bool alt) {
    flush();
    const std::uint8_t scan = pcScanCode(sdlScancode);
    if (scan == 0) return;
    if (!typesText(sdlScancode)) {
        press_(scan, fixedCharacter(sdlScancode));
        return;
    }
    pending_ = true;
    pendingScan_ = scan;
    pendingCtrl_ = ctrl;
    pendingAlt_ = alt;
    pendingIsKeypad_ = isKeypad(sdlScancode);
    const bool letter = sdlScancode >= SDL_SCANCODE_A && sdlScancode <= SDL_SCANCODE_Z;
    pendingLetter_ = letter ? static_cast<std::uint8_t>(sdlScancode - SDL_SCANCODE_A + 1) : 0;
}

void KeyTranslator::text(std::string_view utf8) {
    for (const char32_t cp : pc::utf8ToCodePoints(utf8)) {
        const std::uint8_t scan = pending_ ? pendingScan_ : 0;
        pending_ = false;
        // A character without a code page 437 form is not typed at all.
        if (const auto character = pc::unicodeToCp437(cp)) press_(scan, *character);
    }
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

void queueKeyPress(int sdlScancode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    SDL_PushEvent(&event);
}

}  // namespace host
