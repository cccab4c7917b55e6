// Adapter: the colour graphics adapter itself, its video memory and the registers the picture
// follows.
//
// Video memory is the single truth: 16 KiB laid out as the adapter's (character/attribute pairs
// in text modes; in graphics modes rows interleaved, even rows from offset 0 and odd rows from
// 0x2000, 80 bytes a row). Every service draws into it; the hosts only decode it, together with
// the registers below, when they present a frame. Nothing else keeps a copy of the screen.
//
// A pure device model like the speaker: it knows nothing of cursors, colours by number or error
// numbers (the screen services over it do), and takes emulated time only where the picture
// depends on it (the blink phase).
//
//   port 0x3D8 (mode control)   bit 0  80-column text (clear: 40 columns)
//                               bit 1  graphics
//                               bit 2  colour burst off: a composite monitor shows grey only
//                               bit 3  video on
//                               bit 4  640-dot graphics, one bit a pixel
//                               bit 5  text attribute bit 7 blinks (clear: bright background)
//   port 0x3D9 (colour select)  bits 0-3 border (text), background (320x200) or foreground
//                               (640x200); bit 4 the intensity set of the 320x200 colours;
//                               bit 5 palette 1 (cyan, magenta, white instead of green, red,
//                               brown)
//   start address (CRTC)        the text page shown
//
// The video BIOS sets the mode control register per mode: 40- and 80-column text 0x28 and 0x29,
// 320x200 0x2A, each with bit 2 when the colour burst is off, and 640x200 0x1E (no colour burst:
// the colours of that mode come from the colour select register alone).
#pragma once

#include <array>
#include <cstdint>

#include "services/timing.h"

namespace pc {

constexpr int kVideoMemoryBytes = 16384;

// The adapter's memory. `version` grows with every change, so a host knows when to present.
class VideoMemory {
public:
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::uint8_t get(int offset) const { return bytes_[static_cast<std::size_t>(offset)]; }
    void set(int offset, std::uint8_t value) {
        bytes_[static_cast<std::size_t>(offset)] = value;
        ++version_;
    }
    // Call after writing through data().
    void touch() { ++version_; }
    std::uint64_t version() const { return version_; }

private:
    std::array<std::uint8_t, kVideoMemoryBytes> bytes_{};
    std::uint64_t version_ = 1;
};

// Byte offset of pixel row y (0-199) in graphics modes.
constexpr int graphicsRowOffset(int y) { return 0x2000 * (y & 1) + 80 * (y >> 1); }

// What a host needs to turn video memory into a picture: the memory and the registers, decoded.
struct Frame {
    const VideoMemory* memory = nullptr;
    int mode = 0;                   // 0 text, 1 graphics 320x200x4, 2 graphics 640x200x2
    int textColumns = 80;           // 40 or 80 (text modes)
    int visualPage = 0;             // text page shown
    std::uint8_t colourSelect = 0;  // port 0x3D9 as above
    bool blinkEnabled = true;       // mode control bit 5
    bool blinkVisible = true;       // the phase of the blink: blinking characters shown (true)
    bool colourBurst = true;        // mode control bit 2 clear (only composite monitors show it)
};

// The 16 adapter colours as 0xRRGGBB.
extern const std::array<std::uint32_t, 16> kAdapterColours;

class Adapter {
public:
    // Mode control register bits.
    static constexpr std::uint8_t kModeText80 = 0x01;
    static constexpr std::uint8_t kModeGraphics = 0x02;
    static constexpr std::uint8_t kModeNoColourBurst = 0x04;
    static constexpr std::uint8_t kModeVideoOn = 0x08;
    static constexpr std::uint8_t kModeGraphics640 = 0x10;
    static constexpr std::uint8_t kModeBlink = 0x20;
    // Colour select register bits.
    static constexpr std::uint8_t kSelectColourMask = 0x0F;
    static constexpr std::uint8_t kSelectIntensity = 0x10;
    static constexpr std::uint8_t kSelectPalette1 = 0x20;

    // The 80-column colour text mode DOS leaves, light grey blanks on black.
    Adapter();

    // ---- Registers ------------------------------------------------------------------------------
    std::uint8_t modeControl() const { return modeControl_; }
    std::uint8_t colourSelect() const { return colourSelect_; }
    int visualPage() const { return visualPage_; }
    // Decoded from the mode control register.
    int screenMode() const;   // 0 text, 1 graphics 320x200, 2 graphics 640x200
    int textColumns() const;  // 40 or 80; the 320x200 mode has 40, the 640x200 mode 80
    bool colourBurst() const { return (modeControl_ & kModeNoColourBurst) == 0; }

    // Sets a mode as the video BIOS does: the mode control register for `mode` (0 text at
    // `columns`, 1 and 2 graphics) with the colour burst on or off (640x200 has none), the first
    // page shown, and the whole memory cleared (text: blanks in `fillAttribute` on every page;
    // graphics: 0).
    void setMode(int mode, int columns, bool colourBurst, std::uint8_t fillAttribute);
    // The colour burst alone, the picture kept (640x200 keeps it off).
    void setColourBurst(bool on);
    void writeColourSelect(std::uint8_t value);
    void setVisualPage(int page);

    // ---- Video memory ---------------------------------------------------------------------------
    VideoMemory& memory() { return memory_; }
    const VideoMemory& memory() const { return memory_; }
    // Text modes: bytes of one page, and the offset of a cell (1-based row and column).
    int textPageBytes() const { return textColumns() == 40 ? 2048 : 4096; }
    int cellOffset(int page, int row, int column) const {
        return page * textPageBytes() + ((row - 1) * textColumns() + (column - 1)) * 2;
    }
    // Blanks in `fillAttribute` over the 25 rows of text page `page`; in graphics modes every
    // pixel 0.
    void clearPage(int page, std::uint8_t fillAttribute);

    // The picture's inputs at emulated time `now` (the blink phase follows the time).
    Frame frame(Micros now) const;

private:
    void clearAll(std::uint8_t fillAttribute);

    VideoMemory memory_;
    std::uint8_t modeControl_ = 0;
    std::uint8_t colourSelect_ = 0;
    int visualPage_ = 0;
};

}  // namespace pc
