// The screen reader: the text a frame shows, for scripts, final screens and tests.
//
// Text modes give the characters of the page shown (character 0 as a blank). Graphics modes have
// no characters, only pixels: each 8x8 cell is matched against the font, so the status line and
// the messages the game draws there read as text too. A cell that matches no glyph (or is blank)
// reads as a blank; pixels of any non-zero value count as set, so text in any colour reads.
// Where several codes share a glyph, printable ASCII wins, then the lowest code.
#pragma once

#include <array>
#include <string>

#include "services/adapter.h"

namespace pc {
class Machine;
}

namespace host {

// The 25 rows as shown, code page 437 bytes, one string of 40 or 80 characters a row.
std::array<std::string, 25> screenText(const pc::Frame& frame);
// The same of the machine's screen now.
std::array<std::string, 25> screenText(const pc::Machine& machine);

}  // namespace host
