// The monitor on the adapter, as the host options chose it: the RGB monitor shows the adapter's
// pixels as they are, the composite monitor what the composite decoder makes of them, and auto
// follows the marker file RGB of the play folder, which the loader's F8 writes and deletes.
// Every picture the hosts show or save comes from here.
#pragma once

#include <cstdint>
#include <memory>

#include "host/common/composite_decoder.h"
#include "host/common/frame_decoder.h"
#include "host/common/host.h"

namespace host {

class Monitor {
public:
    explicit Monitor(MonitorChoice choice);

    // Whether the composite monitor is the one on the adapter now. With auto, the marker is
    // looked for again only after the programs created, deleted or renamed a file.
    bool composite(const Console& console);

    // The picture of `frame`: the composite monitor's (640x200), or the adapter's pixels at the
    // frame's own size. Valid until the next call.
    const RgbImage& picture(const pc::Frame& frame, bool composite);
    // The machine's screen now, on the monitor on the adapter now.
    const RgbImage& picture(const Console& console) { return picture(console.frame(), composite(console)); }

private:
    MonitorChoice choice_;
    bool markerPresent_ = true;
    std::uint64_t namesSeen_ = 0;
    bool looked_ = false;
    RgbImage pixels_;
    std::unique_ptr<CompositeDecoder> decoder_;  // made when first needed
};

}  // namespace host
