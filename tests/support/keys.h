// Keys as the keyboard sends them (host::KeyPress: scan code and code page 437 character): the
// ones the tests, fuzz targets, benchmarks and the soak press, and pressing them through the host
// side of the machine's input.
#pragma once

#include <cstdint>

#include "host/headless/script.h"
#include "services/input.h"
#include "services/machine.h"

namespace testing_support {

using Key = host::KeyPress;

inline constexpr Key kEnter{pc::scan::kEnter, 13}, kSpace{pc::scan::kSpace, ' '}, kEscape{pc::scan::kEscape, 27},
    kBackspace{pc::scan::kBackspace, 8}, kTab{pc::scan::kTab, 9};
inline constexpr Key kUp{pc::scan::kUp, 0}, kDown{pc::scan::kDown, 0}, kLeft{pc::scan::kLeft, 0},
    kRight{pc::scan::kRight, 0};

// F1-F10.
constexpr Key functionKey(int n) { return {static_cast<std::uint8_t>(pc::scan::kF1 + n - 1), 0}; }
inline constexpr Key kF1 = functionKey(1), kF2 = functionKey(2), kF3 = functionKey(3), kF5 = functionKey(5),
                     kF7 = functionKey(7), kF9 = functionKey(9), kF10 = functionKey(10);

// The digit keys 1-9 of the top row.
constexpr Key digitKey(int n) { return {static_cast<std::uint8_t>(1 + n), static_cast<std::uint8_t>('0' + n)}; }

// The key that types `character` on a US keyboard, Enter, Backspace, Tab and Escape included;
// scan code 0 for a character typed some other way (Alt and the number pad).
Key keyTyping(std::uint8_t character);

inline void press(pc::Machine& m, Key key) { m.input.hostKeyPress(key.scanCode, key.character); }

}  // namespace testing_support
