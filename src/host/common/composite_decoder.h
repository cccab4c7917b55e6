// The composite monitor: the picture an NTSC colour monitor makes of the adapter's composite
// output, from video memory and the adapter's registers.
//
// The adapter's composite signal is made at its 14.318 MHz dot clock, four dots to a cycle of
// the 3.579545 MHz colour carrier. Each of its eight base colours is a square wave at the
// carrier (black never high, white always high, the six others high for half a cycle at a phase
// of their own); the intensity bit adds a level. The monitor locks to the colour burst, takes
// luma through a low-pass filter with a notch at the carrier, demodulates I and Q against the
// burst, low-passes them (I wider than Q) and mixes Y, I and Q to RGB. A pixel's colour therefore
// depends on its column and its neighbours: a one-dot line of white in 640x200 comes out in a hue
// set by its column (artifact colours). Without the burst (640x200, or a mode chosen without
// colour) the monitor's colour killer shows luma only, in shades of grey.
//
// See docs/COMPOSITE.md for the model and reference pictures.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "host/common/frame_decoder.h"
#include "services/adapter.h"

namespace host {

// The monitor's knobs, at the settings of a monitor as it leaves the factory.
struct MonitorKnobs {
    double hueDegrees = 0;  // turns every hue around the colour circle
    double saturation = 1;  // colour gain
    double contrast = 1;    // luma gain: the brightest white is full white
    double brightness = 0;  // added to every level, in parts of full white
};

class CompositeDecoder {
public:
    // The picture is one pixel per dot-clock period across (640) by the 200 scan lines, whatever
    // the mode: a 320-wide pixel spans two dots, a 40-column cell sixteen.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 200;

    explicit CompositeDecoder(const MonitorKnobs& knobs = {});
    ~CompositeDecoder();
    CompositeDecoder(const CompositeDecoder&) = delete;
    CompositeDecoder& operator=(const CompositeDecoder&) = delete;

    // The picture of `frame`. Only the scan lines whose bytes changed since the last call are
    // decoded again (everything, when the mode or a register changed). The image stays valid
    // until the next call.
    const RgbImage& decode(const pc::Frame& frame);

    // How many scan lines the last decode worked on (0 when nothing had changed).
    int linesDecodedLast() const { return linesDecoded_; }

private:
    struct Tables;
    // What decides the whole picture besides video memory.
    struct Settings {
        bool valid = false;
        int mode = 0, textColumns = 0, visualPage = 0;
        std::uint8_t colourSelect = 0;
        bool colourBurst = false, blinkEnabled = false;
        bool operator==(const Settings&) const = default;
    };

    void decodeLine(const pc::Frame& frame, int y);

    std::unique_ptr<Tables> tables_;
    RgbImage image_;
    Settings shown_;
    bool shownBlinkVisible_ = true;
    std::array<std::uint8_t, pc::kVideoMemoryBytes> shownMemory_{};
    const pc::VideoMemory* shownSource_ = nullptr;
    std::uint64_t shownVersion_ = 0;
    int linesDecoded_ = 0;
};

}  // namespace host
