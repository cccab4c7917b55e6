// Window: the monitor. Shows the adapter's frames in an SDL window with the 4:3 aspect of a PC
// monitor, sharp pixels, integer scaling where it fits, full screen on request, screenshots; as
// the RGB monitor or the composite monitor shows them (--monitor; auto follows the marker file
// RGB at once).
//
// A frame is decoded and presented only when something visible changed (video memory, mode,
// colour select, the monitor, the blink phase while blinking characters are on screen), at most
// at the display's refresh rate, and never waits for the vertical retrace: the program thread
// must not block on presentation.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host/common/host.h"
#include "host/common/monitor.h"

namespace host {

class Window {
public:
    // Opens the window ("Prism Racer"). Throws std::runtime_error when no window can be opened.
    explicit Window(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Presents the machine's screen when it differs from the one shown and the display is ready
    // for the next refresh; `force` presents it now whatever changed (the final screen). Returns
    // whether the picture itself changed (a new blink phase alone does not count).
    bool update(const Console& console, bool force = false);
    // The window was resized or uncovered: redraw and rescale at the next update.
    void invalidate();
    void setTitle(const std::string& title);
    void toggleFullscreen();
    bool fullscreen() const;
    // Saves the machine's screen as the monitor shows it (the RGB monitor's at the frame's own
    // size, the composite monitor's at 640x200) as the next free prism-NNNN.png in the current
    // folder. Returns the file name, or an empty string when it could not be written.
    std::string saveScreenshot(const Console& console);

    long long framesPresented() const;
    const RunningStats& presentIntervalsMs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
