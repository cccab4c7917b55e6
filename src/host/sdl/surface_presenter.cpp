/*
 * Scales a decoded frame into the window's own SDL surface and sends only what changed to the
 * display. Unless everything must be repainted, present() compares the frame's rows with their
 * copies in shown_ and hands those that differ to drawRow(), which builds one scaled line in row_
 * and copies it to the window rows that frame row covers. The layout, shown_ and row_ last from
 * call to call, so a new layout or picture size forces a full repaint.
 */
#include "host/sdl/surface_presenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

// SDL does not allow a window surface beside a renderer on the same window, so a renderer must be
// destroyed before this is called.
bool SurfacePresenter::usable(SDL_Window* window) {
    const SDL_Surface* surface = SDL_GetWindowSurface(window);
    return surface != nullptr && surface->format->BytesPerPixel == 4;
}

SurfacePresenter::Layout SurfacePresenter::layoutFor(int windowWidth, int windowHeight, int imageWidth, int imageHeight) {
    Layout l;
    l.windowWidth = windowWidth;
    l.windowHeight = windowHeight;
    l.imageWidth = imageWidth;
    l.imageHeight = imageHeight;
    // The frame's logical size is 4:3 (320x200 shows as 320x240). A whole scale keeps every
    // pixel the same size, but only where it does not waste much of the window.
    const int logicalWidth = imageWidth, logicalHeight = imageWidth * 3 / 4;
    const double fit =
        std::min(static_cast<double>(windowWidth) / logicalWidth, static_cast<double>(windowHeight) / logicalHeight);
    const double whole = std::floor(fit);
    // For 320x200 in a 1024x768 window the fit is 3.2; 3 is at least 2.56, so the view is 960x720
    // at 32, 24. In 1000x700 the fit is about 2.92; 2 is below 2.33, so the view is 933x700.
    const double scale = whole >= 1 && whole >= 0.8 * fit ? whole : fit;
    l.view.w = std::max(1, static_cast<int>(std::lround(logicalWidth * scale)));
    l.view.h = std::max(1, static_cast<int>(std::lround(logicalHeight * scale)));
    l.view.x = (windowWidth - l.view.w) / 2;
    l.view.y = (windowHeight - l.view.h) / 2;
    l.sourceColumn.resize(static_cast<std::size_t>(l.view.w));
    for (int x = 0; x < l.view.w; ++x) l.sourceColumn[static_cast<std::size_t>(x)] = x * imageWidth / l.view.w;
    return l;
}

void SurfacePresenter::drawRow(SDL_Surface* surface, const RgbImage& image, int y) {
    const SDL_PixelFormat& f = *surface->format;
    const std::uint32_t* source = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
    // With these shifts the surface's pixels are laid out like the image's own and are copied
    // unchanged.
    const bool native = f.Rshift == 16 && f.Gshift == 8 && f.Bshift == 0;
    for (std::size_t x = 0; x < row_.size(); ++x) {
        const std::uint32_t rgb = source[layout_.sourceColumn[x]];
        row_[x] = native ? rgb : (rgb >> 16 & 0xFF) << f.Rshift | (rgb >> 8 & 0xFF) << f.Gshift | (rgb & 0xFF) << f.Bshift;
    }
    const int end = firstRowOf(y + 1);
    for (int r = firstRowOf(y); r < end; ++r) {
        auto* line = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(r) * surface->pitch +
                     static_cast<std::ptrdiff_t>(layout_.view.x) * 4;
        std::memcpy(line, row_.data(), row_.size() * sizeof(std::uint32_t));
    }
}

void SurfacePresenter::present(const RgbImage& image, bool whole) {
    if (image.width <= 0 || image.height <= 0) return;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);  // a new one after a resize
    if (surface == nullptr || surface->format->BytesPerPixel != 4) return;
    Layout wanted = layoutFor(surface->w, surface->h, image.width, image.height);
    if (!(wanted == layout_)) {
        layout_ = std::move(wanted);
        row_.assign(static_cast<std::size_t>(layout_.view.w), 0);
        whole = true;
    }
    // shown_ is empty before the first picture, so that one is painted whole.
    if (whole || shown_.size() != image.pixels.size()) {
        shown_ = image.pixels;
        whole = true;
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    bands_.clear();
    const std::size_t width = static_cast<std::size_t>(image.width);
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    for (int y = 0; y < image.height; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * width;
        if (!whole) {
            if (std::memcmp(&image.pixels[at], &shown_[at], width * sizeof(std::uint32_t)) == 0) continue;
            std::memcpy(&shown_[at], &image.pixels[at], width * sizeof(std::uint32_t));
        }
        drawRow(surface, image, y);
        const int top = firstRowOf(y), bottom = firstRowOf(y + 1);
        // Neighbouring rows make one band.
        if (!bands_.empty() && bands_.back().y + bands_.back().h == top) {
            bands_.back().h = bottom - bands_.back().y;
        } else {
            bands_.push_back(SDL_Rect{layout_.view.x, top, layout_.view.w, bottom - top});
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    // The black border lies outside the bands, so a full repaint has to send the whole window.
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!bands_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, bands_.data(), static_cast<int>(bands_.size()));
    }
}

}  // namespace host
