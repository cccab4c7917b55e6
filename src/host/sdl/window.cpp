/*
 * Shows the emulated screen in an SDL window and paces how often it is redrawn. update() drops
 * calls that come before the refresh interval is over, then lets the frame watch decide whether
 * the frame needs showing; the monitor turns it into an RGB picture, which goes either to the
 * surface presenter or through a texture to SDL's renderer. The constructor settles which of the
 * two draws. The dirty flag links the window's events to this path: invalidate() sets it, and the
 * next picture presented clears it.
 */
#include "host/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "host/common/frame_watch.h"
#include "host/common/png_writer.h"
#include "host/sdl/surface_presenter.h"

namespace host {

namespace {

using WallClock = std::chrono::steady_clock;

constexpr int kBaseWidth = 320, kBaseHeight = 240;  // a 320-wide frame on a 4:3 monitor
constexpr int kMaxScreenshots = 9999;

// Reads SDL's last error, so call it straight after the SDL call that failed, before another can
// replace the text.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what + ": " + SDL_GetError()); }

}  // namespace

// Once the window is built, exactly one of renderer and surface is set. lastPresent means nothing
// until everPresented is true, and logicalWidth stays 0 until the renderer draws its first
// picture.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;                      // SDL draws, or...
    std::optional<SurfacePresenter> surface;               // ...we draw into the window's surface
    std::map<std::pair<int, int>, SDL_Texture*> textures;  // one streaming texture per frame size
    Monitor monitor;
    int logicalWidth = 0;
    bool dirty = true;  // redraw even if the frame did not change
    bool everPresented = false;
    FrameWatch watch;
    WallClock::duration refreshInterval = std::chrono::microseconds(16667);
    WallClock::time_point lastPresent;
    // Present interval figures.
    long long presented = 0;
    RunningStats intervalsMs;
    int screenshotNumber = 0;
    bool video = false;  // the video subsystem was started here

    // Textures go before their renderer, the renderer before its window, and the video subsystem
    // last. This also cleans up when Window's constructor throws halfway, since impl_ is complete
    // by then; hence the null checks.
    ~Impl() {
        for (auto& [size, texture] : textures) SDL_DestroyTexture(texture);
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void readRefreshRate() {
        SDL_DisplayMode mode;
        const int hz = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
        // SDL reports 0 when the rate is unknown; 60 Hz is taken then, which also avoids dividing
        // by zero. 144 Hz gives 6944 microseconds.
        refreshInterval = std::chrono::microseconds(1000000 / (hz > 0 ? hz : 60));
    }

    // Integer scaling keeps every pixel the same size, but only where it does not waste much of
    // the window (an 80-column screen in a window three times 320x240 would shrink to 1x).
    void updateScaling() {
        // There is nothing to scale before the first picture, and the surface presenter works out
        // its own layout.
        if (logicalWidth == 0 || renderer == nullptr) return;
        const int logicalHeight = logicalWidth * 3 / 4;
        SDL_RenderSetLogicalSize(renderer, logicalWidth, logicalHeight);
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        const double fit = std::min(static_cast<double>(outW) / logicalWidth, static_cast<double>(outH) / logicalHeight);
        const double whole = std::floor(fit);
        // A 1120x840 output for a 320-wide picture fits 3.5 times; 3 is at least 2.8, so the scale
        // is 3. At 1240x930 the fit is 3.875; 3 is below 3.1, so the picture is stretched to fill.
        SDL_RenderSetIntegerScale(renderer, whole >= 1 && whole >= 0.8 * fit ? SDL_TRUE : SDL_FALSE);
    }

    SDL_Texture* textureFor(int width, int height) {
        auto& texture = textures[{width, height}];
        if (texture == nullptr) {
            // This format matches the image's 32-bit pixels, so render() can upload them without
            // converting.
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (texture == nullptr) {
                // Not worth ending the run for: the picture stays as it was.
                std::fprintf(stderr, "cannot show a %dx%d frame: %s\n", width, height, SDL_GetError());
                textures.erase({width, height});
            }
        }
        return texture;
    }

    explicit Impl(MonitorChoice choice) : monitor(choice) {}

    void present(const pc::Frame& frame, bool composite, WallClock::time_point now) {
        const RgbImage& image = monitor.picture(frame, composite);
        // An empty picture leaves dirty set, so the redraw is still owed at a later update.
        if (image.width <= 0 || image.height <= 0) return;
        if (surface) {
            surface->present(image, dirty);
        } else {
            render(image);
        }
        // The first present has no predecessor, so there is one interval fewer than there are
        // presents.
        if (everPresented) {
            intervalsMs.add(std::chrono::duration<double, std::milli>(now - lastPresent).count());
        }
        ++presented;
        everPresented = true;
        lastPresent = now;
        dirty = false;
    }

    void render(const RgbImage& image) {
        // The logical height follows from the width alone, so a change of height needs no
        // rescaling.
        if (image.width != logicalWidth) {
            logicalWidth = image.width;
            updateScaling();
        }
        SDL_Texture* texture = textureFor(image.width, image.height);
        if (texture == nullptr) return;
        SDL_UpdateTexture(texture, nullptr, image.pixels.data(), image.width * 4);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        // Without rectangles the texture fills the logical area, which is what stretches 320x200
        // to 320x240.
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }

    // Where SDL would draw in software, we draw into the window's surface ourselves: only what
    // changed.
    void chooseDrawing() {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strcmp(info.name, "software") != 0) return;
        // The renderer has to go first: SDL does not give a window surface while the window has
        // one.
        SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        if (SurfacePresenter::usable(window)) {
            surface.emplace(window);
            SDL_Surface* s = SDL_GetWindowSurface(window);
            SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
            SDL_UpdateWindowSurface(window);
            return;
        }
        // The surface has no 32-bit pixels, so SDL's software renderer is created again to do the
        // drawing.
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) fail("cannot draw in the window");
    }
};

