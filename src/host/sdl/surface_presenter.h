// SurfacePresenter: the picture drawn straight into the window's own surface, where SDL would
// render in software anyway (no GPU, or SDL_RENDER_DRIVER=software).
//
// SDL's software renderer scales the whole frame and sends the whole window to the display at
// every present. Here only the frame rows that changed since the last present are scaled, and
// only their bands of the window are sent: while the game plays, a tick changes a few rows (the
// bike, its trail, the missile, a wall row), not the 200 of them.
//
// The layout is the renderer's: the frame in the 4:3 aspect of a PC monitor, centred, scaled by a
// whole number where that does not waste much of the window, black around it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "host/common/frame_decoder.h"

namespace host {

class SurfacePresenter {
public:
    // Whether the window's surface holds 32-bit pixels (else SDL's renderer draws).
    static bool usable(SDL_Window* window);
    explicit SurfacePresenter(SDL_Window* window) : window_(window) {}

    // Shows `image`; `whole`: repaint everything (the window was resized or uncovered).
    void present(const RgbImage& image, bool whole);

private:
    struct Layout {
        int windowWidth = 0, windowHeight = 0, imageWidth = 0, imageHeight = 0;
        SDL_Rect view{};                // where the frame goes
        std::vector<int> sourceColumn;  // of each column of the view
        bool operator==(const Layout& other) const {
            return windowWidth == other.windowWidth && windowHeight == other.windowHeight &&
                   imageWidth == other.imageWidth && imageHeight == other.imageHeight;
        }
    };
    static Layout layoutFor(int windowWidth, int windowHeight, int imageWidth, int imageHeight);
    // The window rows of frame row y: [first, end).
    int firstRowOf(int y) const { return layout_.view.y + y * layout_.view.h / layout_.imageHeight; }
    void drawRow(SDL_Surface* surface, const RgbImage& image, int y);

    SDL_Window* window_;
    Layout layout_;
    std::vector<std::uint32_t> shown_;  // the frame's pixels as last shown
    std::vector<std::uint32_t> row_;    // one scaled row in the surface's pixel format
    std::vector<SDL_Rect> bands_;
};

}  // namespace host
