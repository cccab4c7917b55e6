// FrameWatch: whether the machine's screen must be shown again.
//
// A host decodes and presents a frame only when something visible changed: video memory, the
// mode, the colour select, the page shown, the monitor, or the blink
// phase while blinking characters are on screen.
#pragma once

#include <cstdint>

#include "services/adapter.h"

namespace host {

class FrameWatch {
public:
    struct Verdict {
        bool present = false;         // show this frame
        bool pictureChanged = false;  // more than a new blink phase changed
    };
    // Looks at `frame` on the monitor chosen now (`composite`); `force` presents it whatever
    // changed. Once the verdict says present, the frame counts as shown.
    Verdict look(const pc::Frame& frame, bool composite, bool force = false);

private:
    // Everything that changes the picture except the blink phase.
    struct Key {
        std::uint64_t memoryVersion = 0;
        int mode = -1, textColumns = 0, visualPage = 0;
        std::uint8_t colourSelect = 0;
        bool blinkEnabled = false, colourBurst = false;
        bool composite = false;
        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const pc::Frame& frame, bool composite);

    bool seen_ = false;
    Key shown_;
    bool shownBlinkVisible_ = true;
};

// Whether the text page shown holds a character with the blink bit set.
bool blinkingCharactersShown(const pc::Frame& frame);

}  // namespace host
