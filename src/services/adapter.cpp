// Adapter: video memory and the registers. The screen services (Display, Text, Graphics) write
// through it; the hosts read frames from it.
#include "services/adapter.h"

#include <cstring>

namespace pc {

// Keeps the mode control register as the one source of screen mode and column count: setMode
// writes it, and the other methods decode it afresh. Register changes raise the memory's version
// just as memory writes do, so a host watching that number presents again. frame gathers the
// decoded registers for the host.
const std::array<std::uint32_t, 16> kAdapterColours = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                                       0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                                       0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

// The blink phase: the adapter toggles blinking characters every 16 vertical retraces.
constexpr Micros kBlinkHalfPeriodUs = 267000;

}  // namespace

Adapter::Adapter() { setMode(0, 80, /*colourBurst=*/true, /*fillAttribute=*/7); }

int Adapter::screenMode() const {
    if ((modeControl_ & kModeGraphics) == 0) return 0;
    return (modeControl_ & kModeGraphics640) ? 2 : 1;
}

int Adapter::textColumns() const {
    switch (screenMode()) {
        case 1: return 40;
        case 2: return 80;
        default: return (modeControl_ & kModeText80) ? 80 : 40;
    }
}

void Adapter::setMode(int mode, int columns, bool colourBurst, std::uint8_t fillAttribute) {
    std::uint8_t control = kModeVideoOn;
    switch (mode) {
        case 1: control |= kModeGraphics | kModeBlink; break;
        case 2: control |= kModeGraphics | kModeGraphics640 | kModeNoColourBurst; break;
        default: control |= kModeBlink | (columns == 80 ? kModeText80 : 0); break;
    }
    // Stored before the calls below, because setColourBurst and clearAll both decode the mode from
    // it. Colour text at 80 columns ends as 0x08 | 0x20 | 0x01 = 0x29.
    modeControl_ = control;
    setColourBurst(colourBurst);
    visualPage_ = 0;
    clearAll(fillAttribute);
}

void Adapter::setColourBurst(bool on) {
    // setMode has already set the burst-off bit for 640x200, so returning here keeps it set even
    // when `on` is true.
    if (screenMode() == 2) return;
    modeControl_ = static_cast<std::uint8_t>(on ? modeControl_ & ~kModeNoColourBurst : modeControl_ | kModeNoColourBurst);
    // The picture may change without a byte of video memory changing: tell the hosts.
    memory_.touch();
}

void Adapter::writeColourSelect(std::uint8_t value) {
    colourSelect_ = value;
    memory_.touch();
}

void Adapter::setVisualPage(int page) {
    visualPage_ = page;
    memory_.touch();
}

void Adapter::clearPage(int page, std::uint8_t fillAttribute) {
    std::uint8_t* mem = memory_.data();
    if (screenMode() == 0) {
        // At 80 columns page 1 starts at byte 4096 and its 2000 cells take 4000 bytes; the last 96
        // bytes of the page stay untouched.
        const int start = cellOffset(page, 1, 1);
        for (int i = 0; i < 25 * textColumns(); ++i) {
            mem[start + 2 * i] = ' ';
            mem[start + 2 * i + 1] = fillAttribute;
        }
    } else {
        std::memset(mem, 0, kVideoMemoryBytes);
    }
    memory_.touch();
}

void Adapter::clearAll(std::uint8_t fillAttribute) {
    std::uint8_t* mem = memory_.data();
    if (screenMode() == 0) {
        for (int i = 0; i < kVideoMemoryBytes; i += 2) {
            mem[i] = ' ';
            mem[i + 1] = fillAttribute;
        }
    } else {
        std::memset(mem, 0, kVideoMemoryBytes);
    }
    memory_.touch();
}

Frame Adapter::frame(Micros now) const {
    Frame f;
    // Points at the live memory, so the frame must not outlive the adapter and shows later writes.
    f.memory = &memory_;
    f.mode = screenMode();
    f.textColumns = textColumns();
    f.visualPage = f.mode == 0 ? visualPage_ : 0;
    f.colourSelect = colourSelect_;
    f.blinkEnabled = (modeControl_ & kModeBlink) != 0;
    // Visible from 0 to 266999, hidden from 267000 to 533999, then visible again.
    f.blinkVisible = (now / kBlinkHalfPeriodUs) % 2 == 0;
    f.colourBurst = colourBurst();
    return f;
}

}  // namespace pc
