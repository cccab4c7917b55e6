// Display: the screen services of the programs over the adapter: modes, text width, colours,
// clearing and the colour probe.
//
// A mode change reaches every part of the screen state: the adapter's mode, memory and colour
// select register, the text cursor and colours (Text) and the graphics cursor (Graphics). The
// calls here are the only ones that change modes; each keeps the rest in step.
#pragma once

#include <array>

#include "services/optional_argument.h"

namespace pc {

class Machine;

class Display {
public:
    explicit Display(Machine& machine);

    // Omitted arguments keep their value (omitted pages become 0 when the mode changes).
    // Changing the adapter mode clears the screen, sets textAttribute 7, border 0, homes the
    // cursor and centres the graphics cursor.
    void setScreenMode(Opt mode = {}, Opt colourBurst = {}, Opt activePage = {}, Opt visualPage = {});
    void setTextWidth(int columns);
    // Text: foreground 0-31, background 0-15, border 0-15. Graphics mode 1: background and
    // palette, applied to the whole screen at once. Graphics mode 2: error 5.
    void setColour(Opt first = {}, Opt second = {}, Opt third = {});
    void clearScreen();
    // The write-and-read-back test of byte 0 of the colour adapter's memory.
    bool probeColourDisplay();

    // Machine side: sets the adapter mode and text width found at a program's start again
    // (clearing the screen) when they differ from the current ones.
    void restoreMode(int mode, int columns);

private:
    // Enters `mode` at `columns`: the adapter's mode and a cleared memory, the cursors home, and
    // unless `keepTextColours` the colours the mode starts with.
    void enterMode(int mode, int columns, bool keepTextColours = false);
    // The colour burst the adapter gets from the setScreenMode argument in `mode`.
    bool colourBurstFor(int mode) const;

    Machine& machine_;
    // The second argument of setScreenMode: non-zero enables colour in text mode, zero in the
    // 320x200 mode.
    int colourBurstArgument_ = 1;
    // Saved colour arguments of the last setColour, per argument (light grey on black as DOS
    // leaves the screen; a mode change sets them to the colours it leaves in force).
    std::array<int, 3> savedColourArgs_{7, 0, 0};
};

}  // namespace pc
