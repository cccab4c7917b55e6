// The screen reader: the text a frame shows, for scripts, final screens and tests.
//
// Text modes give the characters of the page shown (character 0 as a blank). Graphics modes have
// no characters, only pixels: each 8x8 cell is matched against the font, so the status line and
// the messages the game draws there read as text too. A cell that matches no glyph (or is blank)
// reads as a blank; pixels of any non-zero value count as set, so text in any colour reads.
// Where several codes share a glyph, printable ASCII wins, then the lowest code.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "services/adapter.h"

namespace pc {
class Machine;
}

namespace host {

// The 25 rows as shown, code page 437 bytes, one string of 40 or 80 characters a row.
std::array<std::string, 25> screenText(const pc::Frame& frame);
// The same of the machine's screen now.
std::array<std::string, 25> screenText(const pc::Machine& machine);

// Reads the screen again and again, as a script waiting for a text does: what did not change
// since the last read is not read again. A graphics screen is matched against the font cell by
// cell, the bulk of a headless game's time when done whole; while the game plays, a tick changes
// a few text rows (the bike, the status line), and only those are matched again.
class ScreenReader {
public:
    // The 25 rows `frame` shows, as screenText gives them.
    const std::array<std::string, 25>& read(const pc::Frame& frame);

private:
    std::array<std::string, 25> rows_;
    // What rows_ were read from: the video memory's version, the mode, the width, the page shown.
    std::array<std::uint64_t, 4> readOf_{~std::uint64_t{0}, 0, 0, 0};
    std::vector<std::uint8_t> seen_;  // graphics modes: the video memory rows_ were read from
};

}  // namespace host
