// Automation scripts: one command a line, times in emulated time.
//
//   type TEXT                    the keys that type TEXT (the rest of the line, as written)
//   key NAME                     one key: F1..F10, Up, Down, Left, Right, Enter, Backspace,
//                                Tab, Escape, Space, or one printable character
//   wait DURATION                250ms, 2s or 18t (clock ticks)
//   wait-text "TEXT" [DURATION]  until TEXT shows within one row (limit 60s)
//   expect-text ROW COL "TEXT"   TEXT must show from row ROW, column COL now
//   stick A|B X Y                the two axes of joystick A or B (0-255)
//   button A1|A2|B1|B2 down|up   a joystick button
//   screenshot FILE.png [raw]    the screen as the monitor shows it (see --monitor); raw: the
//                                adapter's pixels at the screen's own size, unscaled
//   dump-screen FILE.txt         the 25 text rows (UTF-8)
//
// A line whose first non-blank character is "#" is a comment, and so is the rest of a line
// after a command's arguments (but not after `type`, whose text runs to the end of the line).
// Quoted texts and file names may hold \" and \\.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "services/input.h"
#include "services/timing.h"

namespace host {

// One key press as the keyboard delivers it: the key's scan code and its character (0 for keys
// without one).
struct KeyPress {
    std::uint8_t scanCode = 0;
    std::uint8_t character = 0;
    bool operator==(const KeyPress&) const = default;
};

// The key a script names: F1..F10, Up, Down, Left, Right, Enter, Backspace, Tab, Escape, Space
// (any case), or one printable character (UTF-8).
std::optional<KeyPress> keyNamed(std::string_view name);
// The key press that types `character` on a US keyboard. Characters of code page 437 that have
// no key of their own come with scan code 0, as when typed with Alt and the keypad.
std::optional<KeyPress> keyTyping(char32_t character);

struct ScriptDuration {
    std::int64_t amount = 0;  // microseconds, or clock ticks
    bool ticks = false;
    std::string written;  // as the script wrote it ("250ms")
};

enum class ScriptOp { Type, Key, Wait, WaitText, ExpectText, Stick, Button, Screenshot, DumpScreen };

struct ScriptStep {
    ScriptOp op = ScriptOp::Wait;
    int line = 0;
    std::vector<KeyPress> keys;  // Type, Key
    ScriptDuration duration;     // Wait, and the limit of WaitText
    std::string text;            // WaitText, ExpectText: code page 437 bytes
    std::string written;         // the text as the script wrote it (UTF-8)
    int row = 0, column = 0;     // ExpectText, 1-based
    int stick = 0;               // Stick: 0 for A, 1 for B
    int x = 0, y = 0;            // Stick
    pc::JoyButton button = pc::JoyButton::A1;
    bool down = false;  // Button
    std::string path;   // Screenshot, DumpScreen
    bool raw = false;   // Screenshot: the adapter's pixels, whatever the monitor
};

struct Script {
    std::vector<ScriptStep> steps;
};

struct ScriptError {
    int line = 0;
    std::string message;
};

std::variant<Script, ScriptError> parseScript(std::string_view source);

// Reads and parses a script file. The error reads "FILE: why" or "FILE:LINE: why".
std::variant<Script, std::string> loadScript(const std::string& path);

// What a wait-text gives a program when the script names no limit.
constexpr pc::Micros kDefaultWaitTextLimitUs = 60'000'000;

}  // namespace host