Window::Window(const Options& options) : impl_(std::make_unique<Impl>(options.monitor)) {
    // Hints are read when renderers and textures are created, so they must be set before either
    // exists.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) fail("cannot open a window");
    // Set only after the start succeeded, so that ~Impl never stops a subsystem that was not
    // started here.
    impl_->video = true;

    int scale = options.scale;
    if (scale <= 0) {
        // The largest whole multiple of 320x240 that fits the desktop.
        SDL_Rect usable{0, 0, 640, 480};
        // If both queries fail, the 640x480 set above stands and the scale is 2.
        if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
        // A usable area of 1920x1040 gives the smaller of 6 and 4, so a 1280x960 window. A desktop
        // below 320x240 still gets scale 1.
        scale = std::max(1, std::min(usable.w / kBaseWidth, usable.h / kBaseHeight));
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl_->window = SDL_CreateWindow("Prism Racer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWidth * scale,
                                     kBaseHeight * scale, flags);
    if (impl_->window == nullptr) fail("cannot open a window");
    SDL_SetWindowMinimumSize(impl_->window, kBaseWidth, kBaseHeight);
    // No SDL_RENDERER_PRESENTVSYNC: presenting must never hold up the program.
    impl_->renderer = SDL_CreateRenderer(impl_->window, -1, 0);
    if (impl_->renderer == nullptr) fail("cannot draw in the window");
    impl_->readRefreshRate();
    impl_->chooseDrawing();
    if (impl_->renderer != nullptr) {
        SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
        SDL_RenderClear(impl_->renderer);
        SDL_RenderPresent(impl_->renderer);
    }
}

Window::~Window() = default;

bool Window::update(const Console& console, bool force) {
    Impl& w = *impl_;
    const auto now = WallClock::now();
    // Tested before the frame is fetched, so a call that comes too early costs little. It also
    // leaves the watch untouched: a change is not lost but found by a later call.
    if (!force && w.everPresented && now - w.lastPresent < w.refreshInterval) return false;
    const pc::Frame frame = console.frame();
    const bool composite = w.monitor.composite(console);
    const FrameWatch::Verdict verdict = w.watch.look(frame, composite, force || w.dirty);
    if (!verdict.present) return false;
    w.present(frame, composite, now);
    return verdict.pictureChanged;
}

// The refresh rate is read again because the window may now be on another display. Nothing is
// drawn here, and the next update still waits for its refresh interval unless forced.
void Window::invalidate() {
    impl_->readRefreshRate();
    impl_->updateScaling();
    impl_->dirty = true;
}

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

void Window::toggleFullscreen() {
    const bool on = !fullscreen();
    SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // The switch changes the window's size, so scaling is redone without waiting for a resize
    // event.
    invalidate();
}

bool Window::fullscreen() const {
    return (SDL_GetWindowFlags(impl_->window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

std::string Window::saveScreenshot(const Console& console) {
    // Taken from the console as it is now, which may be newer than the picture in the window.
    const RgbImage& image = impl_->monitor.picture(console);
    // A new name each time: never overwrite an earlier screenshot or another file.
    while (impl_->screenshotNumber < kMaxScreenshots) {
        char name[32];
        std::snprintf(name, sizeof name, "prism-%04d.png", ++impl_->screenshotNumber);
        std::error_code ec;
        // A name that cannot be checked is passed over like one that is taken. The counter is kept
        // between calls: with 0001 and 0002 present, the first call writes 0003 and the next
        // starts at 0004.
        if (std::filesystem::exists(name, ec) || ec) continue;
        // A failed write ends the search with an empty name; its number is used up all the same.
        return writePng(name, image) ? std::string(name) : std::string();
    }
    return {};
}

long long Window::framesPresented() const { return impl_->presented; }

const RunningStats& Window::presentIntervalsMs() const { return impl_->intervalsMs; }

}  // namespace host
