// Turns the adapter's video memory and registers into RGB pixels, only when a frame is shown.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "services/adapter.h"

namespace host {

struct RgbImage {
    int width = 0;                      // 320 or 640
    int height = 0;                     // 200
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// Text modes come out as their 8x8 cells (40 columns: 320x200, 80: 640x200), graphics modes at
// their own size. Palette, background, intensity, blink (Frame::blinkVisible) and the mode 2
// foreground follow the adapter's rules.
void decodeFrame(const pc::Frame& frame, RgbImage& out);

// The adapter's colour numbers (0-15) of mode 1's four pixel values, from the colour-select
// register: value 0 is the background (bits 0-3); 1-3 come from palette 0 (green, red, brown) or,
// with bit 5, palette 1 (cyan, magenta, light grey), their bright forms with bit 4.
std::array<int, 4> mode1Colours(std::uint8_t colourSelect);

// A text cell's colour numbers, and whether the blink hides its glyph now.
struct CellColours {
    int foreground = 7, background = 0;
    bool hidden = false;
};
CellColours cellColours(std::uint8_t attribute, const pc::Frame& frame);

}  // namespace host
