// Turns the adapter's video memory and registers into RGB pixels, only when a frame is shown.
#pragma once

#include <cstdint>
#include <vector>

#include "services/adapter.h"

namespace host {

struct RgbImage {
    int width = 0;   // 320 or 640
    int height = 0;  // 200
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// Text modes come out as their 8x8 cells (40 columns: 320x200, 80: 640x200), graphics modes at
// their own size. Palette, background, intensity, blink (Frame::blinkVisible) and the mode 2
// foreground follow the adapter's rules.
void decodeFrame(const pc::Frame& frame, RgbImage& out);

}  // namespace host
